// The main dialog on the offscreen platform: its controls, enabling rules, folder browsing, the
// Build command's order and messages, and the folders it remembers.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/settings_file.h"
#include "app/settings_store.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/dialog_strings.h"
#include "ui/dialog_units.h"
#include "ui/packager_dlg.h"
#include "ui/packager_look.h"

using namespace vk;
using vk::testing::ScriptedBuilder;
using vk::testing::ScriptedPrompts;

// Each test function and data row gets a new configuration folder, newly reset prompt and builder
// fakes, and a new dialog built on them. Tests then read back what the fakes recorded.
class tst_PackagerDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmptyWithPasswordProtection();
    void controlsFollowTheTemplate_data();
    void controlsFollowTheTemplate();
    void tabVisitsTheTabStopsInTemplateOrder();
    void expiryBoxEnablesTheDatePicker();
    void tokenAndPasswordClicks();
    void radioClicksAreUndoableAndProtectThePrefix();
    void browsing_data();
    void browsing();
    void failedValidationStopsBeforeTheBuild();
    void buildReportsItsOutcome_data();
    void buildReportsItsOutcome();
    void expiryCarriesTheOpeningTimeOfDay_data();
    void expiryCarriesTheOpeningTimeOfDay();
    void enterInAnyFieldBuilds_data();
    void enterInAnyFieldBuilds();
    void escapeAndExitCloseTheDialog_data();
    void escapeAndExitCloseTheDialog();
    void foldersAreRememberedWhateverTheyHold();
    void emptyFoldersAreStoredAsEmptyKeys();
    void unwritableSettingsAreNoError();

private:
    // The dialog gets the prompts, builder and settings members that MakeDialog passes in, so a
    // dialog made here must be gone before those members are.
    std::unique_ptr<CPackagerDlg> MakeDialog();
    template <typename T>
    T *Control(const char *name) const
    {
        // Controls are found by object name. A missing name aborts the whole run with qFatal,
        // because every caller dereferences the result.
        T *control = m_Dialog->findChild<T *>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    // Used by tests that depend on focus or key events, which need a shown, active window.
    void ShowAndActivate();
    // Clicks Build and waits for the build to end.
    void PressBuild();

    // Held by pointer so that init can make a new temporary folder for each test and cleanup can
    // delete it.
    std::unique_ptr<QTemporaryDir> m_Config;
    ScriptedPrompts m_Prompts;
    ScriptedBuilder m_Builder;
    // The same store serves every test; the settings file follows the configuration folder set in
    // init, as foldersAreRememberedWhateverTheyHold checks.
    CSettingsFileStore m_Settings;
    // This member is declared last, so it is destroyed first, before the members it was built on.
    std::unique_ptr<CPackagerDlg> m_Dialog;
};

void tst_PackagerDlg::init()
{
    m_Config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_Config->isValid());
    // The variable is set before MakeDialog, because a new dialog reads the remembered folders; a
    // dialog made first would read another test's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Config->path()));
    // Assigning a fresh object clears the scripted answers and the titles, folders and messages
    // recorded by earlier tests.
    m_Prompts = ScriptedPrompts();
    m_Builder.Reset();
    m_Dialog = MakeDialog();
}

void tst_PackagerDlg::cleanup()
{
    // The dialog goes first: tests such as foldersAreRememberedWhateverTheyHold show that
    // destroying it writes the folders, and this order lets that happen while the configuration
    // folder still exists.
    m_Dialog.reset();
    m_Config.reset();
}

std::unique_ptr<CPackagerDlg> tst_PackagerDlg::MakeDialog()
{
    return std::make_unique<CPackagerDlg>(m_Prompts, m_Builder, m_Settings);
}

void tst_PackagerDlg::PressBuild()
{
    QTest::mouseClick(Control<QPushButton>("buildButton"), Qt::LeftButton);
    // QTRY_VERIFY keeps processing events and re-checking until the build has ended or the default
    // timeout passes.
    QTRY_VERIFY(!m_Dialog->IsBuilding());
}

void tst_PackagerDlg::ShowAndActivate()
{
    m_Dialog->show();
    QApplication::setActiveWindow(m_Dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(m_Dialog.get()));
}

