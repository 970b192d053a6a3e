// What vkpack prints, kept to the rules a script can rely on: one problem, one line, whatever bytes
// a name holds; and a failed write to standard output or standard error is a failure.
#pragma once

#include <string>
#include <string_view>

namespace vk::cli {

// `text` safe to end a line with: control characters and bytes that are not UTF-8 as "\xNN",
// backslashes kept as they are (a sentence may quote one; names in it are already escaped).
[[nodiscard]] std::string LineSafe(std::string_view text);

// "vkpack: <message>" on standard error, as one line.
void Complain(std::string_view message);

// Flushes standard output and standard error. Returns `status`, or 1 after a message when either
// could not be written in full (a full disk, a closed pipe), as GNU tools do.
[[nodiscard]] int FinishOutput(int status);

} // namespace vk::cli
