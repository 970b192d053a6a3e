// The dialog with the real package builder: validation order and texts, builds that vkpack inspect
// accepts, rebuilding, and failures shown with their reason.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>

#include "packager/archive_name.h"
#include "packager/request_validation.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/content_maker_builder.h"
#include "ui/dialog_strings.h"
#include "ui/packager_dlg.h"

using namespace vk;

// Uses the real CContentMakerBuilder and the vkpack tool to check what the dialog writes, with
// prompts and settings kept in memory.
class tst_DialogBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validationStopsAtTheFirstFailingCheck_data();
    void validationStopsAtTheFirstFailingCheck();
    void hiddenAndReadOnlyFoldersAreAccepted_data();
    void hiddenAndReadOnlyFoldersAreAccepted();
    void tokenPrefixPassesTheNameCheck();
    void buildWritesAPackageThatInspectAccepts();
    void expiryIsStoredWithTheOpeningTimeOfDay();
    void missingReceiptIsReportedAfterComplete();
    void failedBuildShowsItsReason_data();
    void failedBuildShowsItsReason();
    void builderReportsEveryFileAndHonoursACancel();

private:
    // Every path a test uses lives under a fresh temporary root made for that test.
    QString Path(const QString &relative) const { return m_Root->filePath(relative); }
    void Fill(const QString &source, const QString &output, const QString &name,
              const QString &password = QString());
    void PressBuild();
    // Runs vkpack inspect; returns its standard output, or fails the test.
    QString Inspect(const QString &package);

    // Kept for the whole run. initTestCase points XDG_CONFIG_HOME at it, so configuration found
    // through that variable comes from an empty temporary folder, not the user's.
    QTemporaryDir m_Config;
    // Held by pointer so each test gets a new tree in init and cleanup can delete it after
    // restoring permissions.
    std::unique_ptr<QTemporaryDir> m_Root;
    testing::ScriptedPrompts m_Prompts;
    testing::MemorySettings m_Settings;
    // Declared before m_Dialog, so the builder outlives the dialog that holds a reference to it.
    CContentMakerBuilder m_Builder;
    std::unique_ptr<CPackagerDlg> m_Dialog;
};

void tst_DialogBuild::initTestCase()
{
    QVERIFY(m_Config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Config.path()));
}

