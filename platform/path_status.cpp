#include "platform/path_status.h"

#include "platform/file_system.h"

namespace vk::platform {

bool IsExistingFolder(const std::string &path)
{
    PathStatus status;
    return !path.empty() && DefaultFileSystem().Stat(path, &status).ok()
            && status.kind == PathKind::Folder;
}

} // namespace vk::platform
