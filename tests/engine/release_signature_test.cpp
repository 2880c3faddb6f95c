/*
 * Checks the reading and writing of the release-signature text: a header line, fixed fields in a
 * fixed order, file lines in name order and a closing signature line, each ending in LF. Text and
 * FileLine build well-formed texts from fixed hex fills so that each case changes one thing, and
 * Parse feeds them to ParseReleaseSignature. The cases expect each break from the form to give its
 * own SignatureParse result, the file list and the whole text to be capped, and text from
 * FormatSignedPart followed by AppendSignatureLine to read back into the same fields.
 */
#include "engine/release_signature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/version.h"

namespace engine {
namespace {

// Filled with 'a', 'b' and 'c', every decoded byte is 0xaa, 0xbb or 0xcc; 64 hex digits make 32
// bytes and 128 make the 64-byte signature.
const std::string kKey(64, 'a');
const std::string kHash(64, 'b');
const std::string kSig(128, 'c');

// A well-formed text with the given file lines and signature line.
std::string Text(const std::string& files,
                 const std::string& signature = "signature = " + kSig + "\n") {
    return "release-signature 1\nversion = 1.2.3\nsigned = 1700000000\nexpires = 1800000000\n"
           "key = " +
           kKey + "\nmanifest = 120 " + kHash + "\n" + files + signature;
}

std::string FileLine(const std::string& name, const std::string& size = "10") {
    return "file = " + size + " " + kHash + " " + name + "\n";
}

SignatureParse Parse(const std::string& text, ReleaseSignature* out) {
    return ParseReleaseSignature(text.data(), text.size(), out);
}

TEST(ReleaseSignatureTest, ReadsEveryField) {
    auto sig = std::make_unique<ReleaseSignature>();
    // Sizes 0 and 2147483647 are the two ends of the accepted range; the second name mixes '/' and
    // '\' and must come back unchanged.
    const std::string text = Text(FileLine("a.dat", "0") + FileLine("data/b\\c.pak", "2147483647"));
    ASSERT_EQ(Parse(text, sig.get()), SignatureParse::Ok);
    EXPECT_EQ(sig->version, PackVersion(1, 2, 3));
    EXPECT_EQ(sig->signed_at, 1700000000);
    EXPECT_EQ(sig->expires, 1800000000);
    EXPECT_EQ(sig->key[0], 0xaa);
    EXPECT_EQ(sig->manifest_size, 120);
    EXPECT_EQ(sig->manifest_sha256[31], 0xbb);
    ASSERT_EQ(sig->file_count, 2);
    EXPECT_STREQ(sig->files[1].name, "data/b\\c.pak");
    EXPECT_EQ(sig->files[1].size, 2147483647);
    EXPECT_EQ(sig->signature[63], 0xcc);
    // The signature covers every byte before its own line.
    EXPECT_EQ(sig->signed_length, text.size() - kSig.size() - 13);
    ASSERT_NE(FindSignedFile(*sig, "a.dat"), nullptr);
    EXPECT_EQ(FindSignedFile(*sig, "a.dat")->size, 0);
    // Lookup needs the whole name: a prefix such as "a.da" finds nothing.
    EXPECT_EQ(FindSignedFile(*sig, "a.da"), nullptr);
    EXPECT_EQ(FindSignedFile(*sig, "z"), nullptr);
}

TEST(ReleaseSignatureTest, RefusesWhatIsNotExactlyItsForm) {
    const std::string good = Text(FileLine("a"));
    struct Case {
        const char* what;
        std::string text;
        SignatureParse result;
    } const cases[] = {
        {"empty", "", SignatureParse::BadHeader},
        {"other header", "release-signature 2\n" + good.substr(20), SignatureParse::BadHeader},
        {"an HTML page", "<html>404</html>\n", SignatureParse::BadHeader},
        {"no signature line", Text(FileLine("a"), ""), SignatureParse::BadLine},
        {"no final LF", good.substr(0, good.size() - 1), SignatureParse::BadLine},
        {"text after the signature", good + "x\n", SignatureParse::BadLine},
        {"CR LF", Text(FileLine("a"), "signature = " + kSig + "\r\n"), SignatureParse::BadLine},
        {"short signature", Text("", "signature = " + kSig.substr(2) + "\n"),
         SignatureParse::BadLine},
        {"upper-case hex", Text("", "signature = " + std::string(128, 'C') + "\n"),
         SignatureParse::BadLine},
        {"version part over 255",
         [&] {
             std::string t = good;
             // Each version part must fit in a byte, so 256 is refused while 255 is read back in
             // the round-trip test.
             t.replace(t.find("1.2.3"), 5, "1.256.3");
             return t;
         }(),
         SignatureParse::BadLine},
        {"version with two parts",
         [&] {
             std::string t = good;
             t.replace(t.find("1.2.3"), 5, "1.2");
             return t;
         }(),
         SignatureParse::BadLine},
        {"fields swapped",
         [&] {
             std::string t = good;
             // "signed" is 6 bytes; writing "expires" over it leaves two expires lines and no
             // signed line, breaking the fixed order.
             t.replace(t.find("signed = "), 6, "expires");
             return t;
         }(),
         SignatureParse::BadLine},
        {"time beyond year 9999",
         [&] {
             std::string t = good;
             t.replace(t.find("1800000000"), 10, "253402300800");
             return t;
         }(),
         SignatureParse::BadLine},
        {"twenty-digit time",
         [&] {
             std::string t = good;
             // The value equals the good expiry, so refusing it shows the digit count is limited,
             // not only the value.
             t.replace(t.find("1800000000"), 10, "00000000001800000000");
             return t;
         }(),
         SignatureParse::BadLine},
        {"negative size", Text(FileLine("a", "-1")), SignatureParse::BadLine},
        {"size over 2 GiB", Text(FileLine("a", "2147483648")), SignatureParse::BadLine},
        {"leading zero", Text(FileLine("a", "010")), SignatureParse::BadLine},
        {"name with a blank", Text(FileLine("a b")), SignatureParse::BadLine},
        {"name with a control byte", Text(FileLine("a\tb")), SignatureParse::BadLine},
        {"empty name", Text(FileLine("")), SignatureParse::BadLine},
        {"name of 256 bytes", Text(FileLine(std::string(256, 'n'))), SignatureParse::BadLine},
        {"unknown field", Text("note = hello\n"), SignatureParse::BadLine},
        {"same file twice", Text(FileLine("a") + FileLine("a")), SignatureParse::DuplicateName},
        {"names out of order", Text(FileLine("b") + FileLine("a")), SignatureParse::BadLine},
        {"a NUL byte", Text(FileLine(std::string("a\0b", 3))), SignatureParse::BadLine},
        {"a line over its limit", Text(FileLine(std::string(400, 'n'))), SignatureParse::TooLong},
    };
    auto sig = std::make_unique<ReleaseSignature>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parse(c.text, sig.get()), c.result);
    }
}

