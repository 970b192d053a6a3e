#include "ui/editex/edit_ex.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <utility>

#include "ui/editex/insert_text_command.h"
#include "ui/editex/replace_selection_command.h"
#include "ui/editex/set_text_command.h"

namespace vk {

char16_t CEditEx::s_LastAccepted = u'_';

CEditEx::CEditEx(QWidget *parent) : QLineEdit(parent)
{
    // A drop would insert text past the history; dragging out is off by default and stays off.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &CEditEx::OnTextChanged);
}

CEditEx::~CEditEx() = default;

bool CEditEx::Undo()
{
    if (isReadOnly() || !m_History.Undo())
        return false;
    NotifyEdited();
    return true;
}

bool CEditEx::Redo()
{
    if (isReadOnly() || !m_History.Redo())
        return false;
    NotifyEdited();
    return true;
}

void CEditEx::SetWindowText(const QString &text)
{
    // While hidden the dialog is still filling in its fields: that is no edit to undo.
    if (isVisible())
        m_History.AddCommand(std::make_unique<CSetTextCommand>(*this));
    SetTextSilently(text.toStdU16String());
}

std::u16string CEditEx::GetWindowText() const
{
    return text().toStdU16String();
}

void CEditEx::SetTextSilently(const std::u16string &newText)
{
    struct OwnChange
    {
        explicit OwnChange(int &counter) : depth(counter) { ++depth; }
        ~OwnChange() { --depth; }
        int &depth;
    } guard(m_OwnChange);
    setText(QString::fromStdU16String(newText));
    m_KnownText = text();
}

EditSelection CEditEx::GetSelection() const
{
    if (hasSelectedText()) {
        const int start = selectionStart();
        return {start, start + static_cast<std::int32_t>(selectionLength())};
    }
    return {cursorPosition(), cursorPosition()};
}

void CEditEx::SetSelection(std::int32_t start, std::int32_t end)
{
    const auto length = static_cast<std::int32_t>(text().size());
    if (end < 0)
        end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (start > end)
        std::swap(start, end);
    if (start == end) {
        deselect();
        setCursorPosition(start);
    } else {
        setSelection(start, end - start); // the caret ends at end
    }
}

void CEditEx::ScrollCaret()
{
    // QLineEdit keeps its cursor in view whenever the cursor moves.
}

void CEditEx::RecordInsertion(std::u16string inserted)
{
    const EditSelection selection = GetSelection();
    const auto kept = static_cast<std::int64_t>(text().size()) - (selection.end - selection.start);
    // Only what fits under the length limit is inserted, and recorded.
    const auto room = std::max<std::int64_t>(maxLength() - kept, 0);
    if (static_cast<std::int64_t>(inserted.size()) > room)
        inserted.resize(static_cast<std::size_t>(room));
    if (selection.start == selection.end) {
        if (!inserted.empty())
            RecordAndExecute(std::make_unique<CInsertTextCommand>(*this, std::move(inserted)));
    } else {
        RecordAndExecute(std::make_unique<CReplaceSelectionCommand>(*this, std::move(inserted)));
    }
}

bool CEditEx::RecordClipboardPaste(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData(mode);
    if (mime == nullptr || !mime->hasText())
        return false;
    // Unchanged: line breaks and all, as far as the length limit allows.
    RecordInsertion(clipboard->text(mode).toStdU16String());
    return true;
}

void CEditEx::CutSelection()
{
    // As QLineEdit's menu: nothing leaves a password field.
    if (echoMode() != Normal || !hasSelectedText())
        return;
    CopySelection();
    DeleteSelection(CDeleteSelectionCommand::SelectRestored);
}

void CEditEx::CopySelection()
{
    copy();
}

void CEditEx::ClearSelection()
{
    if (hasSelectedText())
        DeleteSelection(CDeleteSelectionCommand::SelectRestored);
}

void CEditEx::DeleteSelection(CDeleteSelectionCommand::CaretPlacement placement)
{
    RecordAndExecute(std::make_unique<CDeleteSelectionCommand>(*this, placement));
}

void CEditEx::RecordAndExecute(std::unique_ptr<CEditExCommand> command)
{
    if (isReadOnly())
        return;
    CEditExCommand &added = *command;
    m_History.AddCommand(std::move(command));
    added.Execute();
    NotifyEdited();
}

void CEditEx::NotifyEdited()
{
    // The text is always written whole, which resets QLineEdit's own notion of a user edit.
    setModified(true);
    Q_EMIT textEdited(text());
}

void CEditEx::OnTextChanged(const QString &newText)
{
    if (m_OwnChange == 0 && newText != m_KnownText && isVisible())
        m_History.AddCommand(
                std::make_unique<CSetTextCommand>(*this, m_KnownText.toStdU16String()));
    m_KnownText = newText;
}

} // namespace vk
