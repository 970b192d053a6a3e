// What a package can hold, checked while the source folder is walked so that a tree beyond it is
// refused at the first file past a limit instead of after reading all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zip/archive_writer.h"

namespace vk {

// The index record takes one of the entries the end record can count.
inline constexpr std::size_t kMaxPackageFiles = kMaxArchiveEntries - 1;

// Offsets are 32-bit fields and 0xFFFFFFFF would announce 64-bit records: the central directory
// must start at or below this offset.
inline constexpr std::uint64_t kMaxPackageOffset = 0xFFFFFFFEu;

// A package holds at most kMaxPackageFiles files and a folder never becomes an entry, so a tree
// whose files are reached through more than twice as many folders is not a site: it is a link to
// a system tree, or links that reach the same folders by ever more routes (24 levels of two links
// each are 2^24 routes). The bound keeps such a walk to a second or two.
inline constexpr std::size_t kMaxFoldersEntered = 2 * 65536;

// A walk that finds this many files it cannot pack stops there: enough to show what is wrong,
// without holding a sentence for every file of a foreign tree.
inline constexpr std::size_t kMaxWalkProblems = 1000;

// The fewest bytes the entry `entryName` of `size` bytes adds before the central directory, as
// the writer lays it out: local header, name, extra field, encryption header, data and
// descriptor. Stored entries keep their size; deflate cannot shrink data below 1 byte in 1032
// (one 1-bit length code and one 1-bit distance code per 258-byte match). A sum of these over
// kMaxPackageOffset means the package cannot be written, whatever the data holds.
[[nodiscard]] std::uint64_t LeastEntryBytes(std::string_view entryName,
                                            std::uint64_t size) noexcept;

} // namespace vk
