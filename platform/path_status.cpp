/*
 * Front-end helpers over the default file system; the discarded Status is redundant, since
 * PathStatus carries the errno.
 */
#include "platform/path_status.h"

#include "platform/file_system.h"

namespace vk::platform {

PathStatus StatPath(const std::string &path)
{
    PathStatus status;
    (void)DefaultFileSystem().Stat(path, &status);
    return status;
}

bool IsExistingFolder(const std::string &path)
{
    // An empty path is rejected before any stat.
    return !path.empty() && StatPath(path).kind == PathKind::Folder;
}

} // namespace vk::platform
