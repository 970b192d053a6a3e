// The window's look read back from the widgets: palettes per kind of control, the pixels they
// paint, the banner, title, icon and the fonts of the 16 controls.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "tests/ui/scripted_prompts.h"
#include "ui/dialog_units.h"
#include "ui/packager_dlg.h"
#include "ui/packager_look.h"

using namespace vk;

// Checks the packager dialog's look by reading it back from the widgets. Before each test a fresh
// dialog is built with scripted prompts, a scripted builder and in-memory settings, then shown,
// and the test waits until the window is exposed. Checks cover palettes, fonts, alignment and
// pixels grabbed from the widgets. Each grab is scaled by the image's device pixel ratio, so a
// logical point lands on the same spot on high-density screens. The data-driven tests list control
// object names, which Control resolves and aborts on if absent.
class tst_PackagerLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndIcon();
    void bannerIsOurPictureCentred();
    void dialogBackground();
    void panelKindsPaintThePanelColour_data();
    void panelKindsPaintThePanelColour();
    void fieldsAreWhiteAndDisabledOnesThePanelColour_data();
    void fieldsAreWhiteAndDisabledOnesThePanelColour();
    void pushButtonsKeepThePlatformLook();
    void theSixteenControlsCarryTheControlFont_data();
    void theSixteenControlsCarryTheControlFont();
    void bannerAndPanelKeepTheTemplateFont();

private:
    // Looks up a descendant of the dialog by object name, typed as T. A missing name or a control
    // of another type both give null, which ends the run through qFatal instead of a null
    // dereference in a test.
    template <typename T = QWidget>
    T *Control(const QString &name) const
    {
        T *control = m_Dialog->findChild<T *>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }
    // The colour the dialog paints at a point given in dialog units.
    QColor PaintedAt(int x, int y) const;

    // Lives for the whole run, so the XDG_CONFIG_HOME set in initTestCase keeps pointing at an
    // existing folder until the last test ends.
    QTemporaryDir m_Config;
    testing::ScriptedPrompts m_Prompts;
    testing::ScriptedBuilder m_Builder;
    testing::MemorySettings m_Settings;
    // Rebuilt in init and reset in cleanup, so each test function sees a dialog in its starting
    // state. It is declared after the members it is built from, so those are constructed before it
    // and destroyed after it.
    std::unique_ptr<CPackagerDlg> m_Dialog;
};

void tst_PackagerLook::initTestCase()
{
    QVERIFY(m_Config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Config.path()));
    // Logged once, so the run's output shows which family ControlFontFamily picked on this
    // machine.
    qInfo("control font family: %s", qPrintable(ControlFontFamily()));
}

void tst_PackagerLook::init()
{
    m_Dialog = std::make_unique<CPackagerDlg>(m_Prompts, m_Builder, m_Settings);
    m_Dialog->show();
    // Grabs and geometry below need a laid-out, painted window, so the test waits here and fails
    // init if the window never appears.
    QVERIFY(QTest::qWaitForWindowExposed(m_Dialog.get()));
}

void tst_PackagerLook::cleanup()
{
    m_Dialog.reset();
}

QColor tst_PackagerLook::PaintedAt(int x, int y) const
{
    // Dialog units are converted with the template font's metrics. The result is then multiplied
    // by the device pixel ratio, because grab returns a physical-resolution image: at ratio 2,
    // pixel (50, 100) is read at (100, 200).
    const DialogUnits units(TemplateFont());
    const QImage image = m_Dialog->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(QPoint(units.ToPixelsX(x), units.ToPixelsY(y)) * scale);
}

