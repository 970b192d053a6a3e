// CRC-32 and traditional encryption throughput, beside zlib's crc32 on the same buffers.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "zip/crc32.h"
#include "zip/traditional_cipher.h"

namespace {

// The same n pseudo-random bytes on every run: a linear congruential step from seed 1, keeping the
// top byte of each 32-bit state.
std::vector<std::uint8_t> Buffer(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = 1;
    for (auto &b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
}

void BM_Crc32_Ours(benchmark::State &state)
{
    const auto data = Buffer(static_cast<std::size_t>(state.range(0)));
    // The CRC carries over between iterations, so each pass continues the running value as a
    // longer stream would.
    std::uint32_t crc = 0;
    for (auto _ : state) {
        crc = vk::Crc32Update(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    // Throughput is iterations times the buffer length, so the results read as bytes per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Crc32_Zlib(benchmark::State &state)
{
    const auto data = Buffer(static_cast<std::size_t>(state.range(0)));
    uLong crc = 0;
    for (auto _ : state) {
        // zlib's crc32 takes a uInt length; the largest argument, 1 MiB, fits.
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Encrypt_Ours(benchmark::State &state)
{
    const auto data = Buffer(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(data.size());
    vk::CipherKeys keys;
    // Key setup happens once, outside the timed loop, so only EncryptBytes is measured.
    vk::InitCipherKeys(keys, "benchmark password");
    for (auto _ : state) {
        vk::EncryptBytes(keys, data.data(), out.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// Each benchmark runs twice, once at a small buffer and once at 1 MiB (1 << 20 bytes).
BENCHMARK(BM_Crc32_Ours)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc32_Zlib)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Encrypt_Ours)->Arg(16384)->Arg(1 << 20);

BENCHMARK_MAIN();
