#include "app/author_identifier.h"

#include <pwd.h>
#include <unistd.h>

#include "app/settings_file.h"

namespace vk {

namespace {

QString LoginName()
{
    // The account database first: the environment may be empty or say something else under sudo.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString CleanAuthorIdentifier(const QString &raw)
{
    QString cleaned;
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        // ASCII only: the identifier starts a file name that the viewer opens on other systems.
        const bool letterOrDigit =
                (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (letterOrDigit && cleaned.size() < kMaxAuthorIdentifierLength)
            cleaned.append(c);
    }
    return cleaned.isEmpty() ? QStringLiteral("author") : cleaned;
}

QString LoadAuthorIdentifier()
{
    const QString configured = ReadTextValue(SettingsFilePath(), QStringLiteral("Author"),
                                             QStringLiteral("Identifier"));
    return CleanAuthorIdentifier(configured.isEmpty() ? LoginName() : configured);
}

} // namespace vk
