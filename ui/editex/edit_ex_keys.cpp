// The key stage of CEditEx: keys are handled before QLineEdit sees them, and only keys that move
// the caret or the selection are left to QLineEdit, so that no edit escapes the history.
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/editex/delete_character_command.h"
#include "ui/editex/edit_ex.h"

namespace vk {

namespace {

constexpr char16_t kBackspace = u'\b';

Qt::KeyboardModifiers Modifiers(const QKeyEvent &event)
{
    return event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

bool IsCaretKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CEditEx::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && IsOwnKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

bool CEditEx::IsOwnKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = Modifiers(event);
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
        return true;
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Z:
        return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    default:
        return false;
    }
}

void CEditEx::TrackHeldKeys(const QKeyEvent &event)
{
    const bool pressed = event.type() == QEvent::KeyPress;
    // A held key repeats as pairs of release and press marked as repeats: it is still held.
    if (!pressed && event.isAutoRepeat())
        return;
    if (event.key() == Qt::Key_Shift)
        m_ShiftHeld = pressed;
    else
        m_ShiftHeld = event.modifiers().testFlag(Qt::ShiftModifier);
    if (event.key() == Qt::Key_Backspace)
        m_BackspaceHeld = pressed;
}

void CEditEx::keyReleaseEvent(QKeyEvent *event)
{
    TrackHeldKeys(*event);
    QLineEdit::keyReleaseEvent(event);
}

void CEditEx::focusOutEvent(QFocusEvent *event)
{
    // Keys released in another window are never seen here; the context menu taking the keys is
    // no such case, its keys are followed through its filter.
    if (event->reason() != Qt::PopupFocusReason) {
        m_ShiftHeld = false;
        m_BackspaceHeld = false;
    }
    QLineEdit::focusOutEvent(event);
}

void CEditEx::keyPressEvent(QKeyEvent *event)
{
    TrackHeldKeys(*event);
    if (HandleKeyDown(*event)) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (IsCaretKey(key) || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Moves and selections, and Enter, which QLineEdit reports and hands on to the dialog.
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool chord =
            Modifiers(*event) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!chord && !typed.isEmpty() && typed.front().unicode() >= 0x20 && typed.front() != u'\x7f') {
        for (const QChar character : typed)
            HandleCharacter(character.unicode());
        // Refused characters are swallowed silently.
        event->accept();
        return;
    }
    // Escape, Tab, function keys and chords belong to the window.
    event->ignore();
}

bool CEditEx::HandleKeyDown(const QKeyEvent &event)
{
    if (HandleClipboardKey(event))
        return true;
    const Qt::KeyboardModifiers modifiers = Modifiers(event);
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        // Alt+Backspace is an undo key elsewhere; in this single-line field it does nothing.
        return event.key() == Qt::Key_Backspace && (modifiers & Qt::AltModifier);
    }
    switch (event.key()) {
    case Qt::Key_Backspace:
        return HandleBackspaceKey(ctrl, shift);
    case Qt::Key_Delete:
        return HandleDeleteKey(ctrl, shift);
    case Qt::Key_A:
        if (!ctrl)
            return false;
        SetSelection(0, -1);
        ScrollCaret();
        return true;
    case Qt::Key_Y:
        if (!ctrl)
            return false;
        Redo();
        return true;
    case Qt::Key_Z:
        if (!ctrl)
            return false;
        Undo();
        return true;
    default:
        return false;
    }
}

// The keys the context menu advertises, and their older equivalents, do what its items do.
bool CEditEx::HandleClipboardKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = Modifiers(event);
    const bool ctrlOnly = modifiers == Qt::ControlModifier;
    const bool shiftOnly = modifiers == Qt::ShiftModifier;
    const int key = event.key();
    if ((ctrlOnly && key == Qt::Key_X) || (shiftOnly && key == Qt::Key_Delete)
        || key == Qt::Key_Cut)
        CutSelection();
    else if ((ctrlOnly && (key == Qt::Key_C || key == Qt::Key_Insert)) || key == Qt::Key_Copy)
        CopySelection();
    else if ((ctrlOnly && key == Qt::Key_V) || (shiftOnly && key == Qt::Key_Insert)
             || key == Qt::Key_Paste)
        RecordClipboardPaste();
    else
        return false;
    return true;
}

