// The texts the window shows, kept in one place so the dialog, its look and the tests agree on
// them.
#pragma once

#include <QString>

namespace vk::strings {

inline const QString kApplicationTitle = QStringLiteral("Velmora Kestrin Packager");
// The window title carries one space on each side of the name.
inline const QString kWindowTitle = QStringLiteral(" Velmora Kestrin Packager ");
inline const QString kSelectSourceFolder =
        QStringLiteral("Select the folder that contains the web-site.");
inline const QString kEnterSourceFolder =
        QStringLiteral("Enter the location of the website files.");
inline const QString kComplete = QStringLiteral("Complete!");
inline const QString kEnterArchiveName = QStringLiteral("Enter the name of the archive file.");
inline const QString kEnterOutputFolder =
        QStringLiteral("Enter the location of the output folder.");
inline const QString kSourceNotFolder =
        QStringLiteral("Source folder path is not valid folder path");
inline const QString kOutputNotFolder =
        QStringLiteral("Output folder path is not valid folder path");

} // namespace vk::strings
