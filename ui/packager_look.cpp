/*
 * Gives the window its look through widget palettes and fonts. ApplyWindowLook sets the dialog's
 * title, icon, banner and background colour. It then paints the panel, the labels and check boxes
 * on it, and the input fields, each with a palette of its own. ApplyControlFont puts one bold font
 * on the controls that show text or take input. Both font builders take their family from
 * ControlFontFamily, so the template and control fonts share a family and differ in size, weight
 * and starting point.
 */
#include "ui/packager_look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPixmap>

#include "ui/dialog_strings.h"
#include "ui_packager_dlg.h"

namespace vk {

namespace {

// 8 points on the 96 dpi screen the layout was drawn for, as a whole pixel height.
constexpr int kTemplateFontPixels = 11;
constexpr int kControlFontPixels = 12;
constexpr int kControlFontWeight = 600;

// Window and Button both get the background, and setAutoFillBackground makes the widget fill it
// itself, so labels and check boxes show the panel colour rather than whatever their parent draws.
// Both text roles are forced black whatever the palette held before.
void PaintBackground(QWidget *widget, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    // Check boxes and radio buttons fill their background from the button role.
    palette.setColor(QPalette::Button, background);
    palette.setColor(QPalette::ButtonText, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Enabled input fields are white with black text; a disabled one takes the panel colour and keeps
// its black text, as the labels on the panel have.
void PaintField(QWidget *field)
{
    // Only the Base and Text roles are changed, per colour group; every other role keeps what the
    // field's palette already had.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Active, QPalette::Base, kEditColour);
    palette.setColor(QPalette::Inactive, QPalette::Base, kEditColour);
    palette.setColor(QPalette::Disabled, QPalette::Base, kPanelColour);
    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    field->setPalette(palette);
}

} // namespace

// Families are tried in array order and the first one the font database reports wins. When none is
// installed, the platform's general font family is used instead.
QString ControlFontFamily()
{
    // Tahoma's narrow cousins first, then the wider Verdana-like faces.
    static const char *const preferred[] = {"Tahoma",      "DejaVu Sans Condensed", "Verdana",
                                            "DejaVu Sans", "Liberation Sans",       "Noto Sans"};
    for (const char *family : preferred) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont TemplateFont()
{
    // Unlike ControlFont, this starts from the family alone rather than the application font. A
    // pixel size fixes the height regardless of the screen's dpi.
    QFont font(ControlFontFamily());
    font.setPixelSize(kTemplateFontPixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont ControlFont()
{
    // Starting from the application font keeps every attribute not set below; only family, style
    // hint, pixel size and weight are replaced.
    QFont font = QGuiApplication::font();
    font.setFamily(ControlFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kControlFontPixels);
    // setWeight takes the QFont::Weight enum, so the integer constant is cast to it.
    font.setWeight(QFont::Weight(kControlFontWeight));
    return font;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is registered with its own QSize, so Qt can choose the image drawn for the size it
    // needs instead of scaling one.
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vkpackager/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

void ApplyWindowLook(Ui::CPackagerDlg &form, QDialog *dialog)
{
    dialog->setWindowTitle(strings::kWindowTitle);
    dialog->setWindowIcon(ProgramIcon());

    form.banner->setPixmap(QPixmap(QStringLiteral(":/vkpackager/banner.png")));
    form.banner->setAlignment(Qt::AlignCenter);

    // Only the dialog's Window role changes here. The panel, the controls on it and the fields get
    // palettes of their own just below.
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, kDialogColour);
    dialog->setPalette(palette);

    // The panel and each listed label, note and check box are painted one by one with the panel
    // colour. The two radio-style protection options are in this list too.
    PaintBackground(form.panel, kPanelColour);
    QWidget *const onPanel[] = {form.sourceLabel,      form.outputLabel, form.passwordNote,
                                form.archiveNameLabel, form.expires,     form.passwordProtected,
                                form.tokenProtected};
    for (QWidget *control : onPanel)
        PaintBackground(control, kPanelColour);
    // These five input fields stay white while enabled and take the panel colour when disabled
    // (see PaintField).
    QWidget *const fields[] = {form.sourceFolder, form.outputFolder, form.viewerPassword,
                               form.archiveName, form.expiryDate};
    for (QWidget *field : fields)
        PaintField(field);
}

void ApplyControlFont(Ui::CPackagerDlg &form)
{
    // One font is built and set on each of the 16 listed controls. Any widget not in the list,
    // such as the banner and the panel, keeps the font it already had.
    const QFont font = ControlFont();
    QWidget *const controls[] = {
            form.passwordNote, form.outputLabel,       form.sourceLabel,    form.archiveNameLabel,
            form.sourceFolder, form.outputFolder,      form.archiveName,    form.browseSource,
            form.browseOutput, form.passwordProtected, form.tokenProtected, form.viewerPassword,
            form.expires,      form.expiryDate,        form.exitButton,     form.buildButton};
    for (QWidget *control : controls)
        control->setFont(font);
}

} // namespace vk
