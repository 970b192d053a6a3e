// How the window looks: banner, title, icon, colours and fonts. Everything goes through palettes
// and fonts of the widgets, so the platform's style still draws every control.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

namespace Ui {
class CPackagerDlg;
}
class QDialog;

namespace vk {

inline constexpr QColor kDialogColour{133, 158, 188};
inline constexpr QColor kPanelColour{148, 172, 196};
inline constexpr QColor kEditColour{255, 255, 255};

// The family that stands in for Tahoma: Tahoma itself where installed, else the closest sans serif.
[[nodiscard]] QString ControlFontFamily();
// The font the layout is measured in and the banner and the panel keep: 8 points at 96 dpi.
[[nodiscard]] QFont TemplateFont();
// The general font of the platform made 12 pixels high and weight 600.
[[nodiscard]] QFont ControlFont();

// The program icon in every size drawn for it.
[[nodiscard]] QIcon ProgramIcon();

// Title, icon, banner and colours.
void ApplyWindowLook(Ui::CPackagerDlg &form, QDialog *dialog);
// The control font on the 16 controls that carry text or take input.
void ApplyControlFont(Ui::CPackagerDlg &form);

} // namespace vk
