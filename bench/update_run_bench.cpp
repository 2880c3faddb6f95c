// Costs of an update run: whole runs against a server that scripts/bench-transfers
// starts and fills, and the three things every received chunk pays for (the
// 1 ms pause, the flush of the download file, the rewrite of version.ini).
//
// BM_UpdateRun runs only when UPDATE_BENCH_ADDRESS names an update address; it
// works in UPDATE_BENCH_DIR (a game folder it empties first unless
// UPDATE_BENCH_RESUME is set, which lets a killed run be resumed).
// BM_FileChunk/<bytes> fetches UPDATE_BENCH_FILE (an address; its size in
// UPDATE_BENCH_FILE_BYTES) with every per-chunk duty, at that chunk size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/entry_download_sink.h"
#include "engine/local_manifest.h"
#include "engine/manifest.h"
#include "engine/status_records.h"
#include "engine/transfer.h"
#include "engine/update_worker.h"
#include "platform/clock.h"

namespace {

// libcurl hands the write callback at most this much at a time
// (CURL_MAX_WRITE_SIZE), so this is the chunk the per-chunk costs apply to.
constexpr size_t kChunkBytes = 16384;

class QuietSink : public engine::MessageSink {
public:
    void Show(const char* text, const char* caption) override {
        std::fprintf(stderr, "box %s: %s\n", caption, text);
    }
};

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

void BM_UpdateRun(benchmark::State& state) {
    const char* address = Env("UPDATE_BENCH_ADDRESS");
    const char* folder = Env("UPDATE_BENCH_DIR");
    if (address == nullptr || folder == nullptr) {
        state.SkipWithError("UPDATE_BENCH_ADDRESS and UPDATE_BENCH_DIR are not set");
        return;
    }
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    for (auto _ : state) {
        state.PauseTiming();
        if (Env("UPDATE_BENCH_RESUME") == nullptr) {
            for (auto& item : std::filesystem::directory_iterator("."))
                std::filesystem::remove_all(item);
        }
        engine::StatusChannel channel;
        QuietSink sink;
        std::unique_ptr<engine::UpdateWorker> worker(
            new engine::UpdateWorker(address, channel, nullptr, 0, sink));
        state.ResumeTiming();
        worker->Start();
        // Drain records as the window would, every 100 ms, so the ring stays small.
        engine::StatusRecord record{};
        bool ended = false;
        uint8_t last = 255;
        while (!ended) {
            platform::SleepMs(100);
            while (engine::ReadStatusRecord(channel, &record)) {
                last = record.code;
                ended = record.code >= engine::RecDone;
            }
        }
        platform::LockGuard wait(engine::RunLock());
        if (last != engine::RecDone) state.SkipWithError("the run did not complete");
        state.counters["bytes"] = worker->DoneBytes.load();
        worker.reset();
    }
}
BENCHMARK(BM_UpdateRun)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

std::unique_ptr<engine::WorkList> BenchList(int32_t count);

// One file with every duty of a chunk, as the run does it, at the chunk size
// of the argument; the records are read only at the end.
void BM_FileChunk(benchmark::State& state) {
    const char* address = Env("UPDATE_BENCH_FILE");
    const char* bytes = Env("UPDATE_BENCH_FILE_BYTES");
    const char* folder = Env("UPDATE_BENCH_DIR");
    if (address == nullptr || bytes == nullptr || folder == nullptr) {
        state.SkipWithError("UPDATE_BENCH_FILE, _FILE_BYTES and UPDATE_BENCH_DIR are not set");
        return;
    }
    std::filesystem::create_directories(std::string(folder) + "/update");
    std::filesystem::current_path(folder);
    std::string url(address);
    size_t slash = url.rfind('/');
    std::string base = url.substr(0, slash);
    std::string name = url.substr(slash + 1);
    int32_t size = static_cast<int32_t>(std::atol(bytes));
    std::atomic<uint8_t> stop{0};
    engine::TransferShare share;
    engine::TransferControl control;
    control.stop_flag = &stop;
    control.share = &share;
    control.chunk_bytes = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<engine::WorkList> list = BenchList(1);
        engine::ManifestEntry& entry = list->entries[0];
        entry.size = size;
        entry.done = 0;
        std::snprintf(entry.name, sizeof(entry.name), "%s", name.c_str());
        engine::StatusChannel channel;
        std::atomic<int32_t> done_bytes{0};
        std::FILE* file = std::fopen(("update/" + name).c_str(), "wb+");
        engine::EntryDownloadSink sink(file, list.get(), 0, &done_bytes, &channel, "version.ini",
                                       nullptr, nullptr);
        char error[engine::kErrorTextBytes];
        state.ResumeTiming();
        int result =
            engine::FetchFile(base.c_str(), entry.name, entry.size, 0, sink, control, error);
        state.PauseTiming();
        std::fclose(file);
        if (result != engine::kResultOk || entry.done != size) state.SkipWithError(error);
        engine::StatusRecord record{};
        int64_t records = 0;
        while (engine::ReadStatusRecord(channel, &record)) ++records;
        state.counters["chunks"] = static_cast<double>(records);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void BM_ChunkPause(benchmark::State& state) {
    for (auto _ : state) platform::SleepMs(1);
}
BENCHMARK(BM_ChunkPause)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ChunkWriteAndFlush(benchmark::State& state) {
    std::vector<char> chunk(kChunkBytes, 'x');
    std::FILE* file = std::fopen("/tmp/update_run_bench.chunk", "wb+");
    for (auto _ : state) {
        std::fwrite(chunk.data(), 1, chunk.size(), file);
        std::fflush(file);
    }
    std::fclose(file);
    std::remove("/tmp/update_run_bench.chunk");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kChunkBytes));
}
BENCHMARK(BM_ChunkWriteAndFlush)->Unit(benchmark::kMicrosecond);

