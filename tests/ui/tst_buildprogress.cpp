// The dialog while a build runs on its thread: progress shown, inputs locked and given back,
// Cancel, Escape and closing each stopping the build, a dialog destroyed mid-build waiting for
// it; and what desktop users reach for around it: dropped folders, path completion, the calendar.
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "tests/ui/scripted_prompts.h"
#include "ui/build_progress_text.h"
#include "ui/dialog_strings.h"
#include "ui/packager_dlg.h"

using namespace vk;

namespace {

// Sizes are decimal megabytes: 1 * kMB is shown as "1.0 MB" and 4'000'000 * kMB as "4.0 TB".
constexpr std::int64_t kMB = 1000 * 1000;
// The longest a cancel may take to show, in milliseconds.
constexpr int kCancelWithinMs = 1000;

// Each control a build must lock. After a build, all of them must be enabled again except
// viewerPassword and expiryDate, which token protection and an unchecked "expires" box keep off.
const char *const kInputs[] = {"sourceFolder", "browseSource",      "outputFolder",
                               "browseOutput", "viewerPassword",    "expires",
                               "expiryDate",   "passwordProtected", "tokenProtected",
                               "archiveName",  "buildButton"};

} // namespace

// Drives the dialog against ScriptedBuilder, which keeps a build running on the dialog's build
// thread until the test reports figures, finishes it or the dialog cancels it. No real files are
// packaged here.
class tst_BuildProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressFigures_data();
    void progressFigures();
    void cancelReachesTheBuilderWhenever();

    void progressShowsWhileInputsAreLocked();
    void cancelStopsTheBuild_data();
    void cancelStopsTheBuild();
    void aFailureDuringTheBuildShowsItsReason();
    void destroyingTheDialogMidBuildWaitsForTheBuilder();
    void droppedFolderBecomesTheSource_data();
    void droppedFolderBecomesTheSource();
    void folderFieldsCompleteFoldersOnly_data();
    void folderFieldsCompleteFoldersOnly();
    void calendarDropsDownRightAligned();

private:
    // Looks a control up by its object name and aborts the whole run if it is missing, so a
    // renamed control fails loudly instead of dereferencing null.
    template <typename T = QWidget>
    T *Control(const char *name) const
    {
        T *control = m_Dialog->findChild<T *>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    // Key presses, focus, the completer popup and the calendar popup all need a shown, active
    // window; tests that only click buttons or call methods skip this.
    void ShowAndActivate();
    // Fills the fields and presses Build; the scripted builder holds the build until told.
    void StartHeldBuild();

    // Each dialog holds references to these three objects. m_Dialog is declared last, so it is
    // destroyed first and never outlives them.
    testing::ScriptedPrompts m_Prompts;
    testing::ScriptedBuilder m_Builder;
    testing::MemorySettings m_Settings;
    // Settings are not reset between tests, so folders saved by one test are loaded by the next
    // dialog.
    std::unique_ptr<CPackagerDlg> m_Dialog;
};

