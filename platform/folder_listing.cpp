/*
 * Lists a folder with opendir and readdir, dropping the dot entries and keeping delivery order.
 */
#include "platform/folder_listing.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>

namespace vk::platform {

int ListFolder(const std::string &path, std::vector<std::string> &names)
{
    names.clear();
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return errno;
    int result = 0;
    for (;;) {
        // readdir returns null both at the end and on error; errno is cleared first so that only
        // an error leaves it nonzero.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            result = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return result;
}

} // namespace vk::platform
