// dump.dll end to end under Wine: a program that loads it and crashes leaves
// a minidump in "crashes"; a later start posts waiting dumps to a loopback
// server and removes exactly those the server accepted.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "app/dump/dump_upload.h"
#include "tests/app/loopback_http_server.h"
#include "tests/support/game_folder.h"

namespace {

// Upper bound for one client run. Past it, Finish reports the run as unfinished.
constexpr DWORD kClientTimeoutMs = 60000;
// Given as the client's max_ms in start and stay modes. At half the run limit, the client gives up
// before Finish does.
constexpr char kMaxWaitMs[] = "30000";
// Text that must appear in no dump and no upload. Its distinct form keeps a chance match from
// hiding a leak.
constexpr char kSecret[] = "Pw-7f3k9Qz-unique-secret";

// The outcome of one client run. exit_code means something only when finished is true, and
// process_id is the id expected in the dump's name.
struct ClientRun {
    bool finished = false;
    DWORD exit_code = 0;
    DWORD process_id = 0;
};

// The names of the regular files in folder\crashes ending in ".dmp", sorted.
std::vector<std::string> DumpNames(const testsupport::GameFolder& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // A missing crashes folder makes the search fail, which gives an empty list.
    HANDLE search = FindFirstFileA(folder.PathOf("crashes\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        // Directories are skipped, so a folder named like a dump does not count.
        bool is_file = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        // The length check excludes a name that is only ".dmp". Names such as old.dmpx fail the
        // suffix test.
        if (is_file && name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0) {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted so that tests can index and compare the result whatever order the search returned.
    std::sort(names.begin(), names.end());
    return names;
}

class DumpReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        // Run starts the client here unless a test changes directory_ first.
        directory_ = folder_.Path();
    }

    // Starts dump_client in directory_; the caller waits with Finish().
    HANDLE Start(const std::string& mode, const std::string& address, const std::string& last,
                 DWORD* process_id) {
        // The address is quoted so that it stays one argument. mode and last are not quoted and
        // must hold no blanks.
        std::string command = "\"" DUMP_CLIENT_PATH "\" " + mode + " \"" + address + "\" " + last;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        // The current directory is where the crashes folder is expected and where stay mode looks
        // for the file "stop".
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                            directory_.c_str(), &startup, &process)) {
            return nullptr;
        }
        // Only the process handle is used, so the thread handle is closed at once.
        CloseHandle(process.hThread);
        *process_id = process.dwProcessId;
        // The caller owns this handle, and Finish closes it.
        return process.hProcess;
    }

    static ClientRun Finish(HANDLE process, DWORD process_id) {
        ClientRun run;
        run.process_id = process_id;
        // A failed start leaves finished false, so each assertion on finished catches it.
        if (process == nullptr) return run;
        // The exit code is read only when the wait ends with the exit. A timeout leaves finished
        // false, and the handle is closed either way.
        run.finished = WaitForSingleObject(process, kClientTimeoutMs) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process, &run.exit_code);
        CloseHandle(process);
        return run;
    }

    ClientRun Run(const std::string& mode, const std::string& address, const std::string& last) {
        DWORD process_id = 0;
        HANDLE process = Start(mode, address, last, &process_id);
        return Finish(process, process_id);
    }

    // A stand-in for a dump left by an earlier crash.
    std::string PutDump(int index) {
        char name[64];
        // The name has the shape of a reporter's dump name with a three-digit index: index 7 gives
        // "...-007-4242.dmp".
        std::snprintf(name, sizeof name, "20260101-000000-%03d-4242.dmp", index);
        EXPECT_TRUE(folder_.Write(std::string("crashes\\") + name,
                                  "MDMP" + std::string(3000, static_cast<char>('a' + index % 26))));
        return name;
    }

    testsupport::GameFolder folder_;
    std::string directory_;  // the client's current directory: the game folder
};

TEST(DumpLibraryTest, ExportsExactlyTheTwoEntryPointsByPlainName) {
    // Loaded by full path. The export name table is then read straight from the image headers, so
    // decorated or extra names fail the comparison.
    HMODULE library = LoadLibraryA(DUMP_DLL_PATH);
    ASSERT_NE(library, nullptr);
    auto base = reinterpret_cast<const BYTE*>(library);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> found;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        found.push_back(reinterpret_cast<const char*>(base + names[i]));
    }
    // The export name table is kept sorted by name, so the expected list is in that order.
    EXPECT_EQ(found, (std::vector<std::string>{"OpenQuorvaneDump", "SetPostServerAddress"}));
    FreeLibrary(library);
}

