// Stand-in for the undoable edit field until it joins the tree: a plain line edit with the two
// members the dialog drives.
#pragma once

#include <QLineEdit>

namespace vk {

class CEditEx : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    void SetWindowText(const QString &text) { setText(text); }
    void SetProtectedEnd(int protectedEnd) { m_ProtectedEnd = protectedEnd; }
    [[nodiscard]] int ProtectedEnd() const { return m_ProtectedEnd; }

private:
    int m_ProtectedEnd = -1;
};

} // namespace vk
