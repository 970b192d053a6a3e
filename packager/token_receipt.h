// The receipt written beside a token-protected package: the package's size as decimal digits,
// nothing else (no sign below 2 GiB, no line end), read by the other side of the token system.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace vk {

// The receipt's text for a package of `packageSize` bytes: the low 32 bits of the size as a
// signed 32-bit decimal, the form the token system has always read. A package of 2 GiB or more
// therefore gets a negative number: 2147483648 gives "-2147483648".
[[nodiscard]] std::string ReceiptText(std::uint64_t packageSize);

// Writes `text` as `receiptPath` the way the package is written: a file of a fresh temporary
// name in `folder` (the receipt's own folder), synced, renamed over `receiptPath`, then the
// folder synced. On failure before the rename the temporary file is removed and an older receipt
// stands as it was; `*renamed` tells whether the new receipt took its place (only the folder
// sync failed, so it may not survive a crash).
[[nodiscard]] platform::Status WriteReceiptFile(platform::FileSystem &files,
                                                const std::string &folder,
                                                const std::string &receiptPath,
                                                const std::string &text, bool *renamed);

} // namespace vk
