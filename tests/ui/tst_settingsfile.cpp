// The settings file: where it lives, what LoadFolders and SaveFolders read and write, and the
// author identifier taken from it or from the account.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <pwd.h>
#include <unistd.h>

#include "app/author_identifier.h"
#include "app/settings_file.h"

using namespace vk;

// Tests the settings-file functions against a fresh config folder per test. init creates a new
// temporary directory and points XDG_CONFIG_HOME at it, and cleanup deletes it, so no test sees
// another's file. The file takes the test binary's name, hence tst_settingsfile.ini in the
// expected paths. Folder tests write with SaveFolders or by hand, read back with LoadFolders and
// inspect the raw INI through QSettings. The author tests cover CleanAuthorIdentifier's filtering
// and both sources LoadAuthorIdentifier reads from.
class tst_SettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileIsNamedAfterTheExecutableInTheConfigFolder();
    void fallsBackToDotConfigInHome();
    void missingFileGivesEmptyFolders();
    void foldersRoundTrip_data();
    void foldersRoundTrip();
    void handEditedValuesAreReadWhole_data();
    void handEditedValuesAreReadWhole();
    void longValuesAreCutWhenRead_data();
    void longValuesAreCutWhenRead();
    void theLastWriterWins();
    void aMissingConfigFolderIsCreated();
    void authorIdentifierIsCleaned_data();
    void authorIdentifierIsCleaned();
    void authorIdentifierComesFromTheSettingsFile();
    void authorIdentifierDefaultsToTheLoginName();

private:
    // Held by pointer so that each test gets a new, empty directory; a plain member would be one
    // directory shared by the whole run.
    std::unique_ptr<QTemporaryDir> m_Config;
};

void tst_SettingsFile::init()
{
    m_Config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_Config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Config->path()));
}

void tst_SettingsFile::cleanup()
{
    m_Config.reset();
}

void tst_SettingsFile::fileIsNamedAfterTheExecutableInTheConfigFolder()
{
    // The file sits directly in XDG_CONFIG_HOME, not in a subfolder, named after the executable
    // with an .ini suffix.
    QCOMPARE(SettingsFilePath(), m_Config->filePath(QStringLiteral("tst_settingsfile.ini")));
}

void tst_SettingsFile::fallsBackToDotConfigInHome()
{
    // HOME is saved and restored straight after the call, so later tests keep the real home.
    // XDG_CONFIG_HOME is left unset here because init sets it again before the next test.
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir fakeHome;
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(fakeHome.path()));
    const QString path = SettingsFilePath();
    qputenv("HOME", home);
    QCOMPARE(path, fakeHome.filePath(QStringLiteral(".config/tst_settingsfile.ini")));
}

void tst_SettingsFile::missingFileGivesEmptyFolders()
{
    // Both outputs start non-empty, proving LoadFolders clears them when there is no file instead
    // of leaving them untouched.
    QString source = QStringLiteral("stale");
    QString output = QStringLiteral("stale");
    LoadFolders(source, output);
    QCOMPARE(source, QString());
    QCOMPARE(output, QString());
    QVERIFY(!QFile::exists(SettingsFilePath())); // reading creates nothing
}

void tst_SettingsFile::foldersRoundTrip_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");

    QTest::newRow("plain") << "/home/author/site"
                           << "/home/author/out";
    QTest::newRow("empty") << ""
                           << "";
    // Characters that INI syntax treats specially, plus a leading @, which QSettings INI files use
    // to mark typed values, must come back unchanged.
    QTest::newRow("INI punctuation") << "/a,b;c=d [e] \"f\" #g"
                                     << "@start with at";
    // Leading and trailing blanks, which INI readers commonly trim, must be kept.
    QTest::newRow("spaces kept") << "  leading and trailing  "
                                 << " ";
    QTest::newRow("non-ASCII and backslashes") << "/srv/ünïcödé/站点"
                                               << "C:\\Users\\author\\out";
}

void tst_SettingsFile::foldersRoundTrip()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    SaveFolders(source, output);
    QString readSource, readOutput;
    LoadFolders(readSource, readOutput);
    QCOMPARE(readSource, source);
    QCOMPARE(readOutput, output);

    // Reads the file directly to pin its layout: one Folders group holding exactly the two keys,
    // listed here in alphabetical order.
    QSettings raw(SettingsFilePath(), QSettings::IniFormat);
    QCOMPARE(raw.childGroups(), QStringList{QStringLiteral("Folders")});
    raw.beginGroup(QStringLiteral("Folders"));
    QCOMPARE(raw.childKeys(),
             QStringList({QStringLiteral("OutputFolder"), QStringLiteral("SourceFolder")}));
}

void tst_SettingsFile::handEditedValuesAreReadWhole_data()
{
    QTest::addColumn<QByteArray>("line"); // the SourceFolder line as typed in an editor
    QTest::addColumn<QString>("expected");

    QTest::newRow("a comma") << QByteArray("SourceFolder=/home/me/a,b") << "/home/me/a,b";
    // Blanks around the = and at the end are trimmed, while the comma and the blank inside the
    // value stay.
    QTest::newRow("a comma and a blank")
            << QByteArray("SourceFolder = /srv/site, old copy ") << "/srv/site, old copy";
    QTest::newRow("a trailing comma") << QByteArray("SourceFolder=/srv/site,") << "/srv/site,";
    // The surrounding quotes are removed, as for a value QSettings wrote itself because it
    // contains a comma.
    QTest::newRow("quoted, as QSettings writes it")
            << QByteArray(R"(SourceFolder="/srv/a,b")") << "/srv/a,b";
    QTest::newRow("no comma") << QByteArray("SourceFolder=/srv/plain") << "/srv/plain";
}

