// Merging a downloaded pack of 20,000 small files into data\update.pak of
// 100,000 files, the copy to data\temp.pak included, against `cp` of the
// same two archives in the same run. The counter vs_cp is merge time / cp time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/pack_file.h"
#include "engine/pack_merge.h"
#include "engine/status_channel.h"
#include "platform/file_ops.h"

namespace {

constexpr int kArchiveFiles = 100000;
constexpr int kPackFiles = 20000;

// Despite the name, every message is printed to stderr as "[caption] text" rather than shown in a
// box.
class QuietSink : public engine::MessageSink {
public:
    void Show(const char* text, const char* caption) override {
        std::fprintf(stderr, "[%s] %s\n", caption, text);
    }
};

// Any failed step ends the process with status 1, so a broken setup never gets timed as a merge.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "pack_merge_bench: %s failed\n", what);
    std::exit(1);
}

// A nonzero status from system() counts as failure, and the command text is what gets reported.
void Shell(const std::string& command) {
    Check(std::system(command.c_str()) == 0, command.c_str());
}

// Small files of 100 to 300 bytes under game-like names.
void MakeArchive(const char* path, const char* prefix, int files, std::mt19937* random) {
    QuietSink sink;
    engine::PackFile pack(sink);
    Check(pack.Open(path), "creating an archive");
    std::vector<uint8_t> data(300);
    char name[64];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "data\\%s\\%06d.bin", prefix, i);
        // This gives 100 to 300 bytes: for example, a draw with remainder 200 gives 300, the whole
        // of data's size.
        const uint32_t length = 100 + (*random)() % 201;
        for (uint32_t j = 0; j < length; ++j) data[j] = static_cast<uint8_t>((*random)());
        Check(pack.add_data(name, data.data(), length, 0, length), "adding a file");
    }
    Check(pack.Close(), "saving an archive");
}

// A game directory of its own, made once and entered for the whole run.
class GameDirectory {
public:
    // CreateParentFolders makes the folders above the trailing "x", so data and update themselves
    // get created. Seeding with 1 makes both archives the same on every run.
    GameDirectory() : path_("/tmp/pack_merge_bench_" + std::to_string(getpid())) {
        Check(platform::CreateParentFolders((path_ + "/data/x").c_str()), "creating data");
        Check(platform::CreateParentFolders((path_ + "/update/x").c_str()), "creating update");
        Check(chdir(path_.c_str()) == 0, "entering the game directory");
        std::mt19937 random(1);
        MakeArchive("pristine.pak", "model", kArchiveFiles, &random);
        MakeArchive("update/patch.pak", "patch", kPackFiles, &random);
    }
    ~GameDirectory() {
        // The directory is left before it is removed, because the process is standing in it.
        if (chdir("/tmp") == 0) Shell("rm -rf '" + path_ + "'");
    }

private:
    std::string path_;
};

// The function-local static builds the directory on the first call from either benchmark and tears
// it down at process exit.
void EnterGameDirectory() { static GameDirectory directory; }

double CopyBothSeconds() {
    auto start = std::chrono::steady_clock::now();
    // With &&, a failed first copy skips the second, and Shell reports either failure.
    Shell("cp data/update.pak copy_of_update.pak && cp update/patch.pak copy_of_patch.pak");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MergeDownloadedPack(benchmark::State& state) {
    EnterGameDirectory();
    double merge_seconds = 0;
    double cp_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration restores the same 100,000-file archive, because the merge changes
        // data/update.pak.
        Shell("cp pristine.pak data/update.pak");
        cp_seconds += CopyBothSeconds();
        engine::StatusChannel channel;
        QuietSink sink;
        // The merge gets its own clock so that vs_cp compares two wall-clock spans, apart from the
        // benchmark's own timer.
        auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        Check(engine::MergeDownloadedPack("patch.pak", channel, sink), "merging");
        state.PauseTiming();
        merge_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["cp_ms"] = 1000 * cp_seconds / static_cast<double>(state.iterations());
    // A ratio of totals over all iterations: for example, 5 s of merging against 2 s of copying
    // gives 2.5.
    state.counters["vs_cp"] = merge_seconds / cp_seconds;
}
BENCHMARK(BM_MergeDownloadedPack)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CopyBothWithCp(benchmark::State& state) {
    EnterGameDirectory();
    // Only one copy is needed, because the loop only reads data/update.pak.
    Shell("cp pristine.pak data/update.pak");
    for (auto _ : state) CopyBothSeconds();
}
BENCHMARK(BM_CopyBothWithCp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