void tst_PackagerDlg::startsEmptyWithPasswordProtection()
{
    QCOMPARE(m_Dialog->windowTitle(), QStringLiteral(" Velmora Kestrin Packager "));
    for (const char *field : {"sourceFolder", "outputFolder", "viewerPassword", "archiveName"}) {
        QVERIFY2(Control<QLineEdit>(field)->text().isEmpty(), field);
        QVERIFY2(Control<QLineEdit>(field)->isEnabled(), field);
    }
    QVERIFY(Control<QRadioButton>("passwordProtected")->isChecked());
    QVERIFY(!Control<QRadioButton>("tokenProtected")->isChecked());
    QVERIFY(!Control<QCheckBox>("expires")->isChecked());

    auto *picker = Control<QDateTimeEdit>("expiryDate");
    QVERIFY(!picker->isEnabled());
    QVERIFY(picker->calendarPopup());
    // Compared with the system locale's long date format, so the expected text follows the machine
    // the test runs on.
    QCOMPARE(picker->displayFormat(), QLocale().dateFormat(QLocale::LongFormat));
    QCOMPARE(picker->dateTime(), m_Dialog->OpenedAt());
    // The opening moment is kept without milliseconds. The picker shows it exactly, and it is
    // within five seconds of the current time.
    QCOMPARE(m_Dialog->OpenedAt().time().msec(), 0);
    QVERIFY(qAbs(m_Dialog->OpenedAt().secsTo(QDateTime::currentDateTime())) < 5);

    QVERIFY(Control<QPushButton>("buildButton")->isDefault());
    const PackagerValues &values = m_Dialog->Values();
    // 0 is the value recorded while the password option is selected, and Expires is 0 while the
    // box is unticked; the token and expiry tests show the other values.
    QCOMPARE(values.Protection, 0);
    QCOMPARE(values.Expires, 0);
}

void tst_PackagerDlg::controlsFollowTheTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("units");

    // The row name is also the control's object name, which the test uses to find the control.
    auto row = [](const char *name, const char *kind, const char *text, QRect units) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                            << QString::fromLatin1(text) << units;
    };
    // Rectangles are in dialog units; the test converts them with the template font, so the
    // expected pixels follow that font's metrics.
    row("banner", "QLabel", "", {0, 0, 415, 60});
    row("panel", "QFrame", "", {7, 67, 391, 165});
    row("sourceLabel", "QLabel", " &Source folder:", {13, 76, 65, 14});
    row("sourceFolder", "QLineEdit", "", {79, 76, 283, 14});
    row("browseSource", "QPushButton", "...", {369, 76, 22, 14});
    row("viewerPassword", "vk::CEditEx", "", {129, 161, 120, 14});
    row("expires", "QCheckBox", "&Expire content:", {16, 132, 110, 14});
    row("expiryDate", "QDateTimeEdit", "", {135, 132, 180, 15});
    row("buildButton", "QPushButton", "Build", {317, 240, 60, 15});
    row("exitButton", "QPushButton", "Exit", {252, 240, 60, 15});
    row("outputLabel", "QLabel", " Output folder:", {14, 103, 65, 14});
    row("outputFolder", "QLineEdit", "", {79, 103, 282, 14});
    row("browseOutput", "QPushButton", "...", {369, 103, 22, 14});
    row("passwordNote", "QLabel", " Opens in default browser.", {253, 161, 115, 14});
    row("archiveName", "vk::CEditEx", "", {170, 212, 192, 14});
    row("archiveNameLabel", "QLabel", "  Unique file name for this archive:", {18, 212, 149, 14});
    row("passwordProtected", "QRadioButton", "Password protected:", {15, 163, 103, 10});
    row("tokenProtected", "QRadioButton",
        "Token protected : requires certificate for viewing. Opens in Velmora browser.",
        {15, 189, 374, 10});
}

void tst_PackagerDlg::controlsFollowTheTemplate()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, units);

    QWidget *control = Control<QWidget>(name.toLatin1().constData());
    // The class name includes its namespace, which separates vk::CEditEx from a plain QLineEdit.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    // Only labels and buttons have their text compared. The text column of other rows is empty and
    // goes unchecked.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), text);

    const DialogUnits dialogUnits(TemplateFont());
    QCOMPARE(control->geometry(),
             dialogUnits.ToPixels(units.x(), units.y(), units.width(), units.height()));
    QCOMPARE(m_Dialog->size(), QSize(dialogUnits.ToPixelsX(404), dialogUnits.ToPixelsY(263)));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(m_Dialog->minimumSize(), m_Dialog->maximumSize());
}

