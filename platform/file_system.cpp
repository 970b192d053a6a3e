/*
 * Returns only the open's status; the opened file is released on return.
 */
#include "platform/file_system.h"

namespace vk::platform {

Status ProbeReadable(FileSystem &fileSystem, const std::string &path)
{
    std::unique_ptr<ReadableFile> file;
    return fileSystem.OpenSource(path, &file);
}

} // namespace vk::platform