TEST(ReleaseSignatureTest, FileListAndTextAreBounded) {
    auto sig = std::make_unique<ReleaseSignature>();
    std::string files;
    char name[16];
    // The loop makes kMaxSignedFiles + 1 lines; zero-padded names such as "f00000" keep them in
    // sorted order so only the count can fail.
    for (int i = 0; i <= kMaxSignedFiles; ++i) {
        std::snprintf(name, sizeof name, "f%05d", i);
        files += FileLine(name);
    }
    EXPECT_EQ(Parse(Text(files), sig.get()), SignatureParse::TooManyFiles);
    // Parsing stops at the cap, keeping exactly kMaxSignedFiles files.
    EXPECT_EQ(sig->file_count, kMaxSignedFiles);
    // A text one byte over kMaxSignatureTextBytes is refused as TooLong before its content, here
    // only LFs, is looked at.
    const std::string huge(kMaxSignatureTextBytes + 1, '\n');
    EXPECT_EQ(Parse(huge, sig.get()), SignatureParse::TooLong);
}

TEST(ReleaseSignatureTest, WrittenTextReadsBackTheSame) {
    auto sig = std::make_unique<ReleaseSignature>();
    // Edge values: a version part of 255, times 0 and kMaxSignatureTime, the largest file size,
    // and a name holding a backslash and non-ASCII bytes.
    sig->version = PackVersion(2, 0, 255);
    sig->signed_at = 0;
    sig->expires = kMaxSignatureTime;
    sig->manifest_size = 99;
    sig->manifest_sha256[0] = 0x01;
    sig->key[31] = 0xfe;
    sig->file_count = 2;
    sig->files[0] = SignedFile{5, {0x12}, "a.wz"};
    sig->files[1] = SignedFile{kMaxSignedFileSize, {}, "data\\\xd6\xd0.dat"};
    sig->signature[5] = 0x77;
    std::unique_ptr<char[]> text(new char[kMaxSignatureTextBytes]);
    // FormatSignedPart writes only what the signature covers, so its length must equal
    // signed_length after parsing; AppendSignatureLine then adds the signature line.
    size_t length = FormatSignedPart(*sig, text.get(), kMaxSignatureTextBytes);
    ASSERT_GT(length, 0u);
    const size_t signed_length = length;
    length = AppendSignatureLine(*sig, text.get(), length, kMaxSignatureTextBytes);
    ASSERT_GT(length, signed_length);

    auto back = std::make_unique<ReleaseSignature>();
    ASSERT_EQ(ParseReleaseSignature(text.get(), length, back.get()), SignatureParse::Ok);
    EXPECT_EQ(back->signed_length, signed_length);
    EXPECT_EQ(back->version, sig->version);
    EXPECT_EQ(back->expires, sig->expires);
    EXPECT_EQ(back->manifest_size, 99);
    EXPECT_EQ(back->manifest_sha256[0], 0x01);
    EXPECT_EQ(back->key[31], 0xfe);
    ASSERT_EQ(back->file_count, 2);
    EXPECT_EQ(back->files[0].sha256[0], 0x12);
    EXPECT_STREQ(back->files[1].name, "data\\\xd6\xd0.dat");
    EXPECT_EQ(back->signature[5], 0x77);

    // Too little room, or a field beyond its limit, writes nothing.
    EXPECT_EQ(FormatSignedPart(*sig, text.get(), 100), 0u);
    // One second past kMaxSignatureTime is enough for FormatSignedPart to write nothing.
    sig->expires = kMaxSignatureTime + 1;
    EXPECT_EQ(FormatSignedPart(*sig, text.get(), kMaxSignatureTextBytes), 0u);
}

}  // namespace
}  // namespace engine
