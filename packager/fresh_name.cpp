/*
 * Joins folder and file names, and creates a file under a random hidden name, retrying only while
 * the name is already taken.
 */
#include "packager/fresh_name.h"

#include <cerrno>
#include <cstdint>
#include <random>

namespace vk {
namespace {

constexpr int kMaxAttempts = 100;

std::string Hex(std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(8, '0');
    // Fills digits from the right, one nibble at a time, so 0x1a gives "0000001a".
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

} // namespace

std::string JoinPath(const std::string &folder, const std::string &name)
{
    // An empty folder yields "/name".
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

platform::Status
CreateUnderFreshName(const std::string &folder,
                     const std::function<platform::Status(const std::string &)> &create,
                     std::string *path)
{
    std::random_device random;
    for (int attempt = 1;; ++attempt) {
        *path = JoinPath(folder, ".vkpf-" + Hex(random()) + ".tmp");
        const platform::Status created = create(*path);
        if (created.ok())
            return created;
        // Any error other than EEXIST ends at once; on the hundredth EEXIST the last status is
        // returned with an empty path.
        if (created.error() != EEXIST || attempt == kMaxAttempts) {
            path->clear();
            return created;
        }
    }
}

} // namespace vk
