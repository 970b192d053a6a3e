#include "zip/entry_encoder.h"

#include "zip/archive_entry.h"

namespace vk {

EncodedData EntryEncoder::Encode(ArchiveSource &source, std::uint16_t method, const char *password,
                                 std::uint32_t seed, std::uint8_t checkByte, EntryOutput &output,
                                 const Hooks &hooks)
{
    m_Source = &source;
    m_Hooks = hooks;
    m_Cancelled = false;
    EncodedData result;
    EncryptingOutput cipher(output);
    if (cipher.Begin(password, seed, checkByte)) {
        m_Output = &cipher;
        if (method == kMethodStored)
            Store();
        else if (hooks.previous && password && Reuse(result))
            ; // the stream of the previous package, proven
        else if (hooks.twoThreadDeflate && source.expectedSize >= kPipelineMinimum)
            DeflateOnTwoThreads(result);
        else
            Deflate(result);
    }
    result.outputOk = !cipher.Failed();
    result.cancelled = m_Cancelled || Stopped();
    result.dataSize = cipher.DataSize();
    result.sourceResult = CheckSourceUnchanged(source);
    result.sourceFailure = source.failure;
    result.crc = source.crc;
    result.bytesRead = source.bytesRead;
    m_Source = nullptr;
    m_Output = nullptr;
    return result;
}

std::size_t EntryEncoder::Read(std::uint8_t *buffer, std::size_t size)
{
    if (Stopped()) {
        m_Cancelled = true;
        return 0;
    }
    const std::size_t n = ReadSource(*m_Source, buffer, size);
    if (n != 0 && m_Hooks.bytesRead)
        m_Hooks.bytesRead(m_Hooks.context, n);
    return n;
}

bool EntryEncoder::Reuse(EncodedData &result)
{
    if (Stopped())
        return false;
    const ReusedStream reused = ReuseStream(*m_Hooks.previous, m_Hooks.entryName, *m_Source,
                                            m_Reused, *m_Output, [this] {
                                                if (Stopped())
                                                    m_Cancelled = true;
                                                return !m_Cancelled;
                                            });
    if (!reused.taken)
        return false;
    // What compressing the file would have reported: the stream and its flags are the same.
    result.compressorCount = static_cast<std::uint32_t>(reused.streamSize);
    result.compressorFlags = kDeflateFlagMaximum;
    result.previousBroken = reused.broken;
    result.previousFailure = reused.failure;
    // Progress counts the file as read, as it was, by the proof.
    if (m_Hooks.bytesRead && m_Source->bytesRead != 0)
        m_Hooks.bytesRead(m_Hooks.context, m_Source->bytesRead);
    return true;
}

void EntryEncoder::Store()
{
    for (;;) {
        const std::size_t n = Read(m_IoBuffer.data(), m_IoBuffer.size());
        if (n == 0 || !m_Output->Put(m_IoBuffer.data(), n))
            return;
    }
}

int EntryEncoder::ReadInput(DeflateContext *context, std::uint8_t *destination,
                            std::uint32_t capacity)
{
    auto &self = *static_cast<EntryEncoder *>(context->owner);
    return static_cast<int>(self.Read(destination, capacity));
}

// Never changes `bytes`: they may be the compressor's window. A refused write leaves the count as
// it is, so the compressor records a failure and stops offering output.
void EntryEncoder::WriteOutput(void *owner, const std::uint8_t *bytes, std::uint32_t *size)
{
    auto &self = *static_cast<EntryEncoder *>(owner);
    if (*size == 0)
        return;
    if (self.Stopped())
        self.m_Cancelled = true;
    else if (self.m_Output->Put(bytes, *size))
        *size = 0;
}

void EntryEncoder::Deflate(EncodedData &result)
{
    DeflateContextPtr &compressor =
            m_Source->expectedSize >= kPipelineMinimum ? m_LargeCompressor : m_Compressor;
    if (!compressor)
        compressor.reset(deflate_alloc(&compressor == &m_LargeCompressor
                                               ? DeflateMemory::Large
                                               : DeflateMemory::Ordinary));
    DeflateContext &z = *compressor;
    deflate_begin_entry(z);
    z.read_input = ReadInput;
    z.write_output = WriteOutput;
    z.owner = this;
    z.level = 8;
    bits_init(z, m_IoBuffer.data(), static_cast<std::uint32_t>(m_IoBuffer.size()), true);
    ct_init(z, &result.internalAttributes);
    match_init(z, 8, &result.compressorFlags);
    result.compressorCount = deflate_stream(z);
    result.compressorOk = z.failure == nullptr;
}

void EntryEncoder::DeflateOnTwoThreads(EncodedData &result)
{
    if (!m_Pipeline)
        m_Pipeline = std::make_unique<CDeflatePipeline>(2);
    DeflateIo io;
    io.user = this;
    // Reading (and with it the CRC and the progress) stays on this thread.
    io.read = [](void *user, std::uint8_t *destination, std::uint32_t capacity) {
        return static_cast<std::int64_t>(
                static_cast<EntryEncoder *>(user)->Read(destination, capacity));
    };
    // Runs on the coding thread, never at the same time as itself: the cipher and the output are
    // that thread's for the run.
    io.write = [](void *user, const std::uint8_t *bytes, std::uint32_t size) {
        auto &self = *static_cast<EntryEncoder *>(user);
        return !self.Stopped() && self.m_Output->Put(bytes, size);
    };
    io.cancel = m_Hooks.stop;
    const DeflateOutcome outcome = m_Pipeline->Run(io);
    result.compressorCount = static_cast<std::uint32_t>(outcome.bytes_out);
    result.compressorFlags = kDeflateFlagMaximum; // what match_init marks at level 8
    result.compressorOk =
            outcome.status != DeflateStatus::InternalError && outcome.bytes_out <= 0xFFFFFFFFu;
    if (outcome.status == DeflateStatus::Cancelled)
        m_Cancelled = true;
}

} // namespace vk
