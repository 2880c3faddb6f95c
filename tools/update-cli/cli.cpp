// The run loop of update-cli: the window's progress timer without a window.
#include "tools/update-cli/cli.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "config/sign_keys.h"
#include "engine/release_keys.h"
#include "engine/run_supervisor.h"
#include "engine/status_records.h"
#include "engine/status_text.h"
#include "engine/update_worker.h"
#include "platform/clock.h"
#include "tools/common/console_text.h"
#include "tools/update-cli/progress_view.h"
#include "tools/update-cli/terminal.h"

namespace updatecli {

namespace {

// Written by RequestStop, which can run in a signal handler or on another thread. Read once per
// tick by Session::Run, and cleared at the start of each run.
std::atomic<bool> stop_requested{false};

constexpr char kUsage[] =
    "usage: update-cli [--dir GAME_FOLDER] [--backup ADDRESS]... ADDRESS\n"
    "  Updates the game in GAME_FOLDER (default: the current folder) from the update\n"
    "  server at ADDRESS, trying each backup address in turn when it fails.\n"
    "  Exit codes: 0 complete, 3 no connection, 4 transfer failed, 5 merge failed,\n"
    "  6 file failed, 7 manual download needed, 8 handed over to a started program,\n"
    "  130 stopped (Ctrl+C), 1 could not start, 2 usage.\n";

// The worker's message boxes become lines; nothing waits for a player.
class ConsoleSink : public engine::MessageSink {
public:
    explicit ConsoleSink(std::FILE* err) : err_(err) {}
    void Show(const char* text, const char* caption) override {
        // Newlines become spaces, so each message takes exactly one line of err.
        std::string line = std::string(caption) + ": " + text;
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        std::fprintf(err_, "%s\n", tools::ForConsole(line).c_str());
        std::fflush(err_);
    }

private:
    std::FILE* err_;
};

struct Options {
    std::string folder;
    std::string address;
    std::vector<std::string> backups;
};

// One update as the window runs it: a worker, restarted once silently after
// a transfer failure and whenever a download stalls.
class Session {
public:
    // A non-terminal out gets 0 columns, which puts ProgressView into plain-line mode.
    Session(const Options& options, const platform::Clock& clock, std::FILE* out, std::FILE* err)
        : options_(options),
          clock_(clock),
          out_(out),
          err_(err),
          sink_(err),
          view_(out, IsTerminal(out) ? TerminalColumns(out) : 0),
          supervisor_(clock) {}

    ~Session() { DiscardWorker(); }

    int Run();

private:
    bool StartWorker();
    void DiscardWorker();
    int EndedByItself();
    // Handles one record; returns an exit code when the run has ended, or -1.
    int Handle(const engine::StatusRecord& record);
    int Stop();
    engine::RunFigures Figures() const;