bool CEditEx::HandleBackspaceKey(bool ctrl, bool shift)
{
    const EditSelection selection = GetSelection();
    // A caret deletes the character before it; a selection deletes itself, so only its own start
    // must lie past the prefix.
    const bool hasSelection = selection.start != selection.end;
    if (hasSelection ? selection.start <= m_ProtectedEnd : GetCaretPosition() <= m_ProtectedEnd + 1)
        return true;
    if (ctrl) {
        if (shift)
            DeleteToStart();
        else
            DeletePreviousWord();
        return true;
    }
    // The Backspace character passes the filter and so allows the next underscore.
    s_LastAccepted = kBackspace;
    if (hasSelection)
        DeleteSelection(CDeleteSelectionCommand::SelectRestored);
    else
        DeleteCharacter(true);
    return true;
}

bool CEditEx::HandleDeleteKey(bool ctrl, bool shift)
{
    const EditSelection selection = GetSelection();
    if (GetCaretPosition() <= m_ProtectedEnd)
        return true;
    if (ctrl) {
        if (shift)
            DeleteToEnd();
        else
            DeleteNextWord();
        return true;
    }
    if (selection.start != selection.end)
        DeleteSelection(CDeleteSelectionCommand::SelectRestored);
    else if (GetCaretPosition() < static_cast<std::int32_t>(text().size()))
        DeleteCharacter(false);
    return true;
}

void CEditEx::DeleteCharacter(bool isBackspace)
{
    const std::u16string current = GetWindowText();
    const std::int32_t caret = GetCaretPosition();
    const auto length = static_cast<std::int32_t>(current.size());
    const auto at = [&](std::int32_t i) { return QChar(current[static_cast<std::size_t>(i)]); };
    // Half a surrogate pair is no character: the pair goes as one range, the caret restored on
    // the same side as for a single character.
    if (isBackspace && caret >= 2 && at(caret - 1).isLowSurrogate()
        && at(caret - 2).isHighSurrogate()) {
        SetSelection(caret - 2, caret);
        DeleteSelection(CDeleteSelectionCommand::CaretAtEnd);
    } else if (!isBackspace && caret + 1 < length && at(caret).isHighSurrogate()
               && at(caret + 1).isLowSurrogate()) {
        SetSelection(caret, caret + 2);
        DeleteSelection(CDeleteSelectionCommand::CaretAtStart);
    } else if (isBackspace ? caret > 0 : caret < length) {
        RecordAndExecute(std::make_unique<CDeleteCharacterCommand>(*this, isBackspace));
    }
}

bool CEditEx::AcceptsCharacter(char16_t c)
{
    const bool alphanumeric =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    // Backspace, which the filter also lets through, arrives as a key and never as typed text.
    return alphanumeric || (c == u'_' && s_LastAccepted != u'_');
}

void CEditEx::HandleCharacter(char16_t character)
{
    if (!AcceptsCharacter(character))
        return;
    s_LastAccepted = character;
    RecordInsertion(std::u16string(1, character));
}

void CEditEx::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const bool startsComposing = !event->preeditString().isEmpty() && hasSelectedText();
    if (commit.isEmpty() && event->replacementLength() == 0 && !startsComposing) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Committed text is typed through the filter; replacing text around the caret is not
    // offered, as nothing an input method composes could pass the filter anyway.
    for (const QChar character : commit)
        HandleCharacter(character.unicode());
    // QLineEdit would drop the selection silently when composing starts over it.
    if (!event->preeditString().isEmpty() && hasSelectedText())
        DeleteSelection(CDeleteSelectionCommand::SelectRestored);
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
    event->accept();
}

void CEditEx::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    // The selection paste of X11, at the click, recorded like any other paste.
    if (QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        const int position = cursorPositionAt(event->position().toPoint());
        SetSelection(position, position);
        RecordClipboardPaste(QClipboard::Selection);
    }
    event->accept();
}

} // namespace vk
