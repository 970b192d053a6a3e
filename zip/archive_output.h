// Where an archive's bytes go: a file reached through a FileSystem, or any output a caller supplies
// (tests supply outputs that fail on cue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_info.h"
#include "platform/status.h"

namespace vk {

namespace platform {
class FileSystem;
class WritableFile;
} // namespace platform

class ArchiveOutput
{
public:
    virtual ~ArchiveOutput() = default;

    // Writes up to `count` bytes (count > 0) at the current position. Returns how many the output
    // accepted: `count` in full, fewer on a short write, 0 on failure. The position advances by
    // the returned count.
    [[nodiscard]] virtual std::size_t Write(const std::uint8_t *bytes, std::size_t count) = 0;

    // Moves the position to `offset` bytes from the start of the output. False when it cannot.
    [[nodiscard]] virtual bool Seek(std::uint64_t offset) = 0;

    // The position of the archive's first byte in this output (the writer's base offset).
    [[nodiscard]] virtual std::uint64_t StartOffset() const { return 0; }

    // Ends the output (closes the file). False when bytes may have been lost. Called once.
    [[nodiscard]] virtual bool Finish() = 0;

    // True when `identity` names the file this output writes: a source that is the archive
    // itself is refused.
    [[nodiscard]] virtual bool IsFile(const platform::FileIdentity &) const { return false; }

    // Why the last failed Write, Seek or Finish failed; Ok when the output cannot tell.
    [[nodiscard]] virtual platform::Status Failure() const { return {}; }
};

// Creates (or truncates) the file at `path` through `fileSystem`; the output closes it in Finish.
// Null, with `*status` saying why, when the file cannot be created.
[[nodiscard]] std::unique_ptr<ArchiveOutput> CreateFileOutput(platform::FileSystem &fileSystem,
                                                              const std::string &path,
                                                              platform::Status *status);

// Writes to the open, empty `file`, which stays the caller's: it must outlive the output, and
// Finish leaves it open for the caller to sync, name and close.
[[nodiscard]] std::unique_ptr<ArchiveOutput> BorrowFileOutput(platform::WritableFile &file);

} // namespace vk