    // Held by reference. The Options passed in must outlive the Session, and RunUpdateCliWithClock
    // keeps both in its own scope.
    const Options& options_;
    const platform::Clock& clock_;
    std::FILE* out_;
    std::FILE* err_;
    ConsoleSink sink_;
    ProgressView view_;
    // Backup addresses packed into fixed slots of kMaxAddressBytes each, which Run fills before
    // the first worker starts. The worker gets a pointer to the first slot plus the count.
    std::vector<char> backups_;
    std::unique_ptr<engine::StatusChannel> channel_;
    std::unique_ptr<engine::UpdateWorker> worker_;
    // The file count from the last RecTotals record. Handle sets it before building the text of
    // that record.
    int32_t total_files_ = 0;
    engine::RunSupervisor supervisor_;  // the window's retry and stall policy
};

// Reads the worker's atomic counters, so worker_ must be set whenever a record is handled.
engine::RunFigures Session::Figures() const {
    engine::RunFigures figures;
    figures.total_files = total_files_;
    figures.done_bytes = worker_->DoneBytes.load();
    figures.total_bytes = worker_->TotalBytes.load();
    figures.local_version = worker_->LocalVersion.load();
    return figures;
}

bool Session::StartWorker() {
    // With no backups the worker is given a null pointer rather than an empty buffer.
    const char* backups = backups_.empty() ? nullptr : backups_.data();
    worker_ = std::make_unique<engine::UpdateWorker>(options_.address.c_str(), *channel_, backups,
                                                     static_cast<int32_t>(options_.backups.size()),
                                                     sink_);
    // The game folder's [Sign] keys, as update.exe reads them.
    const config::SignKeyTexts keys = config::ReadSignKeyTexts();
    engine::TrustedKeys trusted;
    for (const char* text : keys.Key) engine::AddTrustedKey(&trusted, text);
    worker_->SetTrustedKeys(trusted);
    // Start returns 0 on success. On failure the half-made worker is dropped so that worker_ stays
    // null.
    if (worker_->Start() == 0) return true;
    std::fprintf(err_, "update-cli: the update thread could not be started\n");
    worker_.reset();
    return false;
}

// Waits for the run to end, then lets the worker go.
void Session::DiscardWorker() {
    if (!worker_) return;
    worker_->StopFlag = 1;
    // Taking the run lock blocks until the worker's run has released it. The worker object is
    // therefore destroyed only after its run has ended.
    platform::LockGuard wait(engine::RunLock());
    worker_.reset();
}

// Called when the worker set StopFlag itself. The empty block waits on the run lock until that run
// has fully ended before anything is read.
int Session::EndedByItself() {
    { platform::LockGuard wait(engine::RunLock()); }
    // What the run reported on its way still belongs in the log; its last
    // record (the failure behind "no connection") says nothing more.
    engine::StatusRecord record;
    while (engine::ReadStatusRecord(*channel_, &record)) {
        // Only codes ordered below RecDone are handled here. An end record found at this point can
        // start no restart and choose no other exit code.
        if (record.code < engine::RecDone) Handle(record);
    }
    view_.Finish();
    // A reached server with no end record means the run handed its work to a program it started.
    // Otherwise no address answered.
    if (worker_->ServerReached.load() != 0) {
        std::fprintf(err_,
                     "update-cli: a program from the update was started; it finishes the update\n");
        return kExitHandedOver;
    }
    view_.Line(engine::kNoConnectionText);
    return kExitNoConnection;
}

int Session::Stop() {
    // Set twice: a run that was just starting clears the flag once.
    worker_->StopFlag = 1;
    // Waits one tick between the two settings of the flag.
    platform::SleepMs(kTickMs);
    DiscardWorker();
    view_.Finish();
    std::fprintf(err_, "update-cli: stopped; the next run resumes where this one stopped\n");
    return kExitStopped;
}

int Session::Handle(const engine::StatusRecord& record) {
    // Done before Figures, so that the RecTotals line already shows the new count.
    if (record.code == engine::RecTotals) total_files_ = static_cast<int32_t>(record.values[0]);
    const engine::RunFigures figures = Figures();
    char line[engine::kStatusLineBytes];
    engine::FormatStatusLine(record, figures, line);
    const std::string text = line;
    switch (record.code) {
    case engine::RecProgress:
        view_.Progress(text, figures.done_bytes, figures.total_bytes, clock_.TickMs());
        return -1;
    case engine::RecSignatureRefused:
        view_.Line(text);
        return -1;
    case engine::RecTotals:
    case engine::RecMerging:
    case engine::RecRedownload:
        view_.Status(text, figures.done_bytes, figures.total_bytes);
        return -1;
    case engine::RecDone:
        view_.Line(text);
        return kExitComplete;
    case engine::RecDownloadFailed:
        // The first failure of a pair restarts the run silently.
        if (supervisor_.RestartAfterFailure()) {
            DiscardWorker();
            return StartWorker() ? -1 : kExitStartFailed;
        }
        view_.Line(text);
        return kExitTransferFailed;
    case engine::RecMergeFailed:
        view_.Line(text);
        // For RecMergeFailed, values[0] carries the system error code.
        std::fprintf(err_, "update-cli: system error %u\n", record.values[0]);
        return kExitMergeFailed;
    case engine::RecFileFailed:
        view_.Line(text);
        char caption[engine::kFileFailedCaptionBytes];
        // The caption is built from the same system error code that the next line prints.
        engine::FormatFileFailedCaption(record.values[0], caption);
        std::fprintf(err_, "%s\n%s\n", tools::ForConsole(caption).c_str(),
                     tools::ForConsole(engine::kFileFailedBoxText).c_str());
        std::fprintf(err_, "update-cli: %s (system error %u)\n",
                     tools::ForConsole(record.text).c_str(), record.values[0]);
        return kExitFileFailed;
    case engine::RecManualDownload:
        view_.Line(text);
        std::fprintf(out_, "%s\n", tools::ForConsole(record.text).c_str());
        return kExitManualDownload;
    default:
        return -1;
    }
}

int Session::Run() {
    // assign zero-fills every slot. strncpy copies at most kMaxAddressBytes - 1 bytes, so each
    // slot keeps a terminating NUL. ParseOptions has already rejected any address that would not
    // fit.
    backups_.assign(options_.backups.size() * engine::kMaxAddressBytes, '\0');
    for (size_t i = 0; i < options_.backups.size(); ++i) {
        std::strncpy(&backups_[i * engine::kMaxAddressBytes], options_.backups[i].c_str(),
                     engine::kMaxAddressBytes - 1);
    }
    channel_ = std::make_unique<engine::StatusChannel>();
    if (!StartWorker()) return kExitStartFailed;
    for (;;) {
        platform::SleepMs(kTickMs);
        // A stop request is checked before the worker's own flag, so that Ctrl+C takes precedence
        // and gives exit code 130.
        if (stop_requested.load()) return Stop();
        if (worker_->StopFlag.load() != 0) return EndedByItself();

        // BeginTick, NoteRecord and NoteHandled bracket each tick and each record, so the
        // supervisor can tell a tick that had no progress.
        supervisor_.BeginTick();
        engine::StatusRecord record;
        while (engine::ReadStatusRecord(*channel_, &record)) {
            supervisor_.NoteRecord(record.code);
            const int end = Handle(record);
            supervisor_.NoteHandled();
            // Any value of 0 or more is an exit code. The worker is discarded before that code is
            // returned.
            if (end >= 0) {
                DiscardWorker();
                return end;
            }
        }
        if (supervisor_.StallRestartDue()) {
            std::fprintf(err_, "update-cli: the download stalled; starting again\n");
            DiscardWorker();
            // Unlike the silent restart after a failure, a stall restart gets a fresh channel, so
            // nothing from the stalled run is read.
            channel_ = std::make_unique<engine::StatusChannel>();
            if (!StartWorker()) return kExitStartFailed;
        }
    }
}

// An empty problem prints only the usage text.
int Usage(std::FILE* err, const std::string& problem) {
    if (!problem.empty()) std::fprintf(err, "update-cli: %s\n", problem.c_str());
    std::fputs(kUsage, err);
    return kExitUsage;
}

// Returns -1 when the command line is usable, and otherwise the exit code of the usage message
// already printed.
int ParseOptions(int argc, const char* const* argv, Options* options, std::FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag with no value after it falls through to the "-" test. For example, "update-cli
        // --dir" reports "unexpected argument --dir".
        const bool has_value = i + 1 < argc;
        if ((arg == "--dir" || arg == "-C") && has_value) {
            options->folder = argv[++i];
        } else if (arg == "--backup" && has_value) {
            options->backups.push_back(argv[++i]);
        } else if (arg.compare(0, 1, "-") == 0 || !options->address.empty()) {
            return Usage(err, "unexpected argument " + arg);
        } else {
            options->address = arg;
        }
    }
    if (options->address.empty()) return Usage(err, "no address given");
    if (options->backups.size() > static_cast<size_t>(engine::kMaxBackupAddresses)) {
        return Usage(
            err, "at most " + std::to_string(engine::kMaxBackupAddresses) + " backup addresses");
    }
    std::vector<const std::string*> addresses = {&options->address};
    for (const std::string& backup : options->backups) addresses.push_back(&backup);
    for (const std::string* address : addresses) {
        // An address needs one byte of its slot for the terminating NUL. If kMaxAddressBytes were
        // 256, an address could have at most 255 characters.
        if (address->size() >= engine::kMaxAddressBytes) {
            return Usage(err, "an address is longer than " +
                                  std::to_string(engine::kMaxAddressBytes - 1) + " characters");
        }
    }
    return -1;
}

}  // namespace

