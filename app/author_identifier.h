// The author identifier that token protection puts in front of every archive name, followed by "_".
// Taken from the settings file (section "Author", key "Identifier") when it holds one, else from
// the login name; only ASCII letters and digits are kept, at most kMaxAuthorIdentifierLength of
// them, and "author" stands in when nothing is left.
#pragma once

#include <QString>

namespace vk {

inline constexpr int kMaxAuthorIdentifierLength = 32;

// The raw text cleaned as above.
[[nodiscard]] QString CleanAuthorIdentifier(const QString &raw);

// Reads the settings file and the account each time it is called.
[[nodiscard]] QString LoadAuthorIdentifier();

} // namespace vk