void tst_BuildProgress::initTestCase()
{
    // Figures are written the American way whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_BuildProgress::init()
{
    // Prompts and builder are cleared for every test so recorded messages, calls and scripted
    // answers do not carry over.
    m_Prompts = testing::ScriptedPrompts();
    m_Builder.Reset();
    m_Dialog = std::make_unique<CPackagerDlg>(m_Prompts, m_Builder, m_Settings);
}

void tst_BuildProgress::cleanup()
{
    // Destroying the dialog first means any build it left running is stopped before the check
    // below.
    m_Dialog.reset();
    // Running() is read right after destruction, with no retry, so this only passes if the
    // destructor waited for Build to return.
    QVERIFY(!m_Builder.Running());
}

void tst_BuildProgress::ShowAndActivate()
{
    m_Dialog->show();
    QApplication::setActiveWindow(m_Dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(m_Dialog.get()));
}

void tst_BuildProgress::StartHeldBuild()
{
    Control<QLineEdit>("sourceFolder")->setText(QStringLiteral("/src"));
    Control<QLineEdit>("outputFolder")->setText(QStringLiteral("/out"));
    Control<QLineEdit>("archiveName")->setText(QStringLiteral("site"));
    // hold must be set before the click because Build reads it once, on entry.
    m_Builder.hold = true;
    QTest::mouseClick(Control<QPushButton>("buildButton"), Qt::LeftButton);
    // IsBuilding turns true during the click itself, but the builder only counts itself running
    // once the build thread enters Build, hence the retrying check below.
    QVERIFY(m_Dialog->IsBuilding());
    QTRY_VERIFY(m_Builder.Running());
}

void tst_BuildProgress::progressFigures_data()
{
    QTest::addColumn<BuildFigures>("figures");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");

    // Default figures (nothing counted yet) show the counting text whatever the elapsed time.
    QTest::newRow("still counting") << BuildFigures{} << qint64(5000) << 0 << strings::kCounting;
    QTest::newRow("nothing done yet") << BuildFigures{0, 800, 0, 200 * kMB} << qint64(2000) << 0
                                      << "0 of 800 files, 0 bytes of 200.0 MB";
    // Same figures as the next row, but at 999 ms no estimate is shown, while at 3000 ms one is.
    QTest::newRow("too early to tell the time")
            << BuildFigures{2, 10, 1 * kMB, 4 * kMB} << qint64(999) << 25
            << "2 of 10 files, 1.0 MB of 4.0 MB";
    // 3 s for 1 MB, 3 MB to go: 9 s, shown rounded up to 10 s.
    QTest::newRow("seconds left") << BuildFigures{2, 10, 1 * kMB, 4 * kMB} << qint64(3000) << 25
                                  << "2 of 10 files, 1.0 MB of 4.0 MB, about 10 s left";
    // 10 s for 1 MB of 100 MB: 990 s, 17 minutes begun.
    QTest::newRow("minutes left") << BuildFigures{1200, 65534, 1 * kMB, 100 * kMB} << qint64(10000)
                                  << 1
                                  << "1,200 of 65,534 files, 1.0 MB of 100.0 MB, about 17 min left";
    // Nothing is left, so no time estimate is added.
    QTest::newRow("all done") << BuildFigures{10, 10, 4 * kMB, 4 * kMB} << qint64(9000) << 100
                              << "10 of 10 files, 4.0 MB of 4.0 MB";
    // With no bytes at all, the percentage follows files: 3 of 6 gives 50.
    QTest::newRow("only empty files, counted by files")
            << BuildFigures{3, 6, 0, 0} << qint64(9000) << 50 << "3 of 6 files, 0 bytes of 0 bytes";
    // Terabytes times milliseconds pass 64 bits: the estimate must not wrap.
    QTest::newRow("huge and slow")
            << BuildFigures{1, 2, 4'000'000 * kMB, 8'000'000 * kMB} << qint64(3'600'000) << 50
            << "1 of 2 files, 4.0 TB of 8.0 TB, about 60 min left";
}

void tst_BuildProgress::progressFigures()
{
    QFETCH(BuildFigures, figures);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, percent);
    QFETCH(QString, text);
    // In the "minutes left" row the percent is 1, from 1 of 100 MB; by files it would be 1200 of
    // 65534, about 1.8.
    QCOMPARE(ProgressPercent(figures), percent);
    QCOMPARE(ProgressText(figures, elapsedMs), text);
}

void tst_BuildProgress::cancelReachesTheBuilderWhenever()
{
    // Before the builder listens: it hears of it the moment it does.
    int stops = 0;
    // Checks CBuildControl on its own. A cancel requested before any handler is set runs the
    // handler as soon as one is installed, so a builder that starts listening late still stops.
    CBuildControl early;
    early.RequestCancel();
    QVERIFY(early.CancelRequested());
    early.SetCancelHandler([&] { ++stops; });
    QCOMPARE(stops, 1);

    // While it listens: at once, and once only.
    CBuildControl late;
    // Installing a handler on a control with no pending cancel does not call it.
    late.SetCancelHandler([&] { ++stops; });
    QCOMPARE(stops, 1);
    // The second request adds nothing: the count rises by one only.
    late.RequestCancel();
    late.RequestCancel();
    QCOMPARE(stops, 2);

    // After it stopped listening: nothing runs.
    CBuildControl done;
    done.SetCancelHandler([&] { ++stops; });
    // An empty handler clears the old one, so a later cancel reaches nothing.
    // ScriptedBuilder::Build clears its handler this way before returning.
    done.SetCancelHandler({});
    done.RequestCancel();
    QCOMPARE(stops, 2);
}

