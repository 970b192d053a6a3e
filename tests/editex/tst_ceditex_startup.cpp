// The underscore rule right after program start, across two fields. A process of its own: the last
// accepted character is shared by every field of the program and never reset.
#include <QTest>

#include "tests/editex/editex_test_support.h"

using vk::test::ShownField;

class tst_CEditExStartup : public QObject
{
    Q_OBJECT

private slots:
    void underscoreRulesFromStart();
};

void tst_CEditExStartup::underscoreRulesFromStart()
{
    auto name = ShownField("", 0, 0);
    auto password = ShownField("", 0, 0);
    QVERIFY(name && password);

    QTest::keyClick(name.get(), '_');
    QCOMPARE(name->text(), QString()); // nothing accepted yet counts as an underscore
    QVERIFY(!name->CanUndo());

    QTest::keyClicks(name.get(), "a_");
    QCOMPARE(name->text(), QStringLiteral("a_"));
    QTest::keyClick(password.get(), '_'); // right after the other field's underscore
    QCOMPARE(password->text(), QString());

    QTest::keyClick(password.get(), 'b');
    QTest::keyClick(name.get(), '_'); // a letter in between, even in the other field
    QCOMPARE(name->text(), QStringLiteral("a__"));

    QTest::keyClick(name.get(), Qt::Key_Backspace);
    QTest::keyClick(password.get(), '_'); // Backspace in between
    QCOMPARE(password->text(), QStringLiteral("b_"));

    QTest::keyClicks(password.get(), ". -");
    QTest::keyClick(password.get(), '_'); // refused characters do not count
    QCOMPARE(password->text(), QStringLiteral("b_"));
}

QTEST_MAIN(tst_CEditExStartup)
#include "tst_ceditex_startup.moc"
