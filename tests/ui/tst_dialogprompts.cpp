// The real prompts: message boxes captioned with the application title, with the right icon and
// one OK button; the folder browser, which leaves no settings of its own behind.
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/dialog_prompts.h"
#include "ui/dialog_strings.h"

using namespace vk;

class tst_DialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxes_data();
    void messageBoxes();
    void folderBrowserWritesNoSettings_data();
    void folderBrowserWritesNoSettings();

private:
    // Configuration folder for the whole run, kept until the test object is destroyed, so
    // folderBrowserWritesNoSettings can still list it after the browser has closed.
    QTemporaryDir m_Config;
};

void tst_DialogPrompts::initTestCase()
{
    // Before anything reads settings: Qt takes the user's configuration folder once.
    QVERIFY(m_Config.isValid());
    // The path is encoded with the local file name encoding, so a folder name outside ASCII
    // reaches Qt unchanged.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Config.path()));
}

void tst_DialogPrompts::messageBoxes_data()
{
    // Each row pairs the kind of prompt with the icon the box must show; the icon is carried and
    // compared as an int.
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("icon");
    QTest::newRow("warning") << true << int(QMessageBox::Warning);
    QTest::newRow("information") << false << int(QMessageBox::Information);
}

void tst_DialogPrompts::messageBoxes()
{
    QFETCH(bool, warning);
    QFETCH(int, icon);
    QWidget owner;
    owner.show();

    QString title, text;
    // -1 is not a value of QMessageBox::Icon, so if the box is never seen this comparison fails.
    int shownIcon = -1;
    QList<QAbstractButton *> buttons;
    // The box is modal: look at it from inside its own event loop, then press OK.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failed check here returns from the lambda only; the failure is still recorded against
        // the running test.
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        shownIcon = int(box->icon());
        buttons = box->buttons();
        // button() returns null when the box has no OK button, so this check guards the click
        // below.
        QVERIFY(box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    // Warn and Inform block in the box's own event loop until the timer's click closes it; only
    // then do the comparisons below run.
    CMessageBoxPrompts prompts;
    if (warning)
        prompts.Warn(&owner, strings::kEnterSourceFolder);
    else
        prompts.Inform(&owner, strings::kComplete);

    QCOMPARE(title, QStringLiteral("Velmora Kestrin Packager"));
    QCOMPARE(text, warning ? strings::kEnterSourceFolder : strings::kComplete);
    QCOMPARE(shownIcon, icon);
    // The box's buttons are counted, so one button means OK is the only one.
    QCOMPARE(buttons.size(), 1);
}

void tst_DialogPrompts::folderBrowserWritesNoSettings_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("cancelled") << false;
    QTest::newRow("folder chosen") << true;
}

void tst_DialogPrompts::folderBrowserWritesNoSettings()
{
    QFETCH(bool, choose);
    QTemporaryDir start;
    QVERIFY(QDir(start.path()).mkdir(QStringLiteral("inner")));
    QWidget owner;
    owner.show();

    bool seen = false;
    // The timer fires every 20 ms and does nothing until a file dialog is the active modal widget,
    // so the test does not depend on how many event loop passes the browser needs to appear.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto *browser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (browser == nullptr)
            return;
        // Stopping first makes the handler act on the browser once.
        poll.stop();
        seen = true;
        if (choose) {
            browser->selectFile(start.filePath(QStringLiteral("inner")));
            QMetaObject::invokeMethod(browser, "accept");
        } else {
            browser->reject();
        }
    });
    poll.start();
    CMessageBoxPrompts prompts;
    // A cancelled browser yields an empty optional, and a chosen folder yields a path.
    const std::optional<QString> chosen =
            prompts.ChooseFolder(&owner, strings::kSelectSourceFolder, start.path());
    QVERIFY(seen);
    QCOMPARE(chosen.has_value(), choose);
    // Only the prefix is checked, so the check does not depend on how the browser spells the path
    // below the start folder.
    if (choose)
        QVERIFY(chosen->startsWith(start.path()));

    // Hidden and system entries are listed as well, so any file left in the configuration folder
    // fails the check below and is named in its message.
    const QStringList left = QDir(m_Config.path())
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

QTEST_MAIN(tst_DialogPrompts)
#include "tst_dialogprompts.moc"
