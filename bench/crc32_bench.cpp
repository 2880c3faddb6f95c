// Crc32 against zlib's crc32 over the same buffers, in the same run: 64 KiB
// (one FileCrc block, cache-resident) and 64 MiB (a large pack, from memory).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "engine/crc32.h"

namespace {

const std::vector<uint8_t>& Buffer(size_t size) {
    static std::vector<uint8_t> bytes;
    if (bytes.size() != size) {
        bytes.resize(size);
        uint32_t seed = 1;
        for (uint8_t& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
    }
    return bytes;
}

void BM_EngineCrc32(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(engine::Crc32(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Interleaved per size, so both see the same machine load.
BENCHMARK(BM_EngineCrc32)->Arg(64 << 10);
BENCHMARK(BM_ZlibCrc32)->Arg(64 << 10);
BENCHMARK(BM_EngineCrc32)->Arg(64 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(64 << 20);

}  // namespace