void tst_PackagerDlg::tabVisitsTheTabStopsInTemplateOrder()
{
    ShowAndActivate();
    Control<QLineEdit>("sourceFolder")->setFocus();
    Control<QCheckBox>("expires")->click(); // the picker takes focus only while enabled
    // Focus is set again after the click and waited for, so the walk starts from the source field.
    Control<QLineEdit>("sourceFolder")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Control<QWidget>("sourceFolder"));

    QStringList visited;
    // Ten Tab presses visit the ten stops and bring the focus back to the first one, which the
    // check after the loop confirms.
    for (int step = 0; step < 10; ++step) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList expected{"sourceFolder", "browseSource", "viewerPassword", "expires",
                               "expiryDate",   "buildButton",  "exitButton",     "outputFolder",
                               "browseOutput", "archiveName"};
    QCOMPARE(visited, expected);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sourceFolder"));

    // Shift+Tab walks the same stops backwards, through the date picker in one step.
    QStringList backwards;
    for (int step = 0; step < 10; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Prepending keeps the backwards list in forward order, so it can be compared with the
        // same expected list. Starting from sourceFolder, the first press reaches archiveName, and
        // the tenth press reaches sourceFolder, which ends up at the front.
        backwards.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backwards, expected);
}

void tst_PackagerDlg::expiryBoxEnablesTheDatePicker()
{
    auto *box = Control<QCheckBox>("expires");
    auto *picker = Control<QDateTimeEdit>("expiryDate");
    // The box starts unticked, so three clicks tick it, untick it and tick it again, and the
    // values check each state straight after the click.
    for (const bool ticked : {true, false, true}) {
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->isChecked(), ticked);
        QCOMPARE(picker->isEnabled(), ticked);
        QCOMPARE(m_Dialog->Values().Expires, ticked ? 1 : 0);
    }
}

void tst_PackagerDlg::tokenAndPasswordClicks()
{
    ShowAndActivate();
    const QString prefix = m_Dialog->AuthorIdentifier() + QLatin1Char('_');
    auto *token = Control<QRadioButton>("tokenProtected");
    auto *password = Control<QRadioButton>("passwordProtected");
    auto *name = Control<CEditEx>("archiveName");
    auto *viewerPassword = Control<CEditEx>("viewerPassword");

    viewerPassword->setText(QStringLiteral("secret"));
    QTest::mouseClick(token, Qt::LeftButton);
    QCOMPARE(name->text(), prefix);
    // For an identifier of n characters, the prefix is n + 1 characters long with the underscore,
    // and ProtectedEnd is n.
    QCOMPARE(name->ProtectedEnd(), m_Dialog->AuthorIdentifier().size());
    QVERIFY(!viewerPassword->isEnabled());
    // Disabling the password field keeps its text.
    QCOMPARE(viewerPassword->text(), QStringLiteral("secret"));

    // A second click on the selected option runs its handler again and drops what was typed.
    name->setFocus();
    // The cursor moves to the end without selecting, so the typed letters follow the prefix.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("site"));
    QCOMPARE(name->text(), prefix + QStringLiteral("site"));
    QTest::mouseClick(token, Qt::LeftButton);
    QCOMPARE(name->text(), prefix);
    QVERIFY(token->isChecked());

    QTest::mouseClick(password, Qt::LeftButton);
    QCOMPARE(name->text(), QString());
    // After a click on the password option, the name field reports -1, the same result this test
    // then shows as no protected characters.
    QCOMPARE(name->ProtectedEnd(), -1);
    QVERIFY(viewerPassword->isEnabled());
    QCOMPARE(viewerPassword->text(), QStringLiteral("secret"));

    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("abc"));
    QTest::mouseClick(password, Qt::LeftButton);
    QCOMPARE(name->text(), QString());
    QCOMPARE(m_Dialog->Values().Protection, 0);

    // After token and back, nothing is protected: every typed character can be erased.
    QTest::mouseClick(token, Qt::LeftButton);
    QTest::mouseClick(password, Qt::LeftButton);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("xy"));
    // Backspace removes the "y"; Home then Delete removes the "x", so both characters typed after
    // the token option was left can be erased.
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Home);
    QTest::keyClick(name, Qt::Key_Delete);
    QCOMPARE(name->text(), QString());
}