void tst_BuildProgress::progressShowsWhileInputsAreLocked()
{
    ShowAndActivate();
    // Token protection disables the password field, and the picker is off: both must stay so.
    QTest::mouseClick(Control<QRadioButton>("tokenProtected"), Qt::LeftButton);
    StartHeldBuild();

    // During the build every input is disabled, including the Build button, which is also hidden
    // in favour of Cancel.
    for (const char *input : kInputs)
        QVERIFY2(!Control(input)->isEnabled(), input);
    QVERIFY(!Control("buildButton")->isVisible());
    QVERIFY(Control("cancelButton")->isVisible());
    QVERIFY(Control("cancelButton")->isEnabled());
    QVERIFY(Control("progressBar")->isVisible());
    QCOMPARE(m_Dialog->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(Control<QLabel>("progressText")->text(), strings::kCounting);

    // 1 MB of 4 MB gives 25 percent; the text is only prefix-checked because the time estimate
    // depends on real elapsed time.
    m_Builder.Report({2, 10, 1 * kMB, 4 * kMB});
    QTRY_COMPARE(Control<QProgressBar>("progressBar")->value(), 25);
    QVERIFY(Control<QLabel>("progressText")
                    ->text()
                    .startsWith(QStringLiteral("2 of 10 files, 1.0 MB of 4.0 MB")));
    m_Builder.Report({9, 10, 3 * kMB, 4 * kMB});
    QTRY_COMPARE(Control<QProgressBar>("progressBar")->value(), 75);

    // Pressing Build again (Enter reaches the dialog) starts nothing while one runs.
    m_Dialog->Build();
    QTest::keyClick(m_Dialog.get(), Qt::Key_Return);
    QCOMPARE(m_Builder.Calls().size(), 1);
    QVERIFY(m_Prompts.messages.isEmpty());

    // A successful outcome must produce exactly one information message with the completion text,
    // and the dialog must leave building mode.
    m_Builder.Finish({true, false, {}});
    QTRY_VERIFY(!m_Dialog->IsBuilding());
    QCOMPARE(m_Prompts.messages.size(), 1);
    QVERIFY(!m_Prompts.messages.first().warning);
    QCOMPARE(m_Prompts.messages.first().text, strings::kComplete);

    for (const char *input : kInputs) {
        const bool expected =
                QByteArray(input) != "viewerPassword" && QByteArray(input) != "expiryDate";
        QVERIFY2(Control(input)->isEnabled() == expected, input);
    }
    QVERIFY(Control("buildButton")->isVisible());
    QVERIFY(!Control("cancelButton")->isVisible());
    QVERIFY(!Control("progressBar")->isVisible());
    // The progress text is hidden after a success. After a cancel it stays visible with the
    // cancelled note, as cancelStopsTheBuild checks.
    QVERIFY(!Control("progressText")->isVisible());
    QCOMPARE(m_Dialog->cursor().shape(), Qt::ArrowCursor);
}

void tst_BuildProgress::cancelStopsTheBuild_data()
{
    QTest::addColumn<QString>("how");
    // closes: whether this way of stopping also closes the window, which then must be hidden with
    // a Rejected result.
    QTest::addColumn<bool>("closes");
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("close box") << "close" << true;
    QTest::newRow("Exit") << "Exit" << true;
}

void tst_BuildProgress::cancelStopsTheBuild()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    ShowAndActivate();
    StartHeldBuild();
    m_Builder.Report({1, 10, 1 * kMB, 10 * kMB});
    // 1 MB of 10 MB shows as 10 percent; waiting for it ensures the build has really begun
    // reporting before it is stopped.
    QTRY_COMPARE(Control<QProgressBar>("progressBar")->value(), 10);

    if (how == QLatin1String("Cancel")) {
        QTest::mouseClick(Control<QPushButton>("cancelButton"), Qt::LeftButton);
    } else if (how == QLatin1String("Escape")) {
        // Focus arrives some time after activation, so the test waits for a focus widget before
        // sending Escape to it.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (how == QLatin1String("close")) {
        // The close waits for the build: the window stays until it has stopped.
        QVERIFY(!m_Dialog->close());
        QVERIFY(m_Dialog->isVisible());
    } else {
        QTest::mouseClick(Control<QPushButton>("exitButton"), Qt::LeftButton);
    }
    // Each way of stopping goes through the control's cancel handler, which wakes the held Build;
    // it returns a cancelled outcome, and the dialog must show that within kCancelWithinMs.
    QTRY_VERIFY_WITH_TIMEOUT(!m_Dialog->IsBuilding(), kCancelWithinMs);
    QVERIFY(!m_Builder.Running());
    // A cancelled outcome is neither a success nor a failure to report, so no prompt is shown at
    // all.
    QVERIFY2(m_Prompts.messages.isEmpty(), "no Complete! and no warning after a cancel");

    if (closes) {
        QVERIFY(!m_Dialog->isVisible());
        QCOMPARE(m_Dialog->result(), int(QDialog::Rejected));
        return;
    }
    QVERIFY(m_Dialog->isVisible());
    QVERIFY(Control("progressText")->isVisible());
    QCOMPARE(Control<QLabel>("progressText")->text(), strings::kCancelled);
    QVERIFY(!Control("cancelButton")->isVisible());
    // Token protection is not chosen here, so the viewer password field comes back enabled; only
    // the expiry picker stays off.
    for (const char *input : kInputs) {
        if (QByteArray(input) != "expiryDate")
            QVERIFY2(Control(input)->isEnabled(), input);
    }
    // The next build starts afresh and clears the note.
    m_Builder.hold = false;
    QTest::mouseClick(Control<QPushButton>("buildButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_Dialog->IsBuilding());
    QCOMPARE(m_Prompts.messages.size(), 1);
    QCOMPARE(m_Prompts.messages.first().text, strings::kComplete);
    // Starting a new build clears the cancelled note, and success hides the progress text.
    QVERIFY(!Control("progressText")->isVisible());
}

// Runs without showing the window: the build and its outcome do not need it.
void tst_BuildProgress::aFailureDuringTheBuildShowsItsReason()
{
    StartHeldBuild();
    m_Builder.Report({1, 3, 10, 30});
    const QString reason = QStringLiteral(
            "The package was not built: cannot read images/logo.png: permission denied.");
    // The builder's reason text must reach the warning unchanged.
    m_Builder.Finish({false, false, reason});
    QTRY_VERIFY(!m_Dialog->IsBuilding());
    QCOMPARE(m_Prompts.messages.size(), 1);
    QVERIFY(m_Prompts.messages.first().warning);
    QCOMPARE(m_Prompts.messages.first().text, reason);
    QVERIFY(Control("buildButton")->isEnabled());
}

void tst_BuildProgress::destroyingTheDialogMidBuildWaitsForTheBuilder()
{
    StartHeldBuild();
    m_Builder.Report({1, 10, 1, 10});
    // The destructor must cancel the held build and wait for Build to return before the dialog
    // goes.
    m_Dialog.reset();
    // The builder was told to stop and had returned before the dialog was gone.
    QVERIFY(!m_Builder.Running());
    // The "/src" typed by StartHeldBuild has reached the settings by the time the dialog is gone.
    QCOMPARE(m_Settings.sourceFolder, QStringLiteral("/src"));
}

void tst_BuildProgress::droppedFolderBecomesTheSource_data()
{
    QTest::addColumn<QStringList>("dropped"); // relative to a temporary folder
    // expected is relative to the temporary folder: the first existing folder among the dropped
    // paths becomes the source.
    QTest::addColumn<QString>("expected"); // empty: the drop is refused
    QTest::addColumn<bool>("building");

    QTest::newRow("a folder") << QStringList{"site"} << "site" << false;
    QTest::newRow("a file, then a folder") << QStringList{"notes.txt", "site"} << "site" << false;
    QTest::newRow("a file only") << QStringList{"notes.txt"} << "" << false;
    QTest::newRow("a folder that is gone") << QStringList{"missing"} << "" << false;
    // The folder would be accepted if no build were running; during one, the drop is refused.
    QTest::newRow("during a build") << QStringList{"site"} << "" << true;
}

void tst_BuildProgress::droppedFolderBecomesTheSource()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, expected);
    QFETCH(bool, building);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("site")));
    QFile file(root.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ShowAndActivate();
    if (building)
        StartHeldBuild();
    const QString before = Control<QLineEdit>("sourceFolder")->text();
    QList<QUrl> urls;
    for (const QString &name : dropped)
        urls << QUrl::fromLocalFile(root.filePath(name));
    QMimeData data;
    data.setUrls(urls);

    // Dropped on the output field: the drop belongs to the window, whatever it lands on.
    QWidget *target = Control("outputFolder");
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(target->mapTo(m_Dialog.get(), at), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(m_Dialog.get(), &enter);
    // The drag-enter answer already tells whether the drop will be taken: accepted only when an
    // expected folder exists.
    QCOMPARE(enter.isAccepted(), !expected.isEmpty());
    QDropEvent drop(QPointF(target->mapTo(m_Dialog.get(), at)), Qt::CopyAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_Dialog.get(), &drop);

    QVERIFY(!target->acceptDrops());
    // A refused drop leaves the source field exactly as it was before.
    QCOMPARE(Control<QLineEdit>("sourceFolder")->text(),
             expected.isEmpty() ? before : root.filePath(expected));
    if (building) {
        // The held build is stopped here, while the temporary folders still exist.
        m_Dialog->CancelBuild();
        QTRY_VERIFY(!m_Dialog->IsBuilding());
    }
}

void tst_BuildProgress::folderFieldsCompleteFoldersOnly_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("source") << "sourceFolder";
    QTest::newRow("output") << "outputFolder";
}

