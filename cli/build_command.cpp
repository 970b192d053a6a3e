#include "cli/build_command.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "cli/expiry_argument.h"
#include "cli/interrupt_cancel.h"
#include "cli/progress_meter.h"
#include "packager/content_maker.h"
#include "packager/request_validation.h"
#include "platform/path_status.h"

namespace vk::cli {
namespace {

int UsageError(const std::string &message)
{
    std::fprintf(stderr, "vkpack: %s\n", message.c_str());
    return 2;
}

// The first line of `path`, without its line end: the password stays out of the process list.
bool ReadFirstLine(const std::string &path, std::string &line, std::string &error)
{
    std::FILE *file = std::fopen(path.c_str(), "rbe");
    if (!file) {
        error = "cannot read the password file " + path + ": " + platform::ErrorText(errno);
        return false;
    }
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        line += static_cast<char>(c);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = "cannot read the password file " + path;
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace

int RunBuild(const Arguments &arguments)
{
    std::string password = arguments.password.value_or("");
    if (arguments.passwordFile) {
        std::string error;
        if (!ReadFirstLine(*arguments.passwordFile, password, error))
            return UsageError(error);
    }
    const std::int32_t protection = arguments.token ? 1 : 0;
    const RequestFields fields{arguments.source, arguments.output, arguments.name, protection,
                               password};
    if (const auto problem = ValidateRequestFields(fields))
        return UsageError(*problem);

    BuildRequest request;
    request.SourceFolder = arguments.source;
    request.OutputFolder = arguments.output;
    request.ViewerPassword = password;
    request.Protection = protection;
    request.ArchiveName = arguments.name;
    if (arguments.expires) {
        const auto moment = ParseExpiry(*arguments.expires, LocalNow());
        if (!moment)
            return UsageError("--expires " + *arguments.expires
                              + " is not a date and time of the form YYYY-MM-DD[THH:MM[:SS]]");
        request.Expires = 1;
        request.ExpiryDate = MakeDateValue(*moment);
    }

    CContentMaker maker;
    const InterruptCancel interrupt(maker);
    ProgressMeter meter(stderr);
    if (!arguments.quiet && ::isatty(STDERR_FILENO))
        maker.SetProgressCallback([&](const BuildProgress &p) { meter.Update(p); });
    const bool ok = maker.Make(request);
    meter.Finish();
    if (!ok) {
        for (const std::string &problem : maker.Problems())
            std::fprintf(stderr, "vkpack: %s\n", problem.c_str());
        std::fprintf(stderr, "vkpack: no package written; %s is as it was\n",
                     maker.ArchivePath().empty() ? "the output folder"
                                                 : maker.ArchivePath().c_str());
        return 1;
    }
    std::printf("%s\n", maker.ArchivePath().c_str());
    if (!maker.ReceiptProblem().empty()) {
        std::fprintf(stderr, "vkpack: %s\n", maker.ReceiptProblem().c_str());
        return 1;
    }
    if (!maker.ReceiptPath().empty())
        std::printf("%s\n", maker.ReceiptPath().c_str());
    return 0;
}

} // namespace vk::cli
