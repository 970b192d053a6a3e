// What the Build command hands over, and the builder it hands it to. The dialog owns no knowledge
// of packages: it pulls six values, asks the builder whether they may be built, and builds.
#pragma once

#include <QDateTime>
#include <QString>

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
    // Why the build failed; on success, what the author should still know (a receipt that could not
    // be written), or empty.
    QString Reason;
};

class CPackageBuilder
{
public:
    virtual ~CPackageBuilder() = default;

    // The message of the first check the values fail, or an empty string when they may be built.
    // Touches no file.
    [[nodiscard]] virtual QString Validate(const PackagerValues &values) const = 0;
    // Builds one package. `expiry` is the picked moment when values.Expires is non-zero and a null
    // QDateTime otherwise. Runs to the end before it returns.
    [[nodiscard]] virtual BuildOutcome Build(const PackagerValues &values,
                                             const QDateTime &expiry) = 0;
};

} // namespace vk