void tst_DialogBuild::init()
{
    m_Root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_Root->isValid());
    // The fixture: src holds two files, one of them in images; out starts empty; and file.txt is a
    // plain file for the "is a file" rows.
    QVERIFY(QDir(m_Root->path()).mkpath(QStringLiteral("src/images")));
    QVERIFY(QDir(m_Root->path()).mkpath(QStringLiteral("out")));
    for (const auto &[name, text] : {std::pair{"src/index.html", "<html><body>hello</body></html>"},
                                     std::pair{"src/images/logo.txt", "not really a picture"},
                                     std::pair{"file.txt", "a file, not a folder"}}) {
        // Each file is closed when the loop body ends and its QFile goes out of scope.
        QFile file(Path(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Only prompts are renewed. m_Builder and m_Settings keep state across tests.
    m_Prompts = testing::ScriptedPrompts();
    m_Dialog = std::make_unique<CPackagerDlg>(m_Prompts, m_Builder, m_Settings);
}

void tst_DialogBuild::cleanup()
{
    // The dialog goes first, so no build can be touching the folders while they are deleted.
    m_Dialog.reset();
    // Read-only folders made by a test must not stop the clean-up.
    for (const char *folder : {".hidden", "read-only"})
        QFile::setPermissions(Path(QString::fromLatin1(folder)),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_Root.reset();
}

void tst_DialogBuild::Fill(const QString &source, const QString &output, const QString &name,
                           const QString &password)
{
    m_Dialog->findChild<QLineEdit *>(QStringLiteral("sourceFolder"))->setText(source);
    m_Dialog->findChild<QLineEdit *>(QStringLiteral("outputFolder"))->setText(output);
    m_Dialog->findChild<QLineEdit *>(QStringLiteral("archiveName"))->setText(name);
    // With no password argument, the field is cleared rather than left with earlier text.
    m_Dialog->findChild<QLineEdit *>(QStringLiteral("viewerPassword"))->setText(password);
}

void tst_DialogBuild::PressBuild()
{
    QTest::mouseClick(m_Dialog->findChild<QPushButton *>(QStringLiteral("buildButton")),
                      Qt::LeftButton);
    // Validation failures also end with IsBuilding false, so this wait serves both outcomes. The
    // 60 s limit covers a real build.
    QTRY_VERIFY_WITH_TIMEOUT(!m_Dialog->IsBuilding(), 60000);
}

QString tst_DialogBuild::Inspect(const QString &package)
{
    QProcess inspect;
    // VK_VKPACK_PATH is a compile-time string naming the tool.
    inspect.start(QStringLiteral(VK_VKPACK_PATH), {QStringLiteral("inspect"), package});
    // Also false when the process could not start. Either way a message is returned instead of
    // output, and callers' contains checks then fail and print it.
    if (!inspect.waitForFinished(60000))
        return QStringLiteral("vkpack inspect did not finish");
    const QString out = QString::fromUtf8(inspect.readAllStandardOutput());
    if (inspect.exitStatus() != QProcess::NormalExit || inspect.exitCode() != 0)
        return QStringLiteral("vkpack inspect failed: ")
                + QString::fromUtf8(inspect.readAllStandardError());
    return out;
}

void tst_DialogBuild::validationStopsAtTheFirstFailingCheck_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    // 113 ASCII characters are 113 bytes, one over the 112-byte limit. The name rows carry it too,
    // to show that the name check comes before the password check.
    const QString longPassword(113, QLatin1Char('p'));
    // Each row makes only the checks before its own pass, so the message shown is the first
    // failing check's. "source is a file" has a name, yet the source check wins.
    QTest::newRow("everything empty") << ""
                                      << ""
                                      << ""
                                      << "" << strings::kEnterSourceFolder;
    QTest::newRow("output empty") << "src"
                                  << ""
                                  << ""
                                  << "" << strings::kEnterOutputFolder;
    QTest::newRow("source missing") << "nowhere"
                                    << "out"
                                    << ""
                                    << "" << strings::kSourceNotFolder;
    QTest::newRow("source is a file") << "file.txt"
                                      << "out"
                                      << "name"
                                      << "" << strings::kSourceNotFolder;
    // Three spaces are not treated as empty: they fail as a folder that does not exist.
    QTest::newRow("spaces are not trimmed") << "   "
                                            << "out"
                                            << ""
                                            << "" << strings::kSourceNotFolder;
    QTest::newRow("output missing") << "src"
                                    << "nowhere"
                                    << ""
                                    << "" << strings::kOutputNotFolder;
    QTest::newRow("output is a file") << "src"
                                      << "file.txt"
                                      << ""
                                      << "" << strings::kOutputNotFolder;
    QTest::newRow("name empty") << "src"
                                << "out"
                                << "" << longPassword << strings::kEnterArchiveName;
    // The expected text comes from the validator itself, so the dialog must show it word for word.
    // Dereferencing assumes the validator reports a problem for this input.
    QTest::newRow("impossible name")
            << "src"
            << "out"
            << "a?b" << longPassword << QString::fromStdString(*ArchiveNameProblem("a?b"));
    QTest::newRow("password over 112 bytes")
            << "src"
            << "out"
            << "site" << longPassword
            << QString::fromStdString(*ViewerPasswordProblem(longPassword.toStdString()));
}

void tst_DialogBuild::validationStopsAtTheFirstFailingCheck()
{
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // Relative names become paths under the root; empty and all-blank text is passed unchanged, so
    // "   " is not joined into a real path.
    const auto inRoot = [this](const QString &relative) {
        return relative.isEmpty() || relative.trimmed().isEmpty() ? relative : Path(relative);
    };
    Fill(inRoot(source), inRoot(output), name, password);
    PressBuild();

    QCOMPARE(m_Prompts.messages.size(), 1);
    QVERIFY(m_Prompts.messages.first().warning);
    QCOMPARE(m_Prompts.messages.first().text, message);
    // Guards against a row whose expected message is empty, which would make the comparison above
    // prove little.
    QVERIFY(!message.isEmpty());
    // Hidden and system entries are counted too, so any file the checks made in out would be
    // caught.
    QVERIFY2(
            QDir(Path(QStringLiteral("out")))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            "validation touched the output folder");
}

void tst_DialogBuild::hiddenAndReadOnlyFoldersAreAccepted_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("hidden") << ".hidden";
    QTest::newRow("read-only") << "read-only";
}

void tst_DialogBuild::hiddenAndReadOnlyFoldersAreAccepted()
{
    QFETCH(QString, folder);
    const QString source = Path(folder);
    QVERIFY(QDir(m_Root->path()).mkdir(folder));
    // page.html is written before the chmod below, since afterwards the folder cannot be written.
    QFile page(source + QStringLiteral("/page.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // Read-only and, for the hidden one, hidden by its name: both are folders all the same.
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0555) == 0);
    Fill(source, Path(QStringLiteral("out")), QStringLiteral("site"));
    PressBuild();
    QCOMPARE(m_Prompts.messages.size(), 1);
    QCOMPARE(m_Prompts.messages.first().text, strings::kComplete);
    QVERIFY(!m_Prompts.messages.first().warning);
}

void tst_DialogBuild::tokenPrefixPassesTheNameCheck()
{
    // The empty name and the password "ignored" must not block a token-protected build.
    Fill(Path(QStringLiteral("src")), Path(QStringLiteral("out")), QString(),
         QStringLiteral("ignored"));
    QTest::mouseClick(m_Dialog->findChild<QRadioButton *>(QStringLiteral("tokenProtected")),
                      Qt::LeftButton);
    PressBuild();
    QCOMPARE(m_Prompts.messages.size(), 1);
    QCOMPARE(m_Prompts.messages.first().text, strings::kComplete);

    // A token build names its files after the dialog's author identifier plus an underscore, with
    // the package as .vkpf and the receipt as .txt.
    const QString base =
            Path(QStringLiteral("out/")) + m_Dialog->AuthorIdentifier() + QLatin1Char('_');
    const QString report = Inspect(base + QStringLiteral(".vkpf"));
    QVERIFY2(report.contains(QStringLiteral("protection: token")), qPrintable(report));
    QFile receipt(base + QStringLiteral(".txt"));
    QVERIFY(receipt.open(QIODevice::ReadOnly));
    // The receipt holds the package size as decimal text: a package of 1234 bytes gives "1234".
    QCOMPARE(receipt.readAll(),
             QByteArray::number(QFileInfo(base + QStringLiteral(".vkpf")).size()));
}

void tst_DialogBuild::buildWritesAPackageThatInspectAccepts()
{
    Fill(Path(QStringLiteral("src")), Path(QStringLiteral("out")), QStringLiteral("site"),
         QStringLiteral("example"));
    PressBuild();
    QCOMPARE(m_Prompts.messages.size(), 1);
    QVERIFY(!m_Prompts.messages.first().warning);
    QCOMPARE(m_Prompts.messages.first().text, strings::kComplete);
    const QString package = Path(QStringLiteral("out/site.vkpf"));
    QString report = Inspect(package);
    QVERIFY2(report.contains(QStringLiteral("all 3 entries decrypt")), qPrintable(report));
    // "example" is 7 bytes.
    QVERIFY2(report.contains(QStringLiteral("viewer password set, 7 bytes")), qPrintable(report));
    QVERIFY(!report.contains(QStringLiteral("added.html")));

    // Build again with nothing typed: the package is replaced and holds the new file.
    QFile added(Path(QStringLiteral("src/added.html")));
    QVERIFY(added.open(QIODevice::WriteOnly));
    added.write("<p>later</p>");
    added.close();
    PressBuild();
    QCOMPARE(m_Prompts.messages.size(), 2);
    QCOMPARE(m_Prompts.messages.last().text, strings::kComplete);
    report = Inspect(package);
    QVERIFY2(report.contains(QStringLiteral("all 4 entries decrypt")), qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("added.html")));
    // A password build writes no receipt beside the package.
    QVERIFY(!QFile::exists(Path(QStringLiteral("out/site.txt"))));
}

