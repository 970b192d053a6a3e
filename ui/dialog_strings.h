// The texts the window shows, kept in one place so the dialog, its look and the tests agree on
// them. The refusals of a build request are the builder's own words, shared with vkpack.
#pragma once

#include <QString>

#include "packager/request_validation.h"

namespace vk::strings {

inline const QString kApplicationTitle = QStringLiteral("Velmora Kestrin Packager");
// The window title carries one space on each side of the name.
inline const QString kWindowTitle = u' ' + kApplicationTitle + u' ';
inline const QString kSelectSourceFolder =
        QStringLiteral("Select the folder that contains the web-site.");
inline const QString kEnterSourceFolder = QString::fromLatin1(kNoSourceFolderText);
inline const QString kEnterOutputFolder = QString::fromLatin1(kNoOutputFolderText);
inline const QString kSourceNotFolder = QString::fromLatin1(kBadSourceFolderText);
inline const QString kOutputNotFolder = QString::fromLatin1(kBadOutputFolderText);
inline const QString kEnterArchiveName = QString::fromLatin1(kNoArchiveNameText);
inline const QString kComplete = QStringLiteral("Complete!");

// A failure without a reason of its own, and the start of one whose reason is an exception's.
inline const QString kCouldNotBuild = QStringLiteral("The package could not be built.");
inline const QString kNotBuilt = QStringLiteral("The package was not built: ");

// While a build runs. %1 and %2 are counts of files, %3 and %4 sizes such as "84.2 MB".
inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kCounting = QStringLiteral("Looking through the source folder...");
inline const QString kProgressFigures = QStringLiteral("%1 of %2 files, %3 of %4");
inline const QString kSecondsLeft = QStringLiteral(", about %1 s left");
inline const QString kMinutesLeft = QStringLiteral(", about %1 min left");
inline const QString kCancelling = QStringLiteral("Cancelling...");
// Shown for a few seconds after a cancelled build.
inline const QString kCancelled = QStringLiteral("Cancelled: nothing was built.");

} // namespace vk::strings
