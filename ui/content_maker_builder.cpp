#include "ui/content_maker_builder.h"

#include <QFile>

#include "packager/build_request.h"
#include "packager/content_maker.h"
#include "packager/date_value.h"
#include "packager/request_validation.h"

namespace vk {

namespace {

// Paths and the archive name become file names: the file system's encoding. The password is
// stored in the index record as UTF-8.
std::string FileNameBytes(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

DateValue ExpiryDateValue(const QDateTime &expiry)
{
    const QDate date = expiry.date();
    const QTime time = expiry.time();
    return MakeDateValue(CivilDateTime{date.year(), date.month(), date.day(), time.hour(),
                                       time.minute(), time.second()});
}

} // namespace

QString CContentMakerBuilder::Validate(const PackagerValues &values) const
{
    const std::string source = FileNameBytes(values.SourceFolder);
    const std::string output = FileNameBytes(values.OutputFolder);
    const std::string name = FileNameBytes(values.ArchiveName);
    const std::string password = values.ViewerPassword.toStdString();
    const std::optional<std::string> problem =
            ValidateRequestFields(RequestFields{source, output, name, values.Protection, password});
    return problem ? QString::fromStdString(*problem) : QString();
}

BuildOutcome CContentMakerBuilder::Build(const PackagerValues &values, const QDateTime &expiry,
                                         CBuildControl &control)
{
    BuildRequest request;
    request.SourceFolder = FileNameBytes(values.SourceFolder);
    request.OutputFolder = FileNameBytes(values.OutputFolder);
    request.ViewerPassword = values.ViewerPassword.toStdString();
    request.Expires = values.Expires;
    if (values.Expires != 0)
        request.ExpiryDate = ExpiryDateValue(expiry);
    request.Protection = values.Protection;
    request.ArchiveName = FileNameBytes(values.ArchiveName);

    CContentMaker maker;
    maker.SetProgressCallback([&control](const BuildProgress &progress) {
        control.Report(BuildFigures{static_cast<std::int64_t>(progress.filesDone),
                                    static_cast<std::int64_t>(progress.filesTotal),
                                    static_cast<std::int64_t>(progress.bytesDone),
                                    static_cast<std::int64_t>(progress.bytesTotal)});
    });
    // A cancel requested before Make starts stops it at once, one requested later within the
    // maker's next check.
    control.SetCancelHandler([&maker] { maker.RequestCancel(); });
    const bool made = maker.Make(request);
    control.SetCancelHandler({});

    if (!made) {
        // The author asked for the stop: whatever else went wrong on the way, nothing was built.
        return {false, maker.CancelRequested(), QString::fromStdString(maker.FailureReason())};
    }
    // Already a whole sentence: the package stands, its receipt is missing, and why.
    return {true, false, QString::fromStdString(maker.ReceiptProblem())};
}

} // namespace vk