void tst_DialogBuild::expiryIsStoredWithTheOpeningTimeOfDay()
{
    Fill(Path(QStringLiteral("src")), Path(QStringLiteral("out")), QStringLiteral("dated"));
    QTest::mouseClick(m_Dialog->findChild<QCheckBox *>(QStringLiteral("expires")), Qt::LeftButton);
    m_Dialog->findChild<QDateTimeEdit *>(QStringLiteral("expiryDate"))->setDate(QDate(2027, 1, 31));
    PressBuild();
    QCOMPARE(m_Prompts.messages.size(), 1);
    QCOMPARE(m_Prompts.messages.first().text, strings::kComplete);

    // The expected date is followed by the time of day at which the dialog was opened, formatted
    // as HH:mm:ss.
    const QString expected = QStringLiteral("2027-01-31 ")
            + m_Dialog->OpenedAt().time().toString(QStringLiteral("HH:mm:ss"))
            + QStringLiteral(" local time (status 0");
    const QString report = Inspect(Path(QStringLiteral("out/dated.vkpf")));
    QVERIFY2(report.contains(expected), qPrintable(report));
}

void tst_DialogBuild::missingReceiptIsReportedAfterComplete()
{
    Fill(Path(QStringLiteral("src")), Path(QStringLiteral("out")), QString());
    QTest::mouseClick(m_Dialog->findChild<QRadioButton *>(QStringLiteral("tokenProtected")),
                      Qt::LeftButton);
    // A folder where the receipt goes: the package is built, its receipt cannot be.
    const QString base =
            Path(QStringLiteral("out/")) + m_Dialog->AuthorIdentifier() + QLatin1Char('_');
    // The keep subfolder makes the receipt path a non-empty folder, so no file can be written
    // there, while the package itself can still be built.
    QVERIFY(QDir().mkpath(base + QStringLiteral(".txt/keep")));
    PressBuild();

    QCOMPARE(m_Prompts.messages.size(), 1);
    const testing::ShownMessage &shown = m_Prompts.messages.first();
    qInfo("shown: %s", qPrintable(shown.text));
    QVERIFY(shown.warning);
    // The completion text comes first, then a blank line, then the receipt problem, all shown as a
    // warning.
    QVERIFY(shown.text.startsWith(strings::kComplete + QStringLiteral("\n\n")));
    QVERIFY(shown.text.contains(QStringLiteral("receipt")));
    QVERIFY(Inspect(base + QStringLiteral(".vkpf")).contains(QStringLiteral("protection: token")));
}