void tst_SettingsFile::handEditedValuesAreReadWhole()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QFile file(SettingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same key in another section must not be taken for it.
    file.write("[Other]\nSourceFolder=/wrong,one\n[Folders]\n" + line
               + "\nOutputFolder=/out,put\n[Author]\nIdentifier=ab,cd\n");
    file.close();

    QString source, output;
    LoadFolders(source, output);
    QCOMPARE(source, expected);
    QCOMPARE(output, QStringLiteral("/out,put"));
    // The author identifier is read from the same file and cleaned, so the comma goes: ab,cd gives
    // abcd.
    QCOMPARE(LoadAuthorIdentifier(), QStringLiteral("abcd"));
}

void tst_SettingsFile::longValuesAreCutWhenRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // Lengths count UTF-16 code units, as QString(n, ch) does.
    const QString limit(kMaxFolderLength, QLatin1Char('a'));
    QTest::newRow("at the limit") << limit << limit;
    QTest::newRow("one over") << limit + QLatin1Char('b') << limit;
    QTest::newRow("far over") << QString(3 * kMaxFolderLength, QLatin1Char('c'))
                              << QString(kMaxFolderLength, QLatin1Char('c'));
    // A character outside the basic plane straddling the limit is dropped whole.
    const QString straddling =
            QString(kMaxFolderLength - 1, QLatin1Char('d')) + QStringLiteral("😀");
    QTest::newRow("surrogate pair at the limit")
            << straddling << QString(kMaxFolderLength - 1, QLatin1Char('d'));
}

void tst_SettingsFile::longValuesAreCutWhenRead()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // The same string is saved as both folders, so one row checks the cut on each key.
    SaveFolders(stored, stored);
    QString source, output;
    LoadFolders(source, output);
    QCOMPARE(source, expected);
    QCOMPARE(output, expected);
}

void tst_SettingsFile::theLastWriterWins()
{
    SaveFolders(QStringLiteral("/first/src"), QStringLiteral("/first/out"));
    // The later save, with an empty output, must replace /first/out rather than keep it.
    SaveFolders(QStringLiteral("/second/src"), QString());
    QString source, output;
    LoadFolders(source, output);
    QCOMPARE(source, QStringLiteral("/second/src"));
    QCOMPARE(output, QString());
}

void tst_SettingsFile::aMissingConfigFolderIsCreated()
{
    const QString nested = m_Config->filePath(QStringLiteral("not/yet/there"));
    // Points the config folder three levels below the temporary directory, none of them existing
    // yet; SaveFolders must create the whole chain.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(nested));
    SaveFolders(QStringLiteral("/src"), QStringLiteral("/out"));
    QVERIFY(QFile::exists(nested + QStringLiteral("/tst_settingsfile.ini")));
    QString source, output;
    LoadFolders(source, output);
    QCOMPARE(source, QStringLiteral("/src"));
}

void tst_SettingsFile::authorIdentifierIsCleaned_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letters and digits") << "kestrel42"
                                        << "kestrel42";
    QTest::newRow("punctuation dropped") << "j.doe-smith_2"
                                         << "jdoesmith2";
    QTest::newRow("non-ASCII dropped") << "zoë"
                                       << "zo";
    // When cleaning leaves nothing, the identifier falls back to the literal author.
    QTest::newRow("nothing usable") << "._-"
                                    << "author";
    QTest::newRow("empty") << ""
                           << "author";
    // Forty letters are cut to kMaxAuthorIdentifierLength.
    QTest::newRow("cut to the limit") << QString(40, QLatin1Char('x'))
                                      << QString(kMaxAuthorIdentifierLength, QLatin1Char('x'));
}

void tst_SettingsFile::authorIdentifierIsCleaned()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(CleanAuthorIdentifier(raw), expected);
}

void tst_SettingsFile::authorIdentifierComesFromTheSettingsFile()
{
    {
        // Scoped so that the QSettings destructor writes the file before LoadAuthorIdentifier
        // reads it.
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Author/Identifier"), QStringLiteral("vel mora!7"));
    }
    // The blank and the ! are dropped by cleaning: vel mora!7 gives velmora7.
    QCOMPARE(LoadAuthorIdentifier(), QStringLiteral("velmora7"));
}

void tst_SettingsFile::authorIdentifierDefaultsToTheLoginName()
{
    // The fresh file has no identifier, so this takes the account path; the result must already be
    // clean, since cleaning it again changes nothing.
    const QString identifier = LoadAuthorIdentifier();
    QVERIFY(!identifier.isEmpty());
    QCOMPARE(CleanAuthorIdentifier(identifier), identifier);
    // getpwuid can return null when the user has no account entry, and then only the two checks
    // above apply.
    if (const passwd *account = getpwuid(getuid()))
        QCOMPARE(identifier, CleanAuthorIdentifier(QString::fromLocal8Bit(account->pw_name)));
}

QTEST_MAIN(tst_SettingsFile)
#include "tst_settingsfile.moc"
