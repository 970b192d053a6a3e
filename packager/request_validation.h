// The checks a Build Request's fields pass before a build starts, shared by the window and vkpack
// so that both refuse the same input, in the same order, with the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vk {

inline constexpr const char *kNoSourceFolderText = "Enter the location of the website files.";
inline constexpr const char *kNoOutputFolderText = "Enter the location of the output folder.";
inline constexpr const char *kBadSourceFolderText = "Source folder path is not valid folder path";
inline constexpr const char *kBadOutputFolderText = "Output folder path is not valid folder path";
inline constexpr const char *kNoArchiveNameText = "Enter the name of the archive file.";

struct RequestFields
{
    std::string_view sourceFolder;
    std::string_view outputFolder;
    std::string_view archiveName;
    std::int32_t protection = 0; // 0 password, 1 token
    std::string_view viewerPassword; // looked at only for password protection
};

// The message of the first check that fails, or nullopt when all pass. In order: source folder
// empty, output folder empty, source folder not an existing folder, output folder likewise,
// archive name empty, archive name unusable as a file name, viewer password over 112 bytes.
// Nothing is trimmed: a text of spaces is not empty, and a password may be empty.
[[nodiscard]] std::optional<std::string> ValidateRequestFields(const RequestFields &fields);

// The two checks that the builder repeats itself before writing anything.
[[nodiscard]] std::optional<std::string> ViewerPasswordProblem(std::string_view password);

} // namespace vk