void tst_PackagerDlg::radioClicksAreUndoableAndProtectThePrefix()
{
    ShowAndActivate();
    const QString prefix = m_Dialog->AuthorIdentifier() + QLatin1Char('_');
    auto *token = Control<QRadioButton>("tokenProtected");
    auto *password = Control<QRadioButton>("passwordProtected");
    auto *name = Control<CEditEx>("archiveName");
    name->setFocus();

    // Each click sets the text as one undoable step of the field's own history.
    QTest::mouseClick(token, Qt::LeftButton);
    QCOMPARE(name->text(), prefix);
    // Ctrl+Z and Ctrl+Y use the line edit's own undo history, in which the click's change is one
    // step.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(name->text(), QString());
    QTest::keyClick(name, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(name->text(), prefix);

    // Identifier and underscore stay whatever Backspace and Delete try.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral("site"));
    // Four presses erase "site"; the other four meet the prefix and leave it whole.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(name->text(), prefix);
    // Backspace and Delete with modifiers, which can remove more than one character, are also
    // stopped by the prefix.
    QTest::keyClick(name, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(name, Qt::Key_Home);
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClick(name, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(name->text(), prefix);

    QTest::mouseClick(password, Qt::LeftButton);
    QCOMPARE(name->text(), QString());
    // Undoing the password click brings back the token prefix, and redo clears it again.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(name->text(), prefix);
    QTest::keyClick(name, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(name->text(), QString());

    // Password mode protects nothing.
    QTest::keyClicks(name, QStringLiteral("ab"));
    QTest::keyClick(name, Qt::Key_Home);
    QTest::keyClick(name, Qt::Key_Delete);
    QCOMPARE(name->text(), QStringLiteral("b"));
    QTest::keyClick(name, Qt::Key_Delete);
    QCOMPARE(name->text(), QString());
}

void tst_PackagerDlg::browsing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("title");

    QTest::newRow("source") << "browseSource"
                            << "sourceFolder" << strings::kSelectSourceFolder;
    QTest::newRow("output") << "browseOutput"
                            << "outputFolder" << strings::kEnterOutputFolder;
}

void tst_PackagerDlg::browsing()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, title);
    auto *edit = Control<QLineEdit>(field.toLatin1().constData());
    auto *browse = Control<QPushButton>(button.toLatin1().constData());

    edit->setText(QStringLiteral("/typed/start"));
    // Answers are used in order: the first browse is cancelled and the second returns a folder.
    m_Prompts.folderAnswers = {std::nullopt, QStringLiteral("/chosen/folder")};
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("/typed/start")); // cancelled
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("/chosen/folder"));

    QCOMPARE(m_Prompts.titles, QStringList({title, title}));
    // Both prompts start from the typed text, because the cancelled browse left the field
    // unchanged.
    QCOMPARE(m_Prompts.startFolders,
             QStringList({QStringLiteral("/typed/start"), QStringLiteral("/typed/start")}));
    // Browsing shows no message box, whether it is cancelled or a folder is chosen.
    QVERIFY(m_Prompts.messages.isEmpty());
}

void tst_PackagerDlg::failedValidationStopsBeforeTheBuild()
{
    // A non-empty validation message makes the fake report a failed validation.
    m_Builder.validationMessage = strings::kEnterSourceFolder;
    QTest::mouseClick(Control<QPushButton>("buildButton"), Qt::LeftButton);
    // This is checked at once, without waiting, because a failed validation never starts a build.
    QVERIFY(!m_Dialog->IsBuilding());
    QCOMPARE(m_Prompts.messages.size(), 1);
    QVERIFY(m_Prompts.messages.first().warning);
    QCOMPARE(m_Prompts.messages.first().text, strings::kEnterSourceFolder);
    QVERIFY(m_Builder.Calls().isEmpty());
}

