// --password-file: the viewer password from the first line of a file, or of standard input.
#pragma once

#include <string>

namespace vk::cli {

// Reads the first line of `path` ("-": standard input) without its line end ("\n" or "\r\n"),
// reading no more than the longest password a package holds and its line end need, so that
// /dev/zero or an endless pipe ends at once. False, with `error` (a sentence to follow the
// option's name), when the file cannot be read or its first line is longer than 112 bytes.
[[nodiscard]] bool ReadPasswordFile(const std::string &path, std::string &password,
                                    std::string &error);

} // namespace vk::cli
