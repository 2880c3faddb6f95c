/*
 * Checks release signing end to end: fresh key pairs are made in memory, Sign builds a signature
 * of a fixed manifest with SignRelease, and Check runs CheckReleaseSignature against a TrustedKeys
 * set at a fixed current time. Each case changes only the signature text, the installed version or
 * the manifest bytes, so it can be tied to exactly one SignatureCheck result. Further tests cover
 * the sorted signed file list, refusal of a repeated file name, how configured key texts are
 * counted, and the round trip of the secret-key file text.
 */
#include "engine/release_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/file_hash.h"
#include "engine/version.h"

namespace engine {
namespace {

// Every KeyPair makes a new key pair when constructed, so separate objects never share keys; Text
// gives the public key in the form AddTrustedKey is fed.
struct KeyPair {
    uint8_t public_key[kPublicKeyBytes];
    uint8_t secret_key[kSecretKeyBytes];
    KeyPair() { EXPECT_TRUE(GenerateKeyPair(public_key, secret_key)); }
    std::string Text() const {
        char text[kPublicKeyTextBytes];
        PublicKeyText(public_key, text);
        return text;
    }
};

const std::string kManifest = "version = 1.2.3\na.dat = Replace(1.2.3, 5, 0, 1a2b)\n";
// The check gets this fixed time as now, so expiry is judged against it rather than the real
// clock.
constexpr int64_t kNow = 1800000000;

// A signature of kManifest (or of manifest) by key, expiring at expires.
std::string Sign(const KeyPair& key, uint32_t version = PackVersion(1, 2, 3),
                 int64_t expires = kNow + 3600, const std::string& manifest = kManifest) {
    auto sig = std::make_unique<ReleaseSignature>();
    sig->version = version;
    // signed_at is a minute before kNow and the default expiry an hour after, so a default
    // signature is in force at kNow.
    sig->signed_at = kNow - 60;
    sig->expires = expires;
    sig->manifest_size = static_cast<int64_t>(manifest.size());
    // The manifest's size and hash bind the signature to these exact bytes, so any edit to the
    // manifest must fail the check.
    Sha256(manifest.data(), manifest.size(), sig->manifest_sha256);
    sig->file_count = 2;
    // The files are given out of name order on purpose; the sorted-files test expects SignRelease
    // to write a.dat before z.dat.
    sig->files[0] = SignedFile{5, {1}, "z.dat"};
    sig->files[1] = SignedFile{7, {2}, "a.dat"};
    // The buffer starts at the largest size a signature text may have and is cut to the length
    // SignRelease returns; 0 means nothing was written.
    std::string text(kMaxSignatureTextBytes, '\0');
    const size_t length = SignRelease(sig.get(), key.secret_key, &text[0], text.size());
    EXPECT_GT(length, 0u);
    text.resize(length);
    return text;
}

// The context holds the trusted keys, the manifest bytes, the expected release version 1.2.3, the
// installed version and kNow; only the result code is returned, the parsed fields are dropped.
SignatureCheck Check(const std::string& text, const TrustedKeys& keys,
                     uint32_t local_version = PackVersion(1, 2, 0),
                     const std::string& manifest = kManifest) {
    auto out = std::make_unique<ReleaseSignature>();
    const SignatureContext context{
        &keys, manifest.data(), manifest.size(), PackVersion(1, 2, 3), local_version, kNow};
    return CheckReleaseSignature(text.data(), text.size(), context, out.get(), nullptr);
}

TEST(ReleaseKeysTest, EveryCheckInItsPlace) {
    const KeyPair key0;
    const KeyPair key1;
    const KeyPair stranger;
    TrustedKeys keys;
    ASSERT_TRUE(AddTrustedKey(&keys, key0.Text().c_str()));
    // The second key arrives with a leading blank and CR LF, so AddTrustedKey must trim both to
    // accept it.
    ASSERT_TRUE(AddTrustedKey(&keys, (" " + key1.Text() + "\r\n").c_str()));
    ASSERT_EQ(keys.count, 2);

    const std::string good = Sign(key0);
    std::string flipped = good;
    // XOR with 1 keeps a digit a digit ('0' to '1', '7' to '6'), so the text still parses but no
    // longer matches what was signed.
    flipped[flipped.find("\nkey = ") - 1] ^= 1;  // the last digit of the expiry
    std::string bad_signature = good;
    // The last byte is the closing LF, so this changes the last hex digit of the signature while
    // keeping it valid hex.
    bad_signature[bad_signature.size() - 2] =
        bad_signature[bad_signature.size() - 2] == '0' ? '1' : '0';
    std::string edited = kManifest;
    // kManifest ends in ")\n", so the ')' becomes 'c': the length is unchanged and only the hash
    // can catch the edit.
    edited[edited.size() - 2] = 'c';

    // Failing cases use installed version 0 so a rollback can never be what decides them; an
    // expiry equal to kNow already counts as expired, and an installed version equal to the signed
    // one is no rollback.
    struct Case {
        const char* what;
        std::string text;
        uint32_t local_version;
        std::string manifest;
        SignatureCheck result;
    } const cases[] = {
        {"signed by key0", good, PackVersion(1, 2, 0), kManifest, SignatureCheck::Ok},
        {"signed by key1 (rotation)", Sign(key1), PackVersion(1, 2, 0), kManifest,
         SignatureCheck::Ok},
        {"same version again", good, PackVersion(1, 2, 3), kManifest, SignatureCheck::Ok},
        {"no signature served", "", 0, kManifest, SignatureCheck::Malformed},
        {"an error page", "<html>not found</html>\n", 0, kManifest, SignatureCheck::Malformed},
        {"another key", Sign(stranger), 0, kManifest, SignatureCheck::UnknownKey},
        {"signed text changed", flipped, 0, kManifest, SignatureCheck::BadSignature},
        {"signature changed", bad_signature, 0, kManifest, SignatureCheck::BadSignature},
        {"version.ini edited", good, 0, edited, SignatureCheck::ManifestMismatch},
        {"version.ini cut", good, 0, kManifest.substr(1), SignatureCheck::ManifestMismatch},
        {"signed version differs", Sign(key0, PackVersion(1, 2, 4)), 0, kManifest,
         SignatureCheck::VersionMismatch},
        {"expired", Sign(key0, PackVersion(1, 2, 3), kNow), 0, kManifest, SignatureCheck::Expired},
        {"older than installed", good, PackVersion(1, 3, 0), kManifest, SignatureCheck::Rollback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.text, keys, c.local_version, c.manifest), c.result);
    }
}

// The files went in as z.dat then a.dat; the text must list a.dat first, and each is still found
// by name with its own size and first hash byte.
TEST(ReleaseKeysTest, SignedFilesComeSortedAndFindable) {
    const KeyPair key;
    TrustedKeys keys;
    ASSERT_TRUE(AddTrustedKey(&keys, key.Text().c_str()));
    const std::string text = Sign(key);
    EXPECT_LT(text.find("a.dat"), text.find("z.dat"));
    auto out = std::make_unique<ReleaseSignature>();
    const SignatureContext context{
        &keys, kManifest.data(), kManifest.size(), PackVersion(1, 2, 3), 0, kNow};
    ASSERT_EQ(CheckReleaseSignature(text.data(), text.size(), context, out.get(), nullptr),
              SignatureCheck::Ok);
    ASSERT_NE(FindSignedFile(*out, "z.dat"), nullptr);
    EXPECT_EQ(FindSignedFile(*out, "z.dat")->size, 5);
    EXPECT_EQ(FindSignedFile(*out, "a.dat")->sha256[0], 2);
}

// With the same name twice in the list, SignRelease must return 0 and produce no text.
TEST(ReleaseKeysTest, TwoFilesOfOneNameAreNotSigned) {
    const KeyPair key;
    auto sig = std::make_unique<ReleaseSignature>();
    sig->expires = kNow;
    sig->file_count = 2;
    sig->files[0] = SignedFile{1, {}, "a"};
    sig->files[1] = SignedFile{2, {}, "a"};
    char text[4096];
    EXPECT_EQ(SignRelease(sig.get(), key.secret_key, text, sizeof text), 0u);
}

// configured counts key texts that were set and count the keys accepted: empty or blank text sets
// neither, while a malformed one marks a key configured with none accepted, so a signature is
// still demanded.
TEST(ReleaseKeysTest, ConfiguredKeyTexts) {
    const KeyPair key;
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        int32_t configured;
        int32_t count;
    } const cases[] = {
        {"a key", key.Text(), true, 1, 1},
        {"blanks around", "\t" + key.Text() + "  ", true, 1, 1},
        {"empty: no key", "", true, 0, 0},
        {"only blanks: no key", "   ", true, 0, 0},
        {"a typo still requires a signature", key.Text().substr(1), false, 1, 0},
        {"upper case", std::string(64, 'A'), false, 1, 0},
        {"with a prefix", "ed25519:" + key.Text(), false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrustedKeys keys;
        EXPECT_EQ(AddTrustedKey(&keys, c.text.c_str()), c.accepted);
        EXPECT_EQ(keys.configured, c.configured);
        EXPECT_EQ(keys.count, c.count);
    }
    // At most two keys are held: the same key added twice is accepted both times, and a third add
    // fails with count left at 2.
    TrustedKeys keys;
    EXPECT_TRUE(AddTrustedKey(&keys, key.Text().c_str()));
    EXPECT_TRUE(AddTrustedKey(&keys, key.Text().c_str()));
    EXPECT_FALSE(AddTrustedKey(&keys, key.Text().c_str()));  // a third
    EXPECT_EQ(keys.count, 2);
}

TEST(ReleaseKeysTest, SecretKeyFileText) {
    const KeyPair key;
    char text[kSecretKeyTextBytes];
    const size_t length = FormatSecretKey(key.secret_key, text, sizeof text);
    ASSERT_GT(length, 0u);
    uint8_t back[kSecretKeyBytes];
    ASSERT_TRUE(ParseSecretKey(text, length, back));
    EXPECT_EQ(std::memcmp(back, key.secret_key, kSecretKeyBytes), 0);

    std::string crlf(text, length);
    // Only the first LF is turned into CR LF, showing that line ending is accepted where it
    // occurs.
    crlf.replace(crlf.find('\n'), 1, "\r\n");
    EXPECT_TRUE(ParseSecretKey(crlf.data(), crlf.size(), back));

    std::string wrong_half(text, length);
    const size_t last_digit = wrong_half.size() - 2;
    wrong_half[last_digit] = wrong_half[last_digit] == '0' ? '1' : '0';
    // Each must be refused: empty text, a text 10 bytes short, another format number, a public
    // key, and a text with one hex digit changed.
    const std::string cases[] = {
        "",
        std::string(text, length - 10),
        "release-secret-key 2\n" + std::string(text + 21, length - 21),
        key.Text() + "\n",
        wrong_half,
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(ParseSecretKey(c.data(), c.size(), back));
    }
}

}  // namespace
}  // namespace engine