void tst_PackagerDlg::buildReportsItsOutcome_data()
{
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("message");

    // One row per outcome. A failure shows its reason as a warning, or the general failure text
    // when it has no reason. A success with a reason is still a warning, with the reason after a
    // blank line.
    QTest::newRow("complete") << true << QString() << false << strings::kComplete;
    QTest::newRow("failed with a reason")
            << false << QStringLiteral("cannot read images/logo.png: permission denied") << true
            << QStringLiteral("cannot read images/logo.png: permission denied");
    QTest::newRow("failed without a reason")
            << false << QString() << true << strings::kCouldNotBuild;
    QTest::newRow("complete but the receipt is missing")
            << true << QStringLiteral("The receipt could not be written.") << true
            << strings::kComplete + QStringLiteral("\n\nThe receipt could not be written.");
}

void tst_PackagerDlg::buildReportsItsOutcome()
{
    QFETCH(bool, succeeded);
    QFETCH(QString, reason);
    QFETCH(bool, warning);
    QFETCH(QString, message);

    Control<QLineEdit>("sourceFolder")->setText(QStringLiteral("/src"));
    Control<QLineEdit>("outputFolder")->setText(QStringLiteral("/out"));
    Control<QLineEdit>("viewerPassword")->setText(QStringLiteral("pw"));
    Control<QLineEdit>("archiveName")->setText(QStringLiteral("name"));
    m_Builder.outcome = {succeeded, false, reason};

    // Two builds in a row show that the outcome message repeats and that the values are still in
    // place for the second build.
    for (int build = 1; build <= 2; ++build) {
        PressBuild();
        QCOMPARE(m_Builder.Calls().size(), build);
        QCOMPARE(m_Prompts.messages.size(), build);
        QCOMPARE(m_Prompts.messages.last().warning, warning);
        QCOMPARE(m_Prompts.messages.last().text, message);
    }
    const testing::BuildCall call = m_Builder.Calls().last();
    QCOMPARE(call.values.SourceFolder, QStringLiteral("/src"));
    QCOMPARE(call.values.OutputFolder, QStringLiteral("/out"));
    QCOMPARE(call.values.ViewerPassword, QStringLiteral("pw"));
    QCOMPARE(call.values.ArchiveName, QStringLiteral("name"));
    QCOMPARE(call.values.Protection, 0);
    QCOMPARE(call.values.Expires, 0);
    // With the box unticked, no expiry moment goes to the builder.
    QVERIFY(call.expiry.isNull());
    // Every value stays for the next build.
    QCOMPARE(Control<QLineEdit>("archiveName")->text(), QStringLiteral("name"));
    QCOMPARE(Control<QLineEdit>("sourceFolder")->text(), QStringLiteral("/src"));
}

void tst_PackagerDlg::expiryCarriesTheOpeningTimeOfDay_data()
{
    QTest::addColumn<int>("daysFromToday");
    QTest::newRow("today") << 0;
    QTest::newRow("next year") << 400;
    // A date in the past reaches the builder unchanged, as the date comparison below requires.
    QTest::newRow("in the past") << -30;
}

void tst_PackagerDlg::expiryCarriesTheOpeningTimeOfDay()
{
    QFETCH(int, daysFromToday);
    QTest::mouseClick(Control<QCheckBox>("expires"), Qt::LeftButton);
    auto *picker = Control<QDateTimeEdit>("expiryDate");
    // The date is picked relative to the opening day, so the test does not depend on the day it
    // runs.
    const QDate picked = m_Dialog->OpenedAt().date().addDays(daysFromToday);
    picker->setDate(picked);
    QTest::qWait(1100); // the clock moves on; the picked moment must not
    PressBuild();

    QCOMPARE(m_Builder.Calls().size(), 1);
    const QDateTime expiry = m_Builder.Calls().first().expiry;
    QCOMPARE(m_Builder.Calls().first().values.Expires, 1);
    QCOMPARE(expiry.date(), picked);
    // Only the day comes from the picker; the time is still the opening time, even after more than
    // a second has passed.
    QCOMPARE(expiry.time(), m_Dialog->OpenedAt().time());
}