TEST_F(DumpReporterTest, CrashLeavesMinidumpWithoutSecrets) {
    struct Case {
        const char* mode;
        DWORD exit_code;
    };
    // A crashing client is expected to end with the exception code itself as its exit code.
    const Case cases[] = {{"crash", static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)},
                          {"overflow", static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ClientRun run = Run(c.mode, "-", kSecret);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, c.exit_code);

        std::vector<std::string> names = DumpNames(folder_);
        // Exactly one dump per crash. The previous case's dump is removed at the end of the loop,
        // so this count holds for both cases.
        ASSERT_EQ(names.size(), 1u);
        // The name must end with the crashed client's process id: pid 1234 must give
        // "...-1234.dmp".
        std::regex pattern("20[0-9]{6}-[0-9]{6}-[0-9]{3}-" + std::to_string(run.process_id) +
                           "\\.dmp");
        EXPECT_TRUE(std::regex_match(names[0], pattern)) << names[0];
        std::string stem = names[0].substr(0, names[0].size() - 4);
        // No .tmp with the same stem may be left beside the finished dump.
        EXPECT_FALSE(folder_.Exists("crashes\\" + stem + ".tmp"));

        std::string bytes;
        ASSERT_TRUE(folder_.Read("crashes\\" + names[0], &bytes));
        EXPECT_EQ(bytes.substr(0, 4), "MDMP");
        // The secret sat on the command line and in a heap block, so finding it means those
        // regions went into the dump.
        EXPECT_EQ(bytes.find(kSecret), std::string::npos) << "the secret is in the dump";
        folder_.Remove("crashes\\" + names[0]);
    }
}

// Where the crash folder's path would leave no room for dump names, the
// reporter stays off: the crash ends the process as without it and nothing
// is written anywhere.
TEST_F(DumpReporterTest, ReporterStaysOffInATooDeepGameDirectory) {
    std::string deep = folder_.Path();
    // Each level adds 41 characters until the path reaches 225. A 30-character base needs five
    // levels (30 + 5 × 41 = 235), and the client runs in the deepest one.
    while (deep.size() < 225) {
        deep += "\\" + std::string(40, 'd');
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    }
    directory_ = deep;
    ClientRun run = Run("crash", "-", kSecret);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    // Neither the deep directory nor the game folder may gain a crashes folder.
    EXPECT_EQ(GetFileAttributesA((deep + "\\crashes").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(folder_.Exists("crashes"));
}

TEST_F(DumpReporterTest, NextStartPostsTheCrashDumpAndRemovesIt) {
    // Only a finished run is required here. The crash exit code is checked in
    // CrashLeavesMinidumpWithoutSecrets.
    ASSERT_TRUE(Run("crash", "-", kSecret).finished);
    std::vector<std::string> names = DumpNames(folder_);
    ASSERT_EQ(names.size(), 1u);
    std::string dump;
    // The dump's bytes are kept to check that all of them arrive in the request body.
    ASSERT_TRUE(folder_.Read("crashes\\" + names[0], &dump));

    testsupport::LoopbackHttpServer server(200);
    ASSERT_TRUE(server.Listening());
    // Start mode returns only once the library has unloaded, after the upload, so the requests are
    // complete when Run returns.
    ClientRun run = Run("start", server.Url("/accept.php"), kMaxWaitMs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);

    std::vector<testsupport::ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // An rfind at position 0 checks that the head begins with this request line.
    EXPECT_EQ(requests[0].head.rfind("POST /accept.php HTTP/1.1\r\n", 0), 0u) << requests[0].head;
    EXPECT_NE(requests[0].head.find("multipart/form-data"), std::string::npos);
    EXPECT_NE(requests[0].body.find("name=\"dump\"; filename=\"" + names[0] + "\""),
              std::string::npos);
    EXPECT_NE(requests[0].body.find(dump), std::string::npos) << "the dump bytes are not all sent";
    EXPECT_EQ(requests[0].head.find(kSecret), std::string::npos);
    EXPECT_EQ(requests[0].body.find(kSecret), std::string::npos);
    // An accepted dump is removed from the crashes folder.
    EXPECT_TRUE(DumpNames(folder_).empty());
}

TEST_F(DumpReporterTest, OnlyAnAcceptedDumpIsRemoved) {
    struct Case {
        int status;
        bool removed;
    };
    // Only 2xx answers count as accepted. A redirect, a client error or a server error keeps the
    // dump.
    const Case cases[] = {{200, true}, {204, true}, {302, false}, {404, false}, {500, false}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each case writes its own file and removes it at the end, so every run finds exactly one
        // waiting dump.
        std::string name = PutDump(index++);
        testsupport::LoopbackHttpServer server(c.status);
        ASSERT_TRUE(server.Listening());
        ClientRun run = Run("start", server.Url("/accept.php"), kMaxWaitMs);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0u);
        // One request even when the answer is a refusal, so a refused dump is not sent again in
        // the same start.
        EXPECT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(folder_.Exists("crashes\\" + name), !c.removed);
        folder_.Remove("crashes\\" + name);
    }
}

// An address that connects nowhere: the port of a server that has stopped.
std::string ClosedPortUrl() {
    testsupport::LoopbackHttpServer gone(200);
    // gone is destroyed on return, so the URL names the port of a server that has stopped.
    return gone.Url("/accept.php");
}

TEST_F(DumpReporterTest, DumpIsKeptWhenNothingCanBePosted) {
    testsupport::LoopbackHttpServer server(200);
    ASSERT_TRUE(server.Listening());
    struct Case {
        const char* name;
        std::string address;
    };
    // Cut to the buffer, the over-long address would still reach the server.
    const Case cases[] = {
        {"no address given", "-"},
        {"address longer than its buffer", server.Url("/") + std::string(1100, 'a')},
        {"server not listening", ClosedPortUrl()},
    };
    // One dump serves all cases, since none of them may remove it.
    std::string name = PutDump(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRun run = Run("start", c.address, kMaxWaitMs);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0u);
        EXPECT_TRUE(folder_.Exists("crashes\\" + name));
    }
    // No case reached the running server, the over-long address included.
    EXPECT_TRUE(server.Requests().empty());
}