// The manifest rewrite after every chunk, for work lists of 1, 200 and the
// largest possible number of entries: in place (WriteManifest), and as the
// run does it, through a new file moved over the old one (SaveManifest).
std::unique_ptr<engine::WorkList> BenchList(int32_t count) {
    std::unique_ptr<engine::WorkList> list(new engine::WorkList);
    list->version = 0x010203;
    list->count = count;
    for (int32_t i = 0; i < list->count; ++i) {
        engine::ManifestEntry& entry = list->entries[i];
        entry = engine::ManifestEntry{};
        entry.action = engine::ActionKind::Replace;
        entry.version = 0x010203;
        entry.size = 65536;
        entry.done = i == 0 ? 1234 : 0;
        entry.crc = 0x1a2b3c4du;
        std::snprintf(entry.name, sizeof(entry.name), "data\\files\\file%04d.dat",
                      static_cast<int>(i));
    }
    return list;
}

void BM_ManifestRewrite(benchmark::State& state) {
    std::unique_ptr<engine::WorkList> list = BenchList(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        if (!engine::WriteManifest(*list, "/tmp/update_run_bench.ini"))
            state.SkipWithError("write failed");
    }
    std::remove("/tmp/update_run_bench.ini");
}
BENCHMARK(BM_ManifestRewrite)
    ->Arg(1)
    ->Arg(200)
    ->Arg(engine::kMaxEntries)
    ->Unit(benchmark::kMicrosecond);

void BM_ManifestSave(benchmark::State& state) {
    std::unique_ptr<engine::WorkList> list = BenchList(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        if (!engine::SaveManifest(*list, "/tmp/update_run_bench.ini", nullptr))
            state.SkipWithError("save failed");
    }
    std::remove("/tmp/update_run_bench.ini");
}
BENCHMARK(BM_ManifestSave)
    ->Arg(1)
    ->Arg(200)
    ->Arg(engine::kMaxEntries)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FileChunk)
    ->RangeMultiplier(2)
    ->Range(64 << 10, 8 << 20)
    ->Arg(10 << 20)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
