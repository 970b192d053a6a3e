/*
 * Runs the build command. It reads the password from its file when one is given, then checks the
 * request's fields with ValidateRequestFields, turning a refusal into a usage error that names the
 * option at fault, and parses any expiry. It then either walks the source folder without writing
 * (dry run) or hands a BuildRequest to CContentMaker, with exclusions, reuse, threads, interrupt
 * handling and a progress meter attached. Problems go to stderr through Complain, and the maker's
 * outcome picks the closing sentence.
 */
#include "cli/build_command.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "cli/console.h"
#include "cli/exclude_patterns.h"
#include "cli/expiry_argument.h"
#include "cli/interrupt_cancel.h"
#include "cli/password_file.h"
#include "cli/progress_meter.h"
#include "packager/content_maker.h"
#include "packager/request_validation.h"
#include "platform/path_status.h"
#include "text/printable_name.h"

namespace vk::cli {
namespace {

// Usage errors print the message and return exit status 2, the status for invalid input.
int UsageError(const std::string &message)
{
    Complain(message);
    return 2;
}

// The option a refusal of the request's fields is about, so that the window's sentence can say
// which option to mend.
const char *OptionAtFault(const std::string &problem, const Arguments &arguments,
                          const std::string &password)
{
    if (problem == kNoSourceFolderText || problem == kBadSourceFolderText)
        return "--source";
    if (problem == kNoOutputFolderText || problem == kBadOutputFolderText)
        return "--output";
    // The password check is rerun and its text compared with the refusal, so a matching problem is
    // blamed on whichever password option was used; under --token this case is skipped, and
    // anything left over falls to --name.
    if (!arguments.token && ViewerPasswordProblem(password) == problem)
        return arguments.passwordFile ? "--password-file" : "--password";
    return "--name";
}

std::string ArchivePathOf(const std::string &folder, const std::string &name)
{
    // Adds a slash only when the folder lacks one: folder "out" and name "a" give "out/a.vkpf",
    // and "out/" gives the same.
    return folder + (folder.ends_with('/') ? "" : "/") + name + ".vkpf";
}

// The checking walk alone: what the package would hold, and every problem; nothing is written.
int DryRun(const Arguments &arguments, const std::string &archivePath)
{
    WalkOptions options;
    // Only a regular file at the archive path is skipped; a missing path or another kind of entry
    // adds nothing to the skip list.
    const platform::PathStatus existing = platform::StatPath(archivePath);
    if (existing.kind == platform::PathKind::RegularFile)
        options.skip.push_back(existing.identity); // the build replaces it, never packs it
    options.exclude = MakeExclusion(arguments.excludes);
    const WalkSummary walk = VisitSourceFolder(
            arguments.source, options, [&](const SourceFile &file, const std::string &) {
                // The visitor always returns true, so the walk goes on to the end; with --verbose
                // each entry name goes to stderr in printable form.
                if (arguments.verbose)
                    std::fprintf(stderr, "%s\n", PrintableName(file.entryName).c_str());
                return true;
            });
    for (const std::string &problem : walk.problems)
        Complain(problem);
    // The summary goes to stdout and the problems to stderr; the count is added only when it is
    // nonzero, e.g. ", 1 problem" or ", 3 problems".
    std::printf("%s: %zu files, %llu bytes%s; dry run, nothing written\n",
                PrintableName(archivePath).c_str(), walk.fileCount,
                static_cast<unsigned long long>(walk.totalBytes),
                walk.problems.empty() ? ""
                                      : (", " + std::to_string(walk.problems.size())
                                         + (walk.problems.size() == 1 ? " problem" : " problems"))
                                                .c_str());
    // A dry run that finds problems exits 1, like a failed build, though nothing is written.
    return walk.problems.empty() ? 0 : 1;
}

} // namespace

int RunBuild(const Arguments &arguments)
{
    // Without --password the password is empty; --password-file then overwrites it, and the parser
    // lets only one of the two through.
    std::string password = arguments.password.value_or("");
    if (arguments.passwordFile) {
        std::string error;
        if (!ReadPasswordFile(*arguments.passwordFile, password, error))
            return UsageError("--password-file: " + error);
    }
    // The protection value is 1 with --token and 0 otherwise, and the same value goes into the
    // validated fields and into the request.
    const std::int32_t protection = arguments.token ? 1 : 0;
    const RequestFields fields{arguments.source, arguments.output, arguments.name, protection,
                               password};
    if (const auto problem = ValidateRequestFields(fields))
        return UsageError(std::string(OptionAtFault(*problem, arguments, password)) + ": "
                          + *problem);

    BuildRequest request;
    request.SourceFolder = arguments.source;
    request.OutputFolder = arguments.output;
    request.ViewerPassword = password;
    request.Protection = protection;
    request.ArchiveName = arguments.name;
    if (arguments.expires) {
        // The expiry is parsed against the current local time, since a date alone takes the
        // current time of day; a bad value is a usage error raised before any build starts.
        const auto moment = ParseExpiry(*arguments.expires, LocalNow());
        if (!moment)
            return UsageError("--expires: " + PrintableName(*arguments.expires)
                              + " is not a date and time of the form YYYY-MM-DD[THH:MM[:SS]]");
        request.Expires = 1;
        request.ExpiryDate = MakeDateValue(*moment);
    }

    const std::string archivePath = ArchivePathOf(arguments.output, arguments.name);
    if (arguments.dryRun)
        return DryRun(arguments, archivePath);

    CContentMaker maker;
    maker.SetExclusion(MakeExclusion(arguments.excludes));
    maker.SetReuse(!arguments.noReuse);
    maker.SetThreads(arguments.threads);
    const InterruptCancel interrupt(maker);
    // The progress line is drawn only when stderr is a terminal and --quiet was not given; verbose
    // is passed on either way.
    ProgressMeter meter(stderr, !arguments.quiet && ::isatty(STDERR_FILENO), arguments.verbose);
    maker.SetProgressCallback([&](const BuildProgress &p) { meter.Update(p); });
    const bool ok = maker.Make(request);
    // Finish runs on success and failure alike, before any complaint is printed, so the messages
    // follow the finished meter.
    meter.Finish();
    // The maker's own path is shown when it has one; otherwise the path built from --output and
    // --name is shown.
    const std::string shownPath =
            PrintableName(maker.ArchivePath().empty() ? archivePath : maker.ArchivePath());
    if (!ok) {
        for (const std::string &problem : maker.Problems())
            Complain(problem);
        // Three endings: the package was written but may not be durable, an older package remains
        // as it was, or there was none.
        if (maker.Outcome() == MakeOutcome::WrittenNotDurable) {
            Complain("the new package stands as " + shownPath + ", but may not be on disk yet");
            if (!maker.ReceiptProblem().empty())
                Complain(maker.ReceiptProblem());
        } else if (maker.OlderPackageExisted()) {
            Complain("no package written; " + shownPath + " is as it was");
        } else {
            Complain("no package written");
        }
        return 1;
    }
    // The package path is printed first, so a build whose receipt failed still shows it, yet exits
    // 1.
    std::printf("%s\n", shownPath.c_str());
    if (!maker.ReceiptProblem().empty()) {
        Complain(maker.ReceiptProblem());
        return 1;
    }
    // The receipt path is printed only when the maker reports one.
    if (!maker.ReceiptPath().empty())
        std::printf("%s\n", PrintableName(maker.ReceiptPath()).c_str());
    return 0;
}

} // namespace vk::cli
