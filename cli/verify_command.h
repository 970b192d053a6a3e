// vkpack verify: does a package hold exactly the folder it was built from?
#pragma once

#include <string>
#include <vector>

namespace vk::cli {

// Compares `package` with the files below `source` (less what `excludes` leaves out, as the
// build did): every file must be in the package with identical content, the package must hold
// nothing more than the files and its index record, the index record must decode, and a token
// package's receipt must hold the package's size. Each difference is one line on stdout
// ("differs: images/logo.png"), names escaped. Returns 0 when all agree, 1 otherwise, 2 when the
// source folder is not usable.
[[nodiscard]] int RunVerify(const std::string &package, const std::string &source,
                            const std::vector<std::string> &excludes);

} // namespace vk::cli