void tst_BuildProgress::folderFieldsCompleteFoldersOnly()
{
    QFETCH(QString, field);
    QTemporaryDir root;
    // Two folders share the prefix "al", and so does the file alps.txt, which must not be offered.
    for (const char *folder : {"alpha", "alpine", "beta"})
        QVERIFY(QDir(root.path()).mkdir(QString::fromLatin1(folder)));
    QFile file(root.filePath(QStringLiteral("alps.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ShowAndActivate();
    auto *edit = Control<QLineEdit>(field.toLatin1().constData());
    QCompleter *completer = edit->completer();
    QVERIFY(completer);
    // Typed as the author types: the folders appear once the file system has been read, which
    // happens on a thread of the model's own.
    edit->setFocus();
    edit->clear();
    // Typed key by key so the completer reacts as it does to a user, not as it does to setText.
    QTest::keyClicks(edit, root.filePath(QStringLiteral("al")));
    // Retried because the file system model fills in its rows from its own thread.
    QTRY_COMPARE(completer->completionCount(), 2);
    QTRY_VERIFY(completer->popup()->isVisible());
    QStringList offered;
    for (int row = 0; row < completer->completionCount(); ++row) {
        completer->setCurrentRow(row);
        offered << completer->currentCompletion();
    }
    // Sorted so the check does not depend on the order the model lists the rows in.
    offered.sort();
    QCOMPARE(offered,
             QStringList({root.filePath(QStringLiteral("alpha")),
                          root.filePath(QStringLiteral("alpine"))}));
}

void tst_BuildProgress::calendarDropsDownRightAligned()
{
    ShowAndActivate();
    // Ticking "expires" enables the picker, which is disabled otherwise.
    QTest::mouseClick(Control<QCheckBox>("expires"), Qt::LeftButton);
    auto *picker = Control<QDateTimeEdit>("expiryDate");
    QWidget *popup = picker->calendarWidget()->window();
    QVERIFY(!popup->isVisible());
    // The drop-down button sits at the picker's right end.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier,
                      QPoint(picker->width() - 4, picker->height() / 2));
    QTRY_VERIFY(popup->isVisible());
    const QRect pickerOnScreen(picker->mapToGlobal(QPoint(0, 0)), picker->size());
    // Compared in screen coordinates: the popup frame's right edge must line up with the picker's
    // right edge.
    QCOMPARE(popup->frameGeometry().right(), pickerOnScreen.right());
    // A calendar as wide as the picker would sit in the same place either way.
    QVERIFY(popup->width() != picker->width());
    popup->close();
}

QTEST_MAIN(tst_BuildProgress)
#include "tst_buildprogress.moc"