void tst_DialogBuild::failedBuildShowsItsReason_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("mentioned");
    // mentioned is a part of the path that the failure message must name.
    QTest::newRow("a folder where the package goes") << "out/site.vkpf/keep"
                                                     << "site.vkpf";
    QTest::newRow("a pipe in the source") << "src/pipe"
                                          << "pipe";
}

void tst_DialogBuild::failedBuildShowsItsReason()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, mentioned);
    // A named pipe is made with mkfifo; every other obstacle is a folder made with mkpath.
    if (obstacle.endsWith(QLatin1String("pipe")))
        QVERIFY(::mkfifo(QFile::encodeName(Path(obstacle)).constData(), 0644) == 0);
    else
        QVERIFY(QDir(m_Root->path()).mkpath(obstacle));

    Fill(Path(QStringLiteral("src")), Path(QStringLiteral("out")), QStringLiteral("site"));
    PressBuild();
    QCOMPARE(m_Prompts.messages.size(), 1);
    const testing::ShownMessage &shown = m_Prompts.messages.first();
    qInfo("shown: %s", qPrintable(shown.text));
    QVERIFY(shown.warning);
    QVERIFY2(shown.text.contains(mentioned), qPrintable(shown.text));
    // A failed build must not also claim completion.
    QVERIFY(!shown.text.contains(strings::kComplete));
}

// The builder on its own, as the window's build thread calls it: figures that end at the totals,
// and a cancel that leaves the older package alone and nothing beside it.
void tst_DialogBuild::builderReportsEveryFileAndHonoursACancel()
{
    PackagerValues values;
    values.SourceFolder = Path(QStringLiteral("src"));
    values.OutputFolder = Path(QStringLiteral("out"));
    values.ArchiveName = QStringLiteral("site");
    std::mutex mutex;
    std::vector<BuildFigures> seen;
    // The callback collects every figure the builder reports through the control, under a lock.
    CBuildControl control([&](const BuildFigures &figures) {
        const std::lock_guard lock(mutex);
        seen.push_back(figures);
    });
    // Called directly and synchronously on the test's thread, with a null QDateTime as expiry.
    BuildOutcome outcome = m_Builder.Build(values, QDateTime(), control);
    QVERIFY2(outcome.Succeeded, qPrintable(outcome.Reason));
    QVERIFY(!outcome.Cancelled);
    QVERIFY(!seen.empty());
    // The totals are the two source files' sizes: 31 bytes of HTML plus 20 of text make 51, and
    // the last report must show 2 of 2 files and 51 of 51 bytes.
    const qint64 sourceBytes = QFileInfo(Path(QStringLiteral("src/index.html"))).size()
            + QFileInfo(Path(QStringLiteral("src/images/logo.txt"))).size();
    QCOMPARE(seen.back().FilesDone, 2);
    QCOMPARE(seen.back().FilesTotal, 2);
    QCOMPARE(seen.back().BytesDone, sourceBytes);
    QCOMPARE(seen.back().BytesTotal, sourceBytes);

    QFile package(Path(QStringLiteral("out/site.vkpf")));
    QVERIFY(package.open(QIODevice::ReadOnly));
    // The first package's bytes are kept so the cancelled build can be shown to leave it
    // unchanged.
    const QByteArray before = package.readAll();
    package.close();
    CBuildControl cancelled;
    // Cancel requested before Build starts: the builder only hears it once it installs a handler,
    // which must happen before it writes anything.
    cancelled.RequestCancel(); // before the builder listens: it must still hear it
    outcome = m_Builder.Build(values, QDateTime(), cancelled);
    QVERIFY(!outcome.Succeeded);
    QVERIFY(outcome.Cancelled);
    QVERIFY2(outcome.Reason.contains(QStringLiteral("cancelled")), qPrintable(outcome.Reason));
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.readAll(), before);
    // Only the old package may remain in out, with no partial or temporary file beside it.
    QCOMPARE(QDir(Path(QStringLiteral("out")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("site.vkpf")});
}

QTEST_MAIN(tst_DialogBuild)
#include "tst_dialogbuild.moc"