void tst_PackagerDlg::enterInAnyFieldBuilds_data()
{
    QTest::addColumn<QString>("field");
    // The checkbox and the date picker are included, so Enter starts a build from them too.
    for (const char *field :
         {"sourceFolder", "outputFolder", "viewerPassword", "archiveName", "expiryDate", "expires"})
        QTest::newRow(field) << QString::fromLatin1(field);
}

void tst_PackagerDlg::enterInAnyFieldBuilds()
{
    QFETCH(QString, field);
    ShowAndActivate();
    // Ticking the box enables the date picker so it can take focus in its row.
    Control<QCheckBox>("expires")->click();
    QWidget *widget = Control<QWidget>(field.toLatin1().constData());
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    // Both the main Return key and the keypad Enter key are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The field is disabled while the build runs and enabled, with the focus, after it.
        QTRY_COMPARE(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, key);
        QTRY_VERIFY(!m_Dialog->IsBuilding());
    }
    // Each key started one build, and neither closed the dialog.
    QCOMPARE(m_Builder.Calls().size(), 2);
    QVERIFY(m_Dialog->isVisible());
}

void tst_PackagerDlg::escapeAndExitCloseTheDialog_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Exit") << false;
}

void tst_PackagerDlg::escapeAndExitCloseTheDialog()
{
    QFETCH(bool, escape);
    ShowAndActivate();
    Control<QLineEdit>("sourceFolder")->setFocus();
    if (escape)
        QTest::keyClick(Control<QLineEdit>("sourceFolder"), Qt::Key_Escape);
    else
        QTest::mouseClick(Control<QPushButton>("exitButton"), Qt::LeftButton);
    QVERIFY(!m_Dialog->isVisible());
    // Escape and Exit both end the dialog as rejected, without building.
    QCOMPARE(m_Dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_Builder.Calls().isEmpty());
}

void tst_PackagerDlg::foldersAreRememberedWhateverTheyHold()
{
    // Spaces, commas, semicolons, quotes, leading blanks, non-ASCII letters and backslashes must
    // all survive a save and a load unchanged.
    const QString source = QStringLiteral("/never/built with, spaces;and \"quotes\"");
    const QString output = QStringLiteral("  relative/ünïcode\\back");
    Control<QLineEdit>("sourceFolder")->setText(source);
    Control<QLineEdit>("outputFolder")->setText(output);
    // Destroying the dialog writes the folders; the next dialog reads them back.
    m_Dialog.reset();

    m_Dialog = MakeDialog();
    QCOMPARE(Control<QLineEdit>("sourceFolder")->text(), source);
    QCOMPARE(Control<QLineEdit>("outputFolder")->text(), output);
    // The settings file carries the test executable's name and sits in this test's configuration
    // folder.
    QVERIFY(QFile::exists(m_Config->filePath(QStringLiteral("tst_packagerdlg.ini"))));
}

void tst_PackagerDlg::emptyFoldersAreStoredAsEmptyKeys()
{
    // The dialog from init is destroyed with both folder fields empty, which writes the file read
    // below.
    m_Dialog.reset();
    QFile file(SettingsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Whole lines are compared, so empty folders must be written as keys with empty values, not
    // left out.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.contains("[Folders]"));
    QVERIFY(lines.contains("SourceFolder="));
    QVERIFY(lines.contains("OutputFolder="));
}

void tst_PackagerDlg::unwritableSettingsAreNoError()
{
    // A folder where the file should be cannot be written, even by root.
    m_Dialog.reset();
    QFile::remove(SettingsFilePath());
    // A folder with the settings file's path makes opening that file fail, both when the dialog
    // reads it and when it writes it.
    QVERIFY(QDir().mkpath(SettingsFilePath()));
    m_Dialog = MakeDialog();
    // A settings file that cannot be read leaves the fields empty.
    QVERIFY(Control<QLineEdit>("sourceFolder")->text().isEmpty());
    Control<QLineEdit>("sourceFolder")->setText(QStringLiteral("/somewhere"));
    m_Dialog.reset();
    // Destroying the dialog with a folder typed still leaves the folder in place, and the test
    // carries on without an error.
    QVERIFY(QFileInfo(SettingsFilePath()).isDir());
}

QTEST_MAIN(tst_PackagerDlg)
#include "tst_packagerdlg.moc"