// Only finished dumps are sent, at most kMaxDumpsPerStart per start; the rest
// wait for the next start, and other files of the folder are left alone.
TEST_F(DumpReporterTest, WaitingDumpsArePostedOverStartsAndOtherFilesStay) {
    // Two more dumps than one start may send, so a second start is needed to clear them.
    const size_t waiting = dump::kMaxDumpsPerStart + 2;
    for (size_t i = 0; i < waiting; ++i) PutDump(static_cast<int>(i));
    // Files that are not finished dumps: a .tmp, another extension, a longer extension and a file
    // inside a folder named like a dump.
    const char* others[] = {"crashes\\20260101-000000-999-1.tmp", "crashes\\notes.txt",
                            "crashes\\old.dmpx", "crashes\\folder.dmp\\inner.bin"};
    for (const char* other : others) ASSERT_TRUE(folder_.Write(other, "MDMPxyz"));

    testsupport::LoopbackHttpServer server(200);
    ASSERT_TRUE(server.Listening());
    ASSERT_TRUE(Run("start", server.Url("/accept.php"), kMaxWaitMs).finished);
    // The first start sends exactly the per-start limit and leaves the two extra dumps waiting.
    EXPECT_EQ(server.Requests().size(), dump::kMaxDumpsPerStart);
    EXPECT_EQ(DumpNames(folder_).size(), waiting - dump::kMaxDumpsPerStart);

    ASSERT_TRUE(Run("start", server.Url("/accept.php"), kMaxWaitMs).finished);
    // The request count accumulates over the server's life, so after the second start it covers
    // every dump.
    EXPECT_EQ(server.Requests().size(), waiting);
    EXPECT_TRUE(DumpNames(folder_).empty());
    for (const char* other : others) EXPECT_TRUE(folder_.Exists(other)) << other;
}

// The process ends normally while the upload thread waits for the server's
// answer: no crash, and the dump stays for the next start.
TEST_F(DumpReporterTest, ExitDuringUploadIsSafeAndKeepsTheDump) {
    std::string name = PutDump(0);
    testsupport::LoopbackHttpServer server(200);
    ASSERT_TRUE(server.Listening());
    // Requests are received but not answered until Release, which holds the upload thread in its
    // wait.
    server.HoldAnswers();
    DWORD process_id = 0;
    HANDLE process = Start("stay", server.Url("/accept.php"), kMaxWaitMs, &process_id);
    ASSERT_NE(process, nullptr);
    // Waiting for the request makes sure the upload is in flight before "stop" is written.
    EXPECT_TRUE(server.WaitForRequests(1, static_cast<int>(kClientTimeoutMs)));
    ASSERT_TRUE(folder_.Write("stop", ""));
    // The client returns from main once "stop" exists. Finish then checks that it ended with code
    // 0 and not a crash.
    ClientRun run = Finish(process, process_id);
    // Answers are released only after the client has exited, so no acceptance ever reached it.
    server.Release();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_TRUE(folder_.Exists("crashes\\" + name));
    // The unanswered dump is still the only one waiting, ready for the next start.
    EXPECT_TRUE(DumpNames(folder_).size() == 1u);
}

}  // namespace