void RequestStop() { stop_requested.store(true); }

int RunUpdateCli(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    const platform::SystemClock clock;
    return RunUpdateCliWithClock(argc, argv, out, err, clock);
}

int RunUpdateCliWithClock(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                          const platform::Clock& clock) {
    Options options;
    const int usage = ParseOptions(argc, argv, &options, err);
    if (usage >= 0) return usage;

    std::error_code error;
    // Remembered so that the directory can be put back after the session. Any error in getting it
    // is ignored.
    const std::filesystem::path previous = std::filesystem::current_path(error);
    if (!options.folder.empty()) {
        // The whole process moves into the game folder, so the session's worker and its key
        // reading both work relative to it.
        std::filesystem::current_path(options.folder, error);
        if (error) {
            std::fprintf(err, "update-cli: %s: %s\n", options.folder.c_str(),
                         error.message().c_str());
            return kExitStartFailed;
        }
    }
    // Clears any earlier request, so that a stop meant for a previous run does not end this one.
    stop_requested.store(false);
    int code;
    {
        // The session's scope ends before the directory is restored, so its destructor has already
        // waited for the worker.
        Session session(options, clock, out, err);
        code = session.Run();
    }
    // The result of restoring the directory does not change the exit code.
    std::filesystem::current_path(previous, error);
    return code;
}

}  // namespace updatecli
