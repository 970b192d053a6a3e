// The real prompts: message boxes captioned with the application title, with the right icon and
// one OK button.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/dialog_prompts.h"
#include "ui/dialog_strings.h"

using namespace vk;

class tst_DialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void messageBoxes_data();
    void messageBoxes();
};

void tst_DialogPrompts::messageBoxes_data()
{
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
    int shownIcon = -1;
    QList<QAbstractButton *> buttons;
    // The box is modal: look at it from inside its own event loop, then press OK.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        shownIcon = int(box->icon());
        buttons = box->buttons();
        QVERIFY(box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    CMessageBoxPrompts prompts;
    if (warning)
        prompts.Warn(&owner, strings::kEnterSourceFolder);
    else
        prompts.Inform(&owner, strings::kComplete);

    QCOMPARE(title, QStringLiteral("Velmora Kestrin Packager"));
    QCOMPARE(text, warning ? strings::kEnterSourceFolder : strings::kComplete);
    QCOMPARE(shownIcon, icon);
    QCOMPARE(buttons.size(), 1);
}

QTEST_MAIN(tst_DialogPrompts)
#include "tst_dialogprompts.moc"
