// Deterministic inputs for the compressor's tests and benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vk::test {

using ByteVector = std::vector<std::uint8_t>;

ByteVector RandomBytes(std::size_t size, std::uint64_t seed);
// Words from a small vocabulary with punctuation and line breaks: matches of many lengths and
// distances, like markup or prose.
ByteVector TextBytes(std::size_t size, std::uint64_t seed);
ByteVector Repeated(std::size_t size, std::uint8_t byte);
// The parts one after the other.
ByteVector Concatenate(std::initializer_list<ByteVector> parts);
// A random block of `period` bytes, repeated: every match is at distance `period`.
ByteVector Periodic(std::size_t size, std::size_t period, std::uint64_t seed);
// Random bytes below `limit` in which no 3-byte string occurs twice: nothing to match.
ByteVector UniqueTrigramBytes(std::size_t size, std::uint64_t seed, unsigned limit = 256);
// Random bytes (64 values, no repeated 3-byte string) and 4-byte copies from them whose
// distance codes 8 to 24 occur 1597, 987, ..., 2, 1, 1 times: the Fibonacci counts make the
// distance code 16 bits deep unless its lengths are limited.
ByteVector FibonacciDistances(std::uint64_t seed);
// Runs of text, random bytes, zeros and periodic data in turn, `size` bytes in all.
ByteVector MixedBytes(std::size_t size, std::uint64_t seed);

class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_State(seed * 0x9E3779B97F4A7C15ull + 1) { }
    std::uint64_t Next()
    {
        m_State ^= m_State >> 12;
        m_State ^= m_State << 25;
        m_State ^= m_State >> 27;
        return m_State * 0x2545F4914F6CDD1Dull;
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t m_State;
};

} // namespace vk::test
