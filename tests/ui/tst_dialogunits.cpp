// Dialog units to pixels: a quarter of the base width across, an eighth of the base height down,
// rounded to the nearest pixel with halves away from zero.
#include <QFontMetrics>
#include <QTest>

#include "ui/dialog_units.h"
#include "ui/packager_look.h"

using namespace vk;

class tst_DialogUnits : public QObject
{
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
    void baseUnitsComeFromTheFont();
};

void tst_DialogUnits::converts_data()
{
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");

    QTest::newRow("dialog, 6 x 13") << 6 << 13 << QRect(0, 0, 404, 263) << QRect(0, 0, 606, 427);
    // 15 * 6 / 4 = 22.5 and 189 * 13 / 8 = 307.125: the half goes up, the rest down.
    QTest::newRow("token option, 6 x 13")
            << 6 << 13 << QRect(15, 189, 374, 10) << QRect(23, 307, 561, 16);
    QTest::newRow("banner, 7 x 16") << 7 << 16 << QRect(0, 0, 415, 60) << QRect(0, 0, 726, 120);
    QTest::newRow("date picker, 5 x 11")
            << 5 << 11 << QRect(135, 132, 180, 15) << QRect(169, 182, 225, 21);
}

void tst_DialogUnits::converts()
{
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    const DialogUnits dialogUnits(baseX, baseY);
    QCOMPARE(dialogUnits.ToPixels(units.x(), units.y(), units.width(), units.height()), pixels);
}

void tst_DialogUnits::baseUnitsComeFromTheFont()
{
    const QFont font = TemplateFont();
    const QFontMetrics metrics(font);
    const DialogUnits units(font);
    QCOMPARE(units.BaseY(), metrics.height());
    const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average letter width, rounded: within half a pixel of the exact mean.
    QVERIFY(qAbs(units.BaseX() - letters / 52.0) <= 0.5 + 1.0 / 52);
    QVERIFY(units.BaseX() > 0);
}

QTEST_MAIN(tst_DialogUnits)
#include "tst_dialogunits.moc"
