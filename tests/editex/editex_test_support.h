// Helpers shared by the CEditEx widget tests.
#pragma once

#include <QString>
#include <QTest>
#include <memory>

#include "ui/editex/edit_ex.h"

namespace vk::test {

// A shown, focused field holding text (set while hidden, so not recorded) with the given selection.
inline std::unique_ptr<CEditEx> ShownField(const QString &text, int start, int end,
                                           int protectedEnd = -1)
{
    auto field = std::make_unique<CEditEx>();
    field->setText(text);
    field->SetProtectedEnd(protectedEnd);
    field->show();
    if (!QTest::qWaitForWindowExposed(field.get()))
        return nullptr;
    field->activateWindow();
    field->setFocus();
    field->SetSelection(start, end);
    return field;
}

inline int UndoAll(CEditEx &field)
{
    int steps = 0;
    while (field.Undo())
        ++steps;
    return steps;
}

inline int RedoAll(CEditEx &field)
{
    int steps = 0;
    while (field.Redo())
        ++steps;
    return steps;
}

} // namespace vk::test
