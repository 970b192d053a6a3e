/*
 * Checks Build Request fields in a fixed order and returns the message of the first check that
 * fails. The password message is built from the actual length and the allowed length.
 */
#include "packager/request_validation.h"

#include "packager/archive_name.h"
#include "packager/content_index.h"
#include "platform/path_status.h"

namespace vk {

std::optional<std::string> ViewerPasswordProblem(std::string_view password)
{
    // A password of exactly the limit passes.
    if (password.size() <= kMaxViewerPasswordBytes)
        return std::nullopt;
    return "The viewer password is " + std::to_string(password.size())
            + " bytes long; a package holds at most " + std::to_string(kMaxViewerPasswordBytes)
            + ".";
}

std::optional<std::string> ValidateRequestFields(const RequestFields &fields)
{
    if (fields.sourceFolder.empty())
        return kNoSourceFolderText;
    if (fields.outputFolder.empty())
        return kNoOutputFolderText;
    if (!platform::IsExistingFolder(std::string(fields.sourceFolder)))
        return kBadSourceFolderText;
    if (!platform::IsExistingFolder(std::string(fields.outputFolder)))
        return kBadOutputFolderText;
    if (fields.archiveName.empty())
        return kNoArchiveNameText;
    if (auto problem = ArchiveNameProblem(fields.archiveName))
        return problem;
    // Any protection other than 0 skips the password check, so a token request with a long
    // password still passes.
    if (fields.protection == 0)
        return ViewerPasswordProblem(fields.viewerPassword);
    return std::nullopt;
}

} // namespace vk
