// What the Build command hands to the package builder.
#pragma once

#include <cstdint>
#include <string>

#include "packager/date_value.h"

namespace vk {

struct BuildRequest
{
    std::string SourceFolder;
    std::string OutputFolder;
    std::string ViewerPassword; // used only when Protection is 0
    std::int32_t Expires = 0; // non-zero: ExpiryDate is stored
    DateValue ExpiryDate;
    std::int32_t Protection = 0; // 0 password protected, 1 token protected
    std::string ArchiveName; // without folder and extension
};

} // namespace vk
