#include "app/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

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

// The text after "key=" in section [group] of an INI file, as it stands, without the blanks around
// it; empty when the file, the section or the key is missing.
QString RawIniValue(const QString &path, const QString &group, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString wantedSection = u'[' + group + u']';
    bool inSection = false;
    QString value;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inSection = line == wantedSection;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The last of repeated keys wins, as it does for QSettings.
        if (inSection && equals > 0 && line.left(equals).trimmed() == key)
            value = line.mid(equals + 1).trimmed();
    }
    return value;
}

} // namespace

QString ReadTextValue(const QString &path, const QString &group, const QString &key)
{
    QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(group + u'/' + key, QString());
    // QSettings never writes a comma outside quotes, but a value edited by hand may hold one, and
    // QSettings then reads a list of the pieces, which as a string is empty. Such a value is
    // taken from the file whole, as it was typed.
    if (value.metaType().id() == QMetaType::QStringList)
        return RawIniValue(path, group, key);
    return value.toString();
}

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
    const QString path = SettingsFilePath();
    sourceFolder = CutToMaxLength(ReadTextValue(path, kFoldersGroup, kSourceFolderKey));
    outputFolder = CutToMaxLength(ReadTextValue(path, kFoldersGroup, kOutputFolderKey));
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
