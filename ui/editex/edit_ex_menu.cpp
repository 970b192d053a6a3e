// The context menu of CEditEx: QLineEdit's standard menu, with its editing items replaced by items
// that go through the history, Redo directly below Undo, and the shortcut of every item after a
// tab.
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "ui/editex/edit_ex.h"

namespace vk {

namespace {

QString Label(const QAction &action)
{
    return action.text().section(u'\t', 0, 0);
}

// The item QLineEdit labels with label (translated as QLineEdit translates it), or null.
QAction *FindItem(const QMenu &menu, const char *label)
{
    const QString wanted = QLineEdit::tr(label);
    for (QAction *action : menu.actions()) {
        if (!action->isSeparator() && Label(*action) == wanted)
            return action;
    }
    return nullptr;
}

// Puts a new item in place of item: same label and state, its own target.
template <typename Slot>
QAction *Replace(QMenu &menu, QAction *item, CEditEx *edit, Slot slot)
{
    if (item == nullptr)
        return nullptr;
    auto *replacement = new QAction(item->text(), &menu);
    replacement->setEnabled(item->isEnabled());
    menu.insertAction(item, replacement);
    menu.removeAction(item);
    QObject::connect(replacement, &QAction::triggered, edit, slot);
    return replacement;
}

void SetShortcutText(QAction *item, const char *shortcut)
{
    if (item != nullptr && !item->text().isEmpty())
        item->setText(Label(*item) + u'\t' + QLatin1String(shortcut));
}

} // namespace

void CEditEx::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    AmendContextMenu(*menu);
    menu->installEventFilter(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool CEditEx::eventFilter(QObject *watched, QEvent *event)
{
    if (qobject_cast<QMenu *>(watched) != nullptr
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        TrackHeldKeys(*static_cast<QKeyEvent *>(event));
    return QLineEdit::eventFilter(watched, event);
}

void CEditEx::UndoFromMenu()
{
    if (m_ShiftHeld && m_BackspaceHeld)
        Redo();
    else
        Undo();
}

void CEditEx::AmendContextMenu(QMenu &menu)
{
    // Without an Undo item (a read-only field) there is nothing to amend.
    QAction *undo = Replace(menu, FindItem(menu, "&Undo"), this, [this] { UndoFromMenu(); });
    if (undo == nullptr)
        return;
    undo->setEnabled(CanUndo());

    QAction *redo = FindItem(menu, "&Redo");
    if (redo != nullptr)
        menu.removeAction(redo);
    redo = new QAction(QLineEdit::tr("&Redo"), &menu);
    const QList<QAction *> items = menu.actions();
    const auto below = items.indexOf(undo) + 1;
    menu.insertAction(below < items.size() ? items[below] : nullptr, redo);
    connect(redo, &QAction::triggered, this, [this] { Redo(); });
    redo->setEnabled(CanRedo());

    QAction *cut = Replace(menu, FindItem(menu, "Cu&t"), this, [this] { CutSelection(); });
    QAction *copy = Replace(menu, FindItem(menu, "&Copy"), this, [this] { CopySelection(); });
    QAction *paste =
            Replace(menu, FindItem(menu, "&Paste"), this, [this] { RecordClipboardPaste(); });
    QAction *clear = Replace(menu, FindItem(menu, "Delete"), this, [this] { ClearSelection(); });
    QAction *selectAll = FindItem(menu, "Select All");

    // Submenus (such as one inserting Unicode control characters) would type what the filter
    // refuses, past the history.
    for (QAction *action : menu.actions()) {
        if (action->menu() != nullptr)
            menu.removeAction(action);
    }

    SetShortcutText(undo, "Ctrl+Z");
    SetShortcutText(redo, "Ctrl+Y");
    SetShortcutText(cut, "Ctrl+X");
    SetShortcutText(copy, "Ctrl+C");
    SetShortcutText(paste, "Ctrl+V");
    SetShortcutText(clear, "Del");
    SetShortcutText(selectAll, "Ctrl+A");
}

} // namespace vk
