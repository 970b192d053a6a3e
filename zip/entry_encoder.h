// Encodes one entry's data: reads its source (counting the bytes and running the CRC), stores or
// deflates it, and hands the result through the cipher to an EntryOutput. Knows nothing of
// offsets, headers or the order of entries; those are the assembler's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "zip/archive_source.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/deflate_pipeline.h"
#include "zip/entry_output.h"
#include "zip/entry_reuse.h"

namespace vk {

// How the data of an entry came out.
struct EncodedData
{
    bool outputOk = true; // the output took every byte offered
    bool compressorOk = true; // the compressor reported no internal fault
    bool cancelled = false; // the stop flag was seen; the data is incomplete
    std::uint32_t compressorCount = 0; // bytes the compressor said it produced
    std::uint64_t dataSize = 0; // bytes that went to the output after the encryption header
    std::uint16_t compressorFlags = 0; // option bits the compressor marks (kDeflateFlagMaximum)
    std::uint16_t internalAttributes = 0;
    // The source after its data: CheckSourceUnchanged's verdict, the failed call behind it, and
    // what was read.
    std::uint32_t sourceResult = 0;
    platform::Status sourceFailure;
    std::uint32_t crc = 0;
    std::uint64_t bytesRead = 0;
    // The data was taken from the previous package, and reading it again after its proof failed
    // (`previousFailure`, the failed read, if one failed) or gave other bytes: incomplete.
    bool previousBroken = false;
    platform::Status previousFailure;
};

// Per-thread encoding state: the compressor context and the read and output buffers, allocated
// once and reused for every entry the thread encodes. Not shared between threads.
class EntryEncoder
{
public:
    static constexpr std::size_t kIoSize = 16384;

    // `stop` and `cancel`, when given, are polled between blocks of input and output: once one
    // is set the entry ends early with `cancelled`. `bytesRead`, when given, is called after each
    // block read from the source with its size (for progress; on the encoding thread).
    struct Hooks
    {
        const std::atomic<bool> *stop = nullptr;
        const std::atomic<bool> *cancel = nullptr;
        void (*bytesRead)(void *context, std::uint64_t count) = nullptr;
        void *context = nullptr;
        // A deflated source of at least kPipelineMinimum bytes is compressed on two threads
        // (matches found on this one, blocks coded and output on a second) when set.
        bool twoThreadDeflate = false;
        // With a password: a deflated file takes its stream from here when one is proven to be
        // its content (see ReuseStream), under `entryName`, the name the archive records.
        const PreviousPackage *previous = nullptr;
        std::string_view entryName;
    };

    static constexpr std::uint64_t kPipelineMinimum = 4u << 20;

    EntryEncoder() = default;
    EntryEncoder(const EntryEncoder &) = delete;
    EntryEncoder &operator=(const EntryEncoder &) = delete;

    // Encodes the open `source` with `method` into `output`: first the encryption header (with a
    // password) from `seed` and `checkByte`, then the data. The source is left open; the caller
    // closes it.
    [[nodiscard]] EncodedData Encode(ArchiveSource &source, std::uint16_t method,
                                     const char *password, std::uint32_t seed,
                                     std::uint8_t checkByte, EntryOutput &output,
                                     const Hooks &hooks);

private:
    // Where the plain data comes from, the part a pipelined compressor for large files or a stream
    // copied from an earlier package would replace.
    void Store();
    void Deflate(EncodedData &result);
    // True when the stream came from the previous package; false when nothing was written.
    bool Reuse(EncodedData &result);
    void DeflateOnTwoThreads(EncodedData &result);

    static int ReadInput(DeflateContext *context, std::uint8_t *destination,
                         std::uint32_t capacity);
    static void WriteOutput(void *owner, const std::uint8_t *bytes, std::uint32_t *size);
    std::size_t Read(std::uint8_t *buffer, std::size_t size);
    [[nodiscard]] bool Stopped() const noexcept
    {
        return (m_Hooks.stop && m_Hooks.stop->load(std::memory_order_relaxed))
                || (m_Hooks.cancel && m_Hooks.cancel->load(std::memory_order_relaxed));
    }

    DeflateContextPtr m_Compressor;
    // For files of kPipelineMinimum bytes or more compressed on this thread alone: on huge pages,
    // which only a search through a long input repays. Made when first needed.
    DeflateContextPtr m_LargeCompressor;
    std::unique_ptr<CDeflatePipeline> m_Pipeline; // made for the first large source
    ProofBuffers m_Reused; // for proving streams of the previous package, reused per entry
    std::array<std::uint8_t, kIoSize> m_IoBuffer{};
    // Valid during Encode only.
    ArchiveSource *m_Source = nullptr;
    EncryptingOutput *m_Output = nullptr;
    Hooks m_Hooks;
    bool m_Cancelled = false;
};

} // namespace vk