void tst_PackagerLook::titleAndIcon()
{
    // Compared exactly, including the blank at each end of the title.
    QCOMPARE(m_Dialog->windowTitle(), QStringLiteral(" Velmora Kestrin Packager "));
    const QIcon icon = m_Dialog->windowIcon();
    QVERIFY(!icon.isNull());
    // Each of the four square sizes must be among the icon's own sizes, not just obtainable by
    // scaling; the failure message names the missing size.
    for (const int size : {16, 32, 48, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
}

void tst_PackagerLook::bannerIsOurPictureCentred()
{
    // 24-bit colour: a PNG of colour type 2 (RGB) with 8 bits per channel, no alpha.
    QFile file(QStringLiteral(":/vkpackager/banner.png"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Twenty-six bytes reach past the IHDR chunk's start: 8 signature + 4 length + 4 type + 4
    // width + 4 height puts the bit depth at offset 24 and the colour type at 25. Bytes 1 to 3 of
    // the signature are the ASCII letters checked next.
    const QByteArray header = file.read(26);
    QCOMPARE(header.mid(1, 3), QByteArray("PNG"));
    QCOMPARE(int(header.at(24)), 8);
    QCOMPARE(int(header.at(25)), 2);

    auto *banner = Control<QLabel>(QStringLiteral("banner"));
    const QImage picture(QStringLiteral(":/vkpackager/banner.png"));
    QCOMPARE(picture.size(), QSize(619, 102));
    // The label shows the picture at its own size, unscaled.
    QCOMPARE(banner->pixmap().size(), QSize(619, 102));
    QVERIFY(banner->alignment() & Qt::AlignHCenter);
    QVERIFY(banner->alignment() & Qt::AlignVCenter);

    // The picture's middle lands in the middle of its area.
    const QImage shown = banner->grab().toImage();
    // The picture's middle is (309, 51), that is 619/2 and 102/2 with integer division, and the
    // sampled point is scaled to the grab's physical pixels.
    const QPoint middle(banner->width() / 2, banner->height() / 2);
    QCOMPARE(shown.pixelColor(middle * shown.devicePixelRatio()).rgb(),
             picture.pixelColor(309, 51).rgb());
}

void tst_PackagerLook::dialogBackground()
{
    // Both the palette entry and the painted pixels are checked, since a palette colour only shows
    // where something fills with it.
    QCOMPARE(m_Dialog->palette().color(QPalette::Window), kDialogColour);
    // Beside the buttons, below the panel.
    QCOMPARE(PaintedAt(100, 248), kDialogColour);
    QCOMPARE(PaintedAt(3, 150), kDialogColour);
}

void tst_PackagerLook::panelKindsPaintThePanelColour_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"panel", "sourceLabel", "outputLabel", "passwordNote",
                             "archiveNameLabel", "expires", "passwordProtected", "tokenProtected"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_PackagerLook::panelKindsPaintThePanelColour()
{
    QFETCH(QString, name);
    QWidget *control = Control(name);
    // autoFillBackground makes the widget paint its own Window colour; without it the corner
    // sample below would read the parent's colour through the widget.
    QVERIFY(control->autoFillBackground());
    QCOMPARE(control->palette().color(QPalette::Window), kPanelColour);
    if (name != QLatin1String("panel"))
        QCOMPARE(control->palette().color(QPalette::WindowText), QColor(Qt::black));

    // The bottom right corner, clear of text, frame and indicator.
    const QImage image = control->grab().toImage();
    // Four logical pixels in from the right and bottom edges, scaled by the ratio before sampling.
    const QPoint corner(control->width() - 4, control->height() - 4);
    QCOMPARE(image.pixelColor(corner * image.devicePixelRatio()), kPanelColour);
}

void tst_PackagerLook::fieldsAreWhiteAndDisabledOnesThePanelColour_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"sourceFolder", "outputFolder", "viewerPassword", "archiveName", "expiryDate"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_PackagerLook::fieldsAreWhiteAndDisabledOnesThePanelColour()
{
    QFETCH(QString, name);
    QWidget *field = Control(name);
    const QPalette palette = field->palette();
    // Both colour groups are pinned: enabled fields fill with the edit colour, disabled ones with
    // the panel colour, and the text is black in both.
    QCOMPARE(palette.color(QPalette::Active, QPalette::Base), kEditColour);
    QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Base), kPanelColour);
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));

    // Sampled inside the frame at the right end, clear of the text and of the picker's button.
    const auto sample = [field] {
        const QImage image = field->grab().toImage();
        const QPoint inside(field->width() / 2, field->height() - 4);
        return image.pixelColor(inside * image.devicePixelRatio());
    };
    // The starting enabled state is not assumed; the same point is sampled after setting each
    // state in turn.
    field->setEnabled(true);
    QCOMPARE(sample(), kEditColour);
    field->setEnabled(false);
    QCOMPARE(sample(), kPanelColour);

    // The text of a disabled field is painted black, not greyed: its darkest pixel is black.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(QStringLiteral("MWMWMW"));
    const QImage image = field->grab().toImage();
    int darkest = 255;
    // The ratio is truncated before scaling, so a ratio of 1.5 gives a 3-pixel margin and 2 gives
    // 6.
    const int margin = 3 * int(image.devicePixelRatio()); // clear of the frame
    // Finds the lowest grey level over the inner area; greyed-out text would keep it well above
    // 40, while black antialiased glyphs reach it.
    for (int y = margin; y < image.height() - margin; ++y) {
        for (int x = margin; x < image.width() - margin; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    QVERIFY2(darkest < 40, qPrintable(QStringLiteral("darkest text pixel %1").arg(darkest)));
}

void tst_PackagerLook::pushButtonsKeepThePlatformLook()
{
    for (const char *name : {"buildButton", "exitButton", "browseSource", "browseOutput"}) {
        const QPalette palette = Control(QString::fromLatin1(name))->palette();
        // Buttons take the dialog colour as their Window colour, but their Button colour must
        // match the application palette, so the face is left to the platform style.
        QCOMPARE(palette.color(QPalette::Window), kDialogColour);
        QCOMPARE(palette.color(QPalette::Button), QApplication::palette().color(QPalette::Button));
    }
}

void tst_PackagerLook::theSixteenControlsCarryTheControlFont_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"passwordNote", "outputLabel", "sourceLabel", "archiveNameLabel", "sourceFolder",
          "outputFolder", "archiveName", "browseSource", "browseOutput", "passwordProtected",
          "tokenProtected", "viewerPassword", "expires", "expiryDate", "exitButton", "buildButton"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_PackagerLook::theSixteenControlsCarryTheControlFont()
{
    QFETCH(QString, name);
    const QFont font = Control(name)->font();
    // QFont::pixelSize returns -1 when a size was set in points, so this also proves the size was
    // given in pixels.
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(int(font.weight()), 600);
    QCOMPARE(font.family(), ControlFontFamily());
    QVERIFY(QFontDatabase::hasFamily(font.family()));
    // When the named family is installed it must be the one chosen; otherwise any installed family
    // returned by ControlFontFamily passes.
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        QCOMPARE(font.family(), QStringLiteral("Tahoma"));

    // What the font machinery actually resolved: 12 pixels and bold enough to show as such.
    const QFontInfo resolved(font);
    QCOMPARE(resolved.pixelSize(), 12);
    QVERIFY(resolved.weight() >= 600);
}

void tst_PackagerLook::bannerAndPanelKeepTheTemplateFont()
{
    for (const char *name : {"banner", "panel"}) {
        const QFont font = Control(QString::fromLatin1(name))->font();
        // Equality with TemplateFont covers every attribute; the next two lines pin what that font
        // must be, 11 pixels at normal weight.
        QCOMPARE(font, TemplateFont());
        QCOMPARE(font.pixelSize(), 11);
        QCOMPARE(int(font.weight()), int(QFont::Normal));
    }
}

QTEST_MAIN(tst_PackagerLook)
#include "tst_packagerlook.moc"
