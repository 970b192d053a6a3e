// CEditEx: a single-line text field with unlimited undo and redo, a character filter for names and
// passwords, and an optional protected prefix.
//
// Every change to the text is recorded in the field's own history and made by the recorded command,
// so the history always matches the text:
// - typed characters and input method text pass a filter: a-z, A-Z, 0-9, and '_' unless the last
//   character accepted by any CEditEx of the program was also '_' (no "__" by typing);
// - Backspace and Delete delete a character or the selection; with Ctrl a word, with Ctrl+Shift
//   everything before the caret or after it;
// - Ctrl+Z undoes and Ctrl+Y redoes (Shift changes neither); Ctrl+A selects all; the Undo item
//   of the context menu redoes instead while Shift and Backspace are both held down;
// - Ctrl+X, Ctrl+C, Ctrl+V, Shift+Delete, Ctrl+Insert and Shift+Insert cut, copy and paste exactly
//   like the items of the context menu, which is QLineEdit's own with Undo and Redo driving this
//   history; middle-button paste is recorded too, drops are not accepted.
//
// Use from a dialog:
// - SetWindowText() replaces the text from outside: one undoable step while the field is visible
//   (even when the text does not change), not recorded while it is hidden. QLineEdit::setText() and
//   clear() behave the same, except that a call that changes nothing records nothing.
// - SetProtectedEnd() protects the characters up to that index from Backspace and Delete, including
//   their word and line forms; -1 (the default) protects nothing. Cut, paste and typing over a
//   selection are not restricted.
// - textEdited() is emitted after each edit made by the user, undo and redo included.
// QLineEdit's own undo stack is never used; do not enable dragging out of the field.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/editex/delete_selection_command.h"
#include "ui/editex/edit_history.h"
#include "ui/editex/edit_owner.h"

class QMenu;

namespace vk {

class CEditEx : public QLineEdit, public CEditExOwner
{
    Q_OBJECT

public:
    explicit CEditEx(QWidget *parent = nullptr);
    ~CEditEx() override;

    // Undoes or redoes one recorded edit; false when there was none.
    bool Undo();
    bool Redo();
    [[nodiscard]] bool CanUndo() const { return m_History.CanUndo(); }
    [[nodiscard]] bool CanRedo() const { return m_History.CanRedo(); }

    // Replaces the whole text from outside; see the file comment.
    void SetWindowText(const QString &text);

    // Index of the last protected character, -1 for none. Kept until set again.
    void SetProtectedEnd(int protectedEnd) { m_ProtectedEnd = protectedEnd; }
    [[nodiscard]] int ProtectedEnd() const { return m_ProtectedEnd; }

    // The owner operations the recorded commands use.
    [[nodiscard]] std::u16string GetWindowText() const override;
    void SetTextSilently(const std::u16string &text) override;
    [[nodiscard]] EditSelection GetSelection() const override;
    void SetSelection(std::int32_t start, std::int32_t end) override;
    void ScrollCaret() override;

    // 0 for white space, 1 for punctuation and symbols ('_' included), 2 for everything else: the
    // classes whose runs the word deletions remove.
    [[nodiscard]] static int CharacterClass(char16_t character);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Key stage: true when the key was handled here and must not reach QLineEdit.
    bool HandleKeyDown(const QKeyEvent &event);
    bool HandleClipboardKey(const QKeyEvent &event);
    bool HandleBackspaceKey(bool ctrl, bool shift);
    bool HandleDeleteKey(bool ctrl, bool shift);
    void DeleteToStart();
    void DeleteToEnd();
    void DeletePreviousWord();
    void DeleteNextWord();
    void SelectWordLeft(std::int32_t start, std::int32_t end);
    void SelectWordRight(std::int32_t anchor, std::int32_t from);
    // Deletes the character before (Backspace) or after the caret, a surrogate pair as a whole.
    void DeleteCharacter(bool isBackspace);
    [[nodiscard]] std::int32_t GetCaretPosition() const { return GetSelection().start; }

    // A typed character: filtered, then recorded and inserted.
    void HandleCharacter(char16_t character);
    [[nodiscard]] static bool AcceptsCharacter(char16_t character);
    // Records the insertion of text at the selection (replacing it) and makes it.
    void RecordInsertion(std::u16string text);
    // Pastes the clipboard text unchanged; false when the clipboard holds no text.
    bool RecordClipboardPaste(QClipboard::Mode mode = QClipboard::Clipboard);
    void CutSelection();
    void CopySelection();
    void ClearSelection();
    void DeleteSelection(CDeleteSelectionCommand::CaretPlacement placement);
    // Adds the command to the history, then performs it.
    void RecordAndExecute(std::unique_ptr<CEditExCommand> command);
    // After an edit made by the user.
    void NotifyEdited();
    // A change of the text this control did not make (QLineEdit::setText and its kin).
    void OnTextChanged(const QString &text);
    // The keys handled here that a shortcut elsewhere in the window must not take.
    [[nodiscard]] static bool IsOwnKey(const QKeyEvent &event);

    void AmendContextMenu(QMenu &menu);
    // The Undo item: Redo while Shift and Backspace are held, else Undo.
    void UndoFromMenu();
    // Follows Shift and Backspace through the key events this field, or the context menu it has
    // open, receives: the platform's keyboard state is not available everywhere, and the menu
    // takes the keys while it is open.
    void TrackHeldKeys(const QKeyEvent &event);

    CEditExHistory m_History;
    int m_ProtectedEnd = -1;
    // Nonzero while this control changes its own text.
    int m_OwnChange = 0;
    // The text as of the last change, to record a change made through QLineEdit's own setters.
    QString m_KnownText;
    bool m_ShiftHeld = false;
    bool m_BackspaceHeld = false;

    // The last character the filter accepted, in any field; starts as '_' so that no field can
    // begin with an underscore typed right after start-up.
    static char16_t s_LastAccepted;
};

} // namespace vk
