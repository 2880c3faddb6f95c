// A full work list of 2560 entries: WriteManifest (the local manifest is
// rewritten after every received chunk of a download), ParseManifest of the
// text it writes, and the worst-case MergeRemote of two full lists.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/local_manifest.h"
#include "engine/manifest.h"
#include "engine/version.h"

namespace {

// Game-like names and numbers: about 60 bytes a line, 150 KB in all.
std::unique_ptr<engine::WorkList> FullList() {
    auto list = std::make_unique<engine::WorkList>();
    list->version = engine::PackVersion(2, 7, 31);
    const engine::ActionKind kinds[] = {engine::ActionKind::Replace, engine::ActionKind::Merge,
                                        engine::ActionKind::CheckCRC};
    for (int32_t i = 0; i < engine::kMaxEntries; ++i) {
        engine::ManifestEntry& e = list->entries[list->count++];
        e.action = kinds[i % 3];
        e.version = engine::PackVersion(2, 7, static_cast<uint32_t>(i % 32));
        e.size = 1000000 + i * 977;
        e.done = e.action == engine::ActionKind::CheckCRC ? 4 : i * 13;
        std::snprintf(e.name, sizeof e.name, "data\\models\\character\\npc_%05d.pak", i);
        e.crc = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    }
    return list;
}

std::string TempPath() { return "/tmp/manifest_bench_" + std::to_string(getpid()) + ".ini"; }

std::string ReadAll(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    char buffer[65536];
    size_t got;
    while (file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    if (file != nullptr) std::fclose(file);
    return text;
}

void BM_WriteManifest(benchmark::State& state) {
    auto list = FullList();
    const std::string path = TempPath();
    for (auto _ : state) {
        if (!engine::WriteManifest(*list, path.c_str())) state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(ReadAll(path).size());
    std::remove(path.c_str());
}

// The local manifest's whole-file replacement, unflushed (after every chunk)
// and durable (after a finished download or an applied action), for a list
// of state.range(0) entries.
void BM_SaveManifest(benchmark::State& state) {
    auto list = FullList();
    list->count = static_cast<int32_t>(state.range(0));
    const bool durable = state.range(1) != 0;
    const std::string path = TempPath();
    for (auto _ : state) {
        if (!engine::SaveManifest(*list, path.c_str(), nullptr, durable))
            state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveManifest)->ArgsProduct({{10, 2560}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ParseManifest(benchmark::State& state) {
    auto list = FullList();
    const std::string path = TempPath();
    engine::WriteManifest(*list, path.c_str());
    const std::string text = ReadAll(path);
    std::remove(path.c_str());
    auto parsed = std::make_unique<engine::WorkList>();
    for (auto _ : state) {
        engine::ParseManifest(text.data(), text.size(), parsed.get());
        benchmark::DoNotOptimize(parsed->count);
    }
    state.counters["entries"] = parsed->count;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Every local entry pending and every remote one compared with each: the
// quadratic worst case of a merge.
void BM_MergeRemoteFull(benchmark::State& state) {
    auto local = FullList();
    auto remote = FullList();
    auto work = std::make_unique<engine::WorkList>();
    auto incoming = std::make_unique<engine::WorkList>();
    for (auto _ : state) {
        state.PauseTiming();
        *work = *local;
        *incoming = *remote;
        state.ResumeTiming();
        engine::MergeRemote(work.get(), incoming.get());
        benchmark::DoNotOptimize(work->count);
    }
}

BENCHMARK(BM_WriteManifest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeRemoteFull)->Unit(benchmark::kMillisecond);

}  // namespace
