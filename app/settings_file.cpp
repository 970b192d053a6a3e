#include "app/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vk {

namespace {

const QString kFoldersGroup = QStringLiteral("Folders");
const QString kSourceFolderKey = QStringLiteral("SourceFolder");
const QString kOutputFolderKey = QStringLiteral("OutputFolder");

QString CutToMaxLength(QString value)
{
    if (value.size() <= kMaxFolderLength)
        return value;
    int length = kMaxFolderLength;
    // Never leave half of a surrogate pair at the end.
    if (value.at(length - 1).isHighSurrogate())
        --length;
    value.truncate(length);
    return value;
}

} // namespace

QString SettingsFilePath()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("vkpackager");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(name + QStringLiteral(".ini"));
}

void LoadFolders(QString &sourceFolder, QString &outputFolder)
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kFoldersGroup);
    sourceFolder = CutToMaxLength(settings.value(kSourceFolderKey, QString()).toString());
    outputFolder = CutToMaxLength(settings.value(kOutputFolderKey, QString()).toString());
}

void SaveFolders(const QString &sourceFolder, const QString &outputFolder)
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kFoldersGroup);
    settings.setValue(kSourceFolderKey, sourceFolder);
    settings.setValue(kOutputFolderKey, outputFolder);
    settings.endGroup();
    settings.sync();
}

} // namespace vk
