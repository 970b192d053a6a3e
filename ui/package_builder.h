// What the Build command hands over, and the builder it hands it to. The dialog owns no knowledge
// of packages: it pulls six values, asks the builder whether they may be built, and builds.
#pragma once

#include <QDateTime>
#include <QString>

#include "ui/build_control.h"

namespace vk {

// The six values the dialog exchanges with its controls.
struct PackagerValues
{
    QString SourceFolder;
    QString OutputFolder;
    QString ViewerPassword;
    QString ArchiveName;
    int Expires = 0; // check state of "Expire content:", 0 or 1
    int Protection = 0; // 0 password protected, 1 token protected
};

struct BuildOutcome
{
    bool Succeeded = false;
    // The build stopped because a cancel was requested; nothing was written and an older package
    // is as it was. Never set together with Succeeded.
    bool Cancelled = false;
    // Why the build failed; on success, what the author should still know (a receipt that could not
    // be written), or empty.
    QString Reason;
};

class CPackageBuilder
{
public:
    virtual ~CPackageBuilder() = default;

    // The message of the first check the values fail, or an empty string when they may be built.
    // Touches no file. Called on the window's thread.
    [[nodiscard]] virtual QString Validate(const PackagerValues &values) const = 0;
    // Builds one package and returns when it is written, has failed, or has stopped for a cancel
    // requested through `control`. `expiry` is the picked moment when values.Expires is non-zero
    // and a null QDateTime otherwise. Runs on a thread of its own, never the window's: it touches
    // no widget, and reports its figures through `control` as it goes. One Build at a time.
    [[nodiscard]] virtual BuildOutcome Build(const PackagerValues &values, const QDateTime &expiry,
                                             CBuildControl &control) = 0;
};

} // namespace vk
