// The third way to an entry's deflate data, beside storing and compressing: the stream the
// previous package holds for the same file, taken once proven to be the file's current content.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "zip/archive_source.h"
#include "zip/entry_output.h"
#include "zip/previous_package.h"

namespace vk {

struct ReusedStream
{
    bool taken = false; // the stream went to `put`: the entry's data is complete
    bool outputOk = true; // `put` took every byte
    // The package changed between the proof and the copy, after bytes were passed on: the entry
    // cannot be completed and must fail.
    bool broken = false;
    platform::Status failure; // the failed read behind `broken`, if one failed
    std::uint64_t streamSize = 0;
};

// Offers the file `source` (opened, nothing read yet) to `previous` under `entryName`. When a
// stream is proven, hands it to `output` (begun: its encryption header written) and records the
// file as read in full (count and CRC-32), so that CheckSourceUnchanged judges it as after any
// other read. `proceed` is asked before each piece goes out; false (the build is stopping) ends
// the copy as a refused output. When no stream is proven, nothing was passed on and the source
// is untouched: the caller compresses it as usual. `buffers` are the caller's, reused from entry
// to entry.
[[nodiscard]] ReusedStream ReuseStream(const PreviousPackage &previous, std::string_view entryName,
                                       ArchiveSource &source, ProofBuffers &buffers,
                                       EncryptingOutput &output,
                                       const std::function<bool()> &proceed);

} // namespace vk
