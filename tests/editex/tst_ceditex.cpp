/*
 * Drives a real, shown and focused CEditEx with simulated keys, mouse clicks, input-method events
 * and context-menu actions, and checks its text, selection, clipboard and its own undo history.
 * Table-driven slots pair a _data function that adds rows with a test that fetches them, and most
 * start from ShownField, whose initial text is set while hidden and so is not recorded. After each
 * edit the tests undo with Ctrl+Z or Undo and compare the restored state. A seeded random run
 * checks that undoing everything always gives back the first text and that redoing returns to the
 * current one.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <random>

#include "tests/editex/editex_test_support.h"
#include "ui/editex/edit_ex.h"

using vk::CEditEx;
using vk::EditSelection;
using vk::test::ShownField;

namespace {

// Builds a list of key clicks, each with its own modifiers, to be replayed later by simulate.
QTestEventList Keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys)
{
    QTestEventList events;
    for (const auto &[key, modifiers] : keys)
        events.addKeyClick(key, modifiers);
    return events;
}

// One click per character, with no modifiers.
QTestEventList Typed(const QString &text)
{
    QTestEventList events;
    events.addKeyClicks(text);
    return events;
}

// The list owns its events: the second list's are cloned.
QTestEventList operator+(QTestEventList a, const QTestEventList &b)
{
    for (const QTestEvent *event : b)
        a.append(event->clone());
    return a;
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The popup the field opened for a context menu event.
QMenu *OpenContextMenu(CEditEx &field)
{
    // A keyboard-reason event, as if the keyboard's menu key asked for the menu, at a point inside
    // the field.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            field.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&field, &event);
    // Null when the field opened no popup, which every caller checks.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Matches only the part before the tab, since each item's text also carries its shortcut after a
// tab; null when no label matches.
QAction *Item(QMenu &menu, const QString &label)
{
    for (QAction *action : menu.actions()) {
        if (action->text().section(u'\t', 0, 0) == label)
            return action;
    }
    return nullptr;
}

} // namespace

// Each slot with a _data twin runs once per row that twin adds.
class tst_CEditEx : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void textFromOutside_data();
    void textFromOutside();
    void inputMethodTextIsFiltered();
    void contextMenuStatesAndShortcutTexts();
    void contextMenuItemsActLikeTheirKeys_data();
    void contextMenuItemsActLikeTheirKeys();
    void undoItemRedoesWhileShiftAndBackspaceAreHeld_data();
    void undoItemRedoesWhileShiftAndBackspaceAreHeld();
    void passwordFieldNeitherCutsNorCopies();
    void lengthLimitCutsThePastedText();
    void middleClickAndDropsLeaveTheHistoryInStep();
    void readOnlyFieldTakesNoEdits();
    void userEditsAreReportedOutsideChangesAreNot();
    void windowKeysPassThrough_data();
    void windowKeysPassThrough();
    void randomKeyPresses_data();
    void randomKeyPresses();
};

// Each row gives a starting field, key events, the expected text, selection and clipboard, and how
// many entries are left to undo together with the state the first undo must give.
void tst_CEditEx::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("protectedEnd");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedStart");
    QTest::addColumn<int>("expectedEnd");
    // Recorded entries left to undo; the first of them undone gives undoText and its selection.
    QTest::addColumn<int>("undoable");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<int>("undoStart");
    QTest::addColumn<int>("undoEnd");
    QTest::addColumn<QString>("expectedClipboard");

    const QString clip = QStringLiteral("clip");
    const auto ctrlZ = Keys({{Qt::Key_Z, kCtrl}});
    const auto ctrlY = Keys({{Qt::Key_Y, kCtrl}});

    // Three typed letters are three entries; after three undos and three redos all three are on
    // the undo side again, and the first undo gives "ab".
    QTest::newRow("abc, three Ctrl+Z, three Ctrl+Y")
            << "" << 0 << 0 << -1 << clip
            << Typed("abc") + ctrlZ + ctrlZ + ctrlZ + ctrlY + ctrlY + ctrlY << "abc" << 3 << 3 << 3
            << "ab" << 2 << 2 << clip;
    // All three entries are undone here, so undoable is 0 and the undo columns go unused.
    QTest::newRow("abc, three Ctrl+Z empty the field")
            << "" << 0 << 0 << -1 << clip << Typed("abc") + ctrlZ + ctrlZ + ctrlZ << "" << 0 << 0
            << 0 << "" << 0 << 0 << clip;
    QTest::newRow("Ctrl+Shift+Z undoes too")
            << "" << 0 << 0 << -1 << clip << Typed("ab") + Keys({{Qt::Key_Z, kCtrlShift}}) << "a"
            << 1 << 1 << 1 << "" << 0 << 0 << clip;
    QTest::newRow("Ctrl+Shift+Y redoes too")
            << "" << 0 << 0 << -1 << clip << Typed("ab") + ctrlZ + Keys({{Qt::Key_Y, kCtrlShift}})
            << "ab" << 2 << 2 << 2 << "a" << 1 << 1 << clip;
    // These characters are refused: the text stays and nothing is recorded.
    QTest::newRow("space, full stop, hyphen, backslash refused")
            << "ab" << 2 << 2 << -1 << clip << Typed(" .-\\") << "ab" << 2 << 2 << 0 << "" << 0 << 0
            << clip;
    QTest::newRow("Ctrl and a letter types nothing")
            << "ab" << 2 << 2 << -1 << clip << Keys({{Qt::Key_B, kCtrl}, {Qt::Key_H, kCtrl}})
            << "ab" << 2 << 2 << 0 << "" << 0 << 0 << clip;
    // A second underscore right after one is refused, so "a__" gives "a_" with two entries.
    QTest::newRow("no second underscore in a row") << "" << 0 << 0 << -1 << clip << Typed("a__")
                                                   << "a_" << 2 << 2 << 2 << "a" << 1 << 1 << clip;
    // After Backspace removes the underscore a new one is accepted: a, the underscore, the
    // Backspace and the new underscore make four entries.
    QTest::newRow("underscore again after Backspace")
            << "" << 0 << 0 << -1 << clip
            << Typed("a_") + Keys({{Qt::Key_Backspace, kNone}}) + Typed("_") << "a_" << 2 << 2 << 4
            << "a" << 1 << 1 << clip;
    QTest::newRow("my_file typed") << "" << 0 << 0 << -1 << clip << Typed("my_file") << "my_file"
                                   << 7 << 7 << 7 << "my_fil" << 6 << 6 << clip;

    // With protectedEnd 6 the rows show that the characters up to and including index 6,
    // "abcdef_", are kept: Backspace at 7 or Delete at 6 would remove that underscore and records
    // nothing, while Backspace at 8 or Delete at 7 removes the n.
    const QString prefixed = QStringLiteral("abcdef_name");
    for (int caret : {0, 5, 7}) {
        QTest::addRow("protected, Backspace at %d", caret)
                << prefixed << caret << caret << 6 << clip << Keys({{Qt::Key_Backspace, kNone}})
                << prefixed << caret << caret << 0 << "" << 0 << 0 << clip;
        QTest::addRow("protected, Ctrl+Backspace at %d", caret)
                << prefixed << caret << caret << 6 << clip << Keys({{Qt::Key_Backspace, kCtrl}})
                << prefixed << caret << caret << 0 << "" << 0 << 0 << clip;
    }
    for (int caret : {0, 6}) {
        QTest::addRow("protected, Delete at %d", caret)
                << prefixed << caret << caret << 6 << clip << Keys({{Qt::Key_Delete, kNone}})
                << prefixed << caret << caret << 0 << "" << 0 << 0 << clip;
        QTest::addRow("protected, Ctrl+Shift+Delete at %d", caret)
                << prefixed << caret << caret << 6 << clip << Keys({{Qt::Key_Delete, kCtrlShift}})
                << prefixed << caret << caret << 0 << "" << 0 << 0 << clip;
    }
    QTest::newRow("protected, Backspace at 8 deletes n")
            << prefixed << 8 << 8 << 6 << clip << Keys({{Qt::Key_Backspace, kNone}}) << "abcdef_ame"
            << 7 << 7 << 1 << prefixed << 8 << 8 << clip;
    QTest::newRow("protected, Delete at 7 deletes n")
            << prefixed << 7 << 7 << 6 << clip << Keys({{Qt::Key_Delete, kNone}}) << "abcdef_ame"
            << 7 << 7 << 1 << prefixed << 7 << 7 << clip;
    // A selection reaching into the protected part is not deleted at all, while one wholly after
    // it, 7..9, is.
    QTest::newRow("protected, Backspace over a selection inside the prefix")
            << prefixed << 3 << 9 << 6 << clip << Keys({{Qt::Key_Backspace, kNone}}) << prefixed
            << 3 << 9 << 0 << "" << 0 << 0 << clip;
    QTest::newRow("protected, Backspace over a selection after the prefix")
            << prefixed << 7 << 9 << 6 << clip << Keys({{Qt::Key_Backspace, kNone}}) << "abcdef_me"
            << 7 << 7 << 1 << prefixed << 7 << 9 << clip;
    // Deleting to the start stops after the protected part; in "abcdef__x" the word deletion from
    // 8 removes only the second underscore.
    QTest::newRow("protected, Ctrl+Shift+Backspace keeps the prefix")
            << prefixed << 11 << 11 << 6 << clip << Keys({{Qt::Key_Backspace, kCtrlShift}})
            << "abcdef_" << 7 << 7 << 1 << prefixed << 11 << 11 << clip;
    QTest::newRow("protected, Ctrl+Backspace stops at the prefix")
            << "abcdef__x" << 8 << 8 << 6 << clip << Keys({{Qt::Key_Backspace, kCtrl}})
            << "abcdef_x" << 7 << 7 << 1 << "abcdef__x" << 8 << 8 << clip;

    // Nothing to delete on that side, so nothing is recorded.
    QTest::newRow("Backspace at 0 records nothing")
            << "abc" << 0 << 0 << -1 << clip << Keys({{Qt::Key_Backspace, kNone}}) << "abc" << 0
            << 0 << 0 << "" << 0 << 0 << clip;
    QTest::newRow("Delete at the end records nothing")
            << "abc" << 3 << 3 << -1 << clip << Keys({{Qt::Key_Delete, kNone}}) << "abc" << 3 << 3
            << 0 << "" << 0 << 0 << clip;
    // Backspace over a selection deletes it, and the undo selects it again.
    QTest::newRow("Backspace deletes a selection starting at 0")
            << "abc" << 0 << 3 << -1 << clip << Keys({{Qt::Key_Backspace, kNone}}) << "" << 0 << 0
            << 1 << "abc" << 0 << 3 << clip;
    QTest::newRow("Shift+Backspace is Backspace")
            << "abc" << 3 << 3 << -1 << clip << Keys({{Qt::Key_Backspace, kShift}}) << "ab" << 2
            << 2 << 1 << "abc" << 3 << 3 << clip;
    // Undoing a Delete leaves the caret where it was, in front of the restored character.
    QTest::newRow("Delete in abcd, undo keeps the caret in front")
            << "abcd" << 1 << 1 << -1 << clip << Keys({{Qt::Key_Delete, kNone}}) << "acd" << 1 << 1
            << 1 << "abcd" << 1 << 1 << clip;
    QTest::newRow("Alt+Backspace does nothing")
            << "abc" << 3 << 3 << -1 << clip << Keys({{Qt::Key_Backspace, Qt::AltModifier}})
            << "abc" << 3 << 3 << 0 << "" << 0 << 0 << clip;
    // Backspace and Delete remove both units of a surrogate pair at once, so one entry restores
    // them together.
    QTest::newRow("Backspace removes a surrogate pair whole")
            << QString::fromUtf8("a\xF0\x9F\x98\x80z") << 3 << 3 << -1 << clip
            << Keys({{Qt::Key_Backspace, kNone}}) << "az" << 1 << 1 << 1
            << QString::fromUtf8("a\xF0\x9F\x98\x80z") << 3 << 3 << clip;
    QTest::newRow("Delete removes a surrogate pair whole")
            << QString::fromUtf8("a\xF0\x9F\x98\x80z") << 1 << 1 << -1 << clip
            << Keys({{Qt::Key_Delete, kNone}}) << "az" << 1 << 1 << 1
            << QString::fromUtf8("a\xF0\x9F\x98\x80z") << 1 << 1 << clip;

    // Ctrl+Backspace removes the word before the caret together with any blanks after it, and an
    // underscore ends a word, so "my_file" keeps "my_".
    QTest::newRow("Ctrl+Backspace after foo bar")
            << "foo bar" << 7 << 7 << -1 << clip << Keys({{Qt::Key_Backspace, kCtrl}}) << "foo "
            << 4 << 4 << 1 << "foo bar" << 7 << 7 << clip;
    QTest::newRow("Ctrl+Backspace after foo bar and two blanks")
            << "foo bar  " << 9 << 9 << -1 << clip << Keys({{Qt::Key_Backspace, kCtrl}}) << "foo "
            << 4 << 4 << 1 << "foo bar  " << 9 << 9 << clip;
    QTest::newRow("Ctrl+Backspace after my_file")
            << "my_file" << 7 << 7 << -1 << clip << Keys({{Qt::Key_Backspace, kCtrl}}) << "my_" << 3
            << 3 << 1 << "my_file" << 7 << 7 << clip;
    // Ctrl+Delete at 0 removes "foo ", the word and the blank after it.
    QTest::newRow("Ctrl+Delete at 0 of foo bar")
            << "foo bar" << 0 << 0 << -1 << clip << Keys({{Qt::Key_Delete, kCtrl}}) << "bar" << 0
            << 0 << 1 << "foo bar" << 0 << 0 << clip;
    // With "oo " selected, Ctrl+Delete removes the selection together with the next word and its
    // blank, leaving "fbaz"; the undo leaves a caret at 1 rather than the selection.
    QTest::newRow("Ctrl+Delete takes the selection with the word")
            << "foo bar baz" << 1 << 4 << -1 << clip << Keys({{Qt::Key_Delete, kCtrl}}) << "fbaz"
            << 1 << 1 << 1 << "foo bar baz" << 1 << 1 << clip;
    // Deleting to the start is one entry; from a selection it deletes up to the selection's end,
    // 0..5, and the undo puts the caret at 5.
    QTest::newRow("Ctrl+Shift+Backspace, one command")
            << "hello world" << 6 << 6 << -1 << clip << Keys({{Qt::Key_Backspace, kCtrlShift}})
            << "world" << 0 << 0 << 1 << "hello world" << 6 << 6 << clip;
    QTest::newRow("Ctrl+Shift+Backspace to the selection end")
            << "hello world" << 2 << 5 << -1 << clip << Keys({{Qt::Key_Backspace, kCtrlShift}})
            << " world" << 0 << 0 << 1 << "hello world" << 5 << 5 << clip;
    // Deleting to the end from 5 leaves "hello" as one entry.
    QTest::newRow("Ctrl+Shift+Delete, one command")
            << "hello world" << 5 << 5 << -1 << clip << Keys({{Qt::Key_Delete, kCtrlShift}})
            << "hello" << 5 << 5 << 1 << "hello world" << 5 << 5 << clip;

    // Typing over a selection is one entry whose undo selects the replaced text again.
    QTest::newRow("typing over a selection")
            << "hello world" << 6 << 11 << -1 << clip << Typed("X") << "hello X" << 7 << 7 << 1
            << "hello world" << 6 << 11 << clip;
    // Select All records nothing, so typing x is the only entry and its undo selects all of "abc".
    QTest::newRow("Ctrl+A then typing")
            << "abc" << 1 << 1 << -1 << clip << Keys({{Qt::Key_A, kCtrl}}) + Typed("x") << "x" << 1
            << 1 << 1 << "abc" << 0 << 3 << clip;
    // Shift+Left twice selects 2..4 without recording; Delete then removes it as one entry.
    QTest::newRow("Shift+Left selects, Delete deletes it")
            << "abcd" << 4 << 4 << -1 << clip
            << Keys({{Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}, {Qt::Key_Delete, kNone}})
            << "ab" << 2 << 2 << 1 << "abcd" << 2 << 4 << clip;
    QTest::newRow("Home, then typing")
            << "bc" << 2 << 2 << -1 << clip << Keys({{Qt::Key_Home, kNone}}) + Typed("a") << "abc"
            << 1 << 1 << 1 << "bc" << 0 << 0 << clip;
    QTest::newRow("Ctrl+Z and Ctrl+Y with nothing to do")
            << "abc" << 1 << 1 << -1 << clip << ctrlZ + ctrlY << "abc" << 1 << 1 << 0 << "" << 0
            << 0 << clip;

    // Cut puts the selection on the clipboard as one entry; without a selection it does nothing.
    QTest::newRow("Ctrl+X cuts") << "hello world" << 0 << 6 << -1 << clip
                                 << Keys({{Qt::Key_X, kCtrl}}) << "world" << 0 << 0 << 1
                                 << "hello world" << 0 << 6 << "hello ";
    QTest::newRow("Shift+Delete cuts")
            << "hello world" << 6 << 11 << -1 << clip << Keys({{Qt::Key_Delete, kShift}})
            << "hello " << 6 << 6 << 1 << "hello world" << 6 << 11 << "world";
    QTest::newRow("Ctrl+X without a selection does nothing")
            << "hello" << 2 << 2 << -1 << clip << Keys({{Qt::Key_X, kCtrl}}) << "hello" << 2 << 2
            << 0 << "" << 0 << 0 << clip;
    // Copying changes only the clipboard and records nothing.
    QTest::newRow("Ctrl+C copies") << "hello" << 1 << 3 << -1 << clip << Keys({{Qt::Key_C, kCtrl}})
                                   << "hello" << 1 << 3 << 0 << "" << 0 << 0 << "el";
    QTest::newRow("Ctrl+Insert copies")
            << "hello" << 1 << 3 << -1 << clip << Keys({{Qt::Key_Insert, kCtrl}}) << "hello" << 1
            << 3 << 0 << "" << 0 << 0 << "el";
    // Paste keeps line breaks; the caret lands after the five pasted units, at 6.
    QTest::newRow("Ctrl+V pastes line breaks and all")
            << "xy" << 1 << 1 << -1 << "a\nb c" << Keys({{Qt::Key_V, kCtrl}}) << "xa\nb cy" << 6
            << 6 << 1 << "xy" << 1 << 1 << "a\nb c";
    QTest::newRow("Shift+Insert pastes over the selection")
            << "hello" << 0 << 5 << -1 << "bye" << Keys({{Qt::Key_Insert, kShift}}) << "bye" << 3
            << 3 << 1 << "hello" << 0 << 5 << "bye";
}

// Runs one row, then walks back to the starting text through the history alone.
void tst_CEditEx::keys()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, protectedEnd);
    QFETCH(QString, clipboard);
    QFETCH(QTestEventList, events);
    QFETCH(QString, expected);
    QFETCH(int, expectedStart);
    QFETCH(int, expectedEnd);
    QFETCH(int, undoable);
    QFETCH(QString, undoText);
    QFETCH(int, undoStart);
    QFETCH(int, undoEnd);
    QFETCH(QString, expectedClipboard);

    // Each row starts from its own clipboard text, which the paste rows insert and the cut and
    // copy rows replace.
    QGuiApplication::clipboard()->setText(clipboard);
    auto field = ShownField(text, start, end, protectedEnd);
    QVERIFY(field);
    events.simulate(field.get());

    QCOMPARE(field->text(), expected);
    QCOMPARE(field->GetSelection(), (EditSelection{expectedStart, expectedEnd}));
    QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    // The first Ctrl+Z is checked on its own, since it is the one whose text and selection each
    // row gives.
    if (undoable > 0) {
        QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
        QCOMPARE(field->text(), undoText);
        QCOMPARE(field->GetSelection(), (EditSelection{undoStart, undoEnd}));
    }
    // Exactly the remaining undoable - 1 entries must undo; in the underscore row with four
    // entries, one undo is checked above and three follow here.
    QCOMPARE(vk::test::UndoAll(*field), std::max(undoable - 1, 0));
    if (undoable > 0)
        QCOMPARE(field->text(), text);
    QCOMPARE(field->CanUndo(), false);
}

// SetWindowText on a visible field records an entry even for the same text, QLineEdit::setText
// records only a real change, and a hidden field records neither.
void tst_CEditEx::textFromOutside_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("throughQLineEdit");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<bool>("recorded");

    QTest::newRow("visible, new text") << true << false << "new" << true;
    QTest::newRow("visible, same text") << true << false << "old" << true;
    QTest::newRow("hidden, new text") << false << false << "new" << false;
    QTest::newRow("visible, QLineEdit::setText") << true << true << "new" << true;
    QTest::newRow("visible, QLineEdit::setText, same text") << true << true << "old" << false;
    QTest::newRow("hidden, QLineEdit::setText") << false << true << "new" << false;
}

void tst_CEditEx::textFromOutside()
{
    QFETCH(bool, visible);
    QFETCH(bool, throughQLineEdit);
    QFETCH(QString, newText);
    QFETCH(bool, recorded);

    auto field = ShownField("old", 1, 1);
    QVERIFY(field);
    if (!visible)
        field->hide();
    if (throughQLineEdit)
        field->setText(newText);
    else
        field->SetWindowText(newText);
    QCOMPARE(field->text(), newText);
    QCOMPARE(field->CanUndo(), recorded);
    // Hidden rows and the unchanged setText row end here, since they recorded nothing.
    if (!recorded)
        return;
    field->show();
    QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
    QCOMPARE(field->text(), QStringLiteral("old"));
    // The undo selects the whole old text, and the redo below selects the whole new text.
    QCOMPARE(field->GetSelection(), (EditSelection{0, 3}));
    QTest::keyClick(field.get(), Qt::Key_Y, kCtrl);
    QCOMPARE(field->text(), newText);
    QCOMPARE(field->GetSelection(), (EditSelection{0, static_cast<int>(newText.size())}));
}

// Typed keys and committed input-method text pass the same filter, with one entry per accepted
// character.
void tst_CEditEx::inputMethodTextIsFiltered()
{
    auto field = ShownField("", 0, 0);
    QVERIFY(field);
    // Typing q first gives one entry before the commit.
    QTest::keyClick(field.get(), Qt::Key_Q);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("a b_\u00e9__c"));
    QApplication::sendEvent(field.get(), &committed);
    // From the commit only a, b, the first underscore and c are kept: the space, the accented
    // letter and the two later underscores are dropped.
    QCOMPARE(field->text(), QStringLiteral("qab_c"));
    // q plus four kept characters make five entries.
    QCOMPARE(vk::test::UndoAll(*field), 5);

    // Composing over a selection first deletes it as an undoable step.
    field->SetWindowText("xyz");
    field->SetSelection(0, 3);
    QInputMethodEvent composing(QStringLiteral("k"), {});
    QApplication::sendEvent(field.get(), &composing);
    QCOMPARE(field->text(), QString());
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("k"));
    QApplication::sendEvent(field.get(), &done);
    QCOMPARE(field->text(), QStringLiteral("k"));
    // Two undos: the first removes the committed k, the second restores the deleted selection and
    // selects it again.
    QVERIFY(field->Undo());
    QVERIFY(field->Undo());
    QCOMPARE(field->text(), QStringLiteral("xyz"));
    QCOMPARE(field->GetSelection(), (EditSelection{0, 3}));
}

// Opens the menu in four history states and checks the enabled state of Undo and Redo and the
// shortcut text of every item.
void tst_CEditEx::contextMenuStatesAndShortcutTexts()
{
    auto field = ShownField("", 0, 0);
    QVERIFY(field);
    struct Expected
    {
        bool undo;
        bool redo;
    };
    const auto check = [&](Expected expected) {
        QMenu *menu = OpenContextMenu(*field);
        QVERIFY(menu);
        const QList<QAction *> items = menu->actions();
        // Labels are looked up through QLineEdit's translations, the same texts the checks below
        // expect before the tab.
        QAction *undo = Item(*menu, QLineEdit::tr("&Undo"));
        QAction *redo = Item(*menu, QLineEdit::tr("&Redo"));
        QVERIFY(undo && redo);
        // Redo must sit right after Undo.
        QCOMPARE(items.indexOf(redo), items.indexOf(undo) + 1);
        QCOMPARE(undo->isEnabled(), expected.undo);
        QCOMPARE(redo->isEnabled(), expected.redo);
        const std::pair<const char *, const char *> shortcuts[] = {
                {"&Undo", "Ctrl+Z"},     {"&Redo", "Ctrl+Y"},  {"Cu&t", "Ctrl+X"},
                {"&Copy", "Ctrl+C"},     {"&Paste", "Ctrl+V"}, {"Delete", "Del"},
                {"Select All", "Ctrl+A"}};
        for (const auto &[label, shortcut] : shortcuts) {
            QAction *item = Item(*menu, QLineEdit::tr(label));
            QVERIFY2(item, label);
            QCOMPARE(item->text(), QLineEdit::tr(label) + u'\t' + QLatin1String(shortcut));
        }
        menu->close();
    };
    // Empty history; after typing only Undo; after undoing only Redo; a new key empties the redo
    // side again.
    check({false, false});
    QTest::keyClick(field.get(), Qt::Key_A);
    check({true, false});
    QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
    check({false, true});
    QTest::keyClick(field.get(), Qt::Key_B);
    check({true, false});
}

// Each row names a menu item, the key that must act the same, and the selection to set first; the
// clipboard and delete items get a real selection, 1..4.
void tst_CEditEx::contextMenuItemsActLikeTheirKeys_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    QTest::newRow("Undo") << QLineEdit::tr("&Undo") << Keys({{Qt::Key_Z, kCtrl}}) << 2 << 2;
    QTest::newRow("Redo") << QLineEdit::tr("&Redo") << Keys({{Qt::Key_Y, kCtrl}}) << 2 << 2;
    QTest::newRow("Cut") << QLineEdit::tr("Cu&t") << Keys({{Qt::Key_X, kCtrl}}) << 1 << 4;
    QTest::newRow("Copy") << QLineEdit::tr("&Copy") << Keys({{Qt::Key_C, kCtrl}}) << 1 << 4;
    QTest::newRow("Paste") << QLineEdit::tr("&Paste") << Keys({{Qt::Key_V, kCtrl}}) << 1 << 4;
    QTest::newRow("Delete") << QLineEdit::tr("Delete") << Keys({{Qt::Key_Delete, kNone}}) << 1 << 4;
    QTest::newRow("Select All") << QLineEdit::tr("Select All") << Keys({{Qt::Key_A, kCtrl}}) << 2
                                << 2;
}

// The same history, text and selection, once through the menu item and once through the key:
// both must end alike, and both must undo alike.
void tst_CEditEx::contextMenuItemsActLikeTheirKeys()
{
    QFETCH(QString, item);
    QFETCH(QTestEventList, keys);
    QFETCH(int, start);
    QFETCH(int, end);

    struct Outcome
    {
        QString text;
        EditSelection selection;
        QString clipboard;
        QString undone;
    };
    // Builds the same state for both runs: five typed entries, two undone and one redone, leaving
    // "abcd" with one entry to redo, so both Undo and Redo have work.
    const auto run = [&](bool throughMenu, Outcome &outcome) {
        // Reset for each run, since Cut or Copy in the first run changes it.
        QGuiApplication::clipboard()->setText(QStringLiteral("P"));
        auto field = ShownField("", 0, 0);
        QVERIFY(field);
        QTest::keyClicks(field.get(), "abcde");
        QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
        QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
        QTest::keyClick(field.get(), Qt::Key_Y, kCtrl); // "abcd", one redo left
        field->SetSelection(start, end);
        if (throughMenu) {
            QMenu *menu = OpenContextMenu(*field);
            QVERIFY(menu);
            QAction *action = Item(*menu, item);
            QVERIFY(action);
            // The item must be enabled, so the menu run really acts rather than matching the key
            // run by doing nothing.
            QVERIFY(action->isEnabled());
            action->trigger();
            menu->close();
        } else {
            keys.simulate(field.get());
        }
        outcome.text = field->text();
        outcome.selection = field->GetSelection();
        outcome.clipboard = QGuiApplication::clipboard()->text();
        // Undoing everything must reach the empty start in both runs, so the menu item's change is
        // recorded as the key's is.
        vk::test::UndoAll(*field);
        outcome.undone = field->text();
    };
    Outcome byMenu, byKey;
    run(true, byMenu);
    run(false, byKey);
    QCOMPARE(byMenu.text, byKey.text);
    QCOMPARE(byMenu.selection, byKey.selection);
    QCOMPARE(byMenu.clipboard, byKey.clipboard);
    QCOMPARE(byMenu.undone, byKey.undone);
    QCOMPARE(byKey.undone, QString());
}

void tst_CEditEx::undoItemRedoesWhileShiftAndBackspaceAreHeld_data()
{
    QTest::addColumn<QTestEventList>("inField"); // before the menu opens
    QTest::addColumn<QTestEventList>("inMenu"); // while it is open, before Undo is chosen
    QTest::addColumn<QString>("expected");

    // Builds presses and releases that carry ShiftModifier from the Shift press until its release,
    // as a real keyboard reports them.
    const auto events = [](std::initializer_list<std::pair<bool, Qt::Key>> steps) {
        QTestEventList list;
        Qt::KeyboardModifiers held = Qt::NoModifier;
        for (const auto &[press, key] : steps) {
            if (key == Qt::Key_Shift)
                held = press ? Qt::ShiftModifier : Qt::NoModifier;
            if (press)
                list.addKeyPress(key, held);
            else
                list.addKeyRelease(key, held);
        }
        return list;
    };
    const QString redone = QStringLiteral("abc");
    const QString undone = QStringLiteral("a");
    // Only Shift and Backspace both held when Undo is chosen make it redo "c", giving "abc";
    // otherwise it undoes "b", giving "a".
    QTest::newRow("nothing held") << QTestEventList() << QTestEventList() << undone;
    QTest::newRow("both held from the field")
            << events({{true, Qt::Key_Shift}, {true, Qt::Key_Backspace}}) << QTestEventList()
            << redone;
    QTest::newRow("both pressed while the menu is open")
            << QTestEventList() << events({{true, Qt::Key_Shift}, {true, Qt::Key_Backspace}})
            << redone;
    QTest::newRow("released while the menu is open")
            << events({{true, Qt::Key_Shift}, {true, Qt::Key_Backspace}})
            << events({{false, Qt::Key_Backspace}}) << undone;
    QTest::newRow("Backspace alone")
            << events({{true, Qt::Key_Backspace}}) << QTestEventList() << undone;
    QTest::newRow("Shift alone") << events({{true, Qt::Key_Shift}}) << QTestEventList() << undone;
    QTest::newRow("pressed and released again") << events({{true, Qt::Key_Shift},
                                                           {true, Qt::Key_Backspace},
                                                           {false, Qt::Key_Backspace},
                                                           {false, Qt::Key_Shift}})
                                                << QTestEventList() << undone;
}

// With the caret at the start, Backspace deletes and records nothing, so what was undone before
// can still be redone: the Undo item then redoes while Shift and Backspace are held.
void tst_CEditEx::undoItemRedoesWhileShiftAndBackspaceAreHeld()
{
    QFETCH(QTestEventList, inField);
    QFETCH(QTestEventList, inMenu);
    QFETCH(QString, expected);

    auto field = ShownField("", 0, 0);
    QVERIFY(field);
    QTest::keyClicks(field.get(), "abc");
    QTest::keyClick(field.get(), Qt::Key_Z, kCtrl); // "ab", "c" to redo
    // Home puts the caret at 0, where Backspace deletes and records nothing, so the redo side
    // survives.
    QTest::keyClick(field.get(), Qt::Key_Home);
    inField.simulate(field.get());
    // No key before the menu changed the text.
    QCOMPARE(field->text(), QStringLiteral("ab"));

    QMenu *menu = OpenContextMenu(*field);
    QVERIFY(menu);
    // Keys pressed while the menu is open go to the menu, not the field.
    inMenu.simulate(menu);
    QAction *undo = Item(*menu, QLineEdit::tr("&Undo"));
    QVERIFY(undo);
    undo->trigger();
    menu->close();
    QCOMPARE(field->text(), expected);
}

// Copy and Cut in password mode leave the clipboard, the text and the history untouched.
void tst_CEditEx::passwordFieldNeitherCutsNorCopies()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto field = ShownField("secret", 0, 6);
    QVERIFY(field);
    field->setEchoMode(QLineEdit::Password);
    field->SetSelection(0, 6);
    QTest::keyClick(field.get(), Qt::Key_C, kCtrl);
    QTest::keyClick(field.get(), Qt::Key_X, kCtrl);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(field->text(), QStringLiteral("secret"));
    QVERIFY(!field->CanUndo());
}

// With a limit of 5, pasting nine digits after "ab" keeps only "123"; a further key at the limit
// is refused without an entry, so one undo and one redo cover everything.
void tst_CEditEx::lengthLimitCutsThePastedText()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));
    auto field = ShownField("ab", 2, 2);
    QVERIFY(field);
    field->setMaxLength(5);
    QTest::keyClick(field.get(), Qt::Key_V, kCtrl);
    QCOMPARE(field->text(), QStringLiteral("ab123"));
    QTest::keyClick(field.get(), Qt::Key_C);
    QCOMPARE(field->text(), QStringLiteral("ab123"));
    QCOMPARE(vk::test::UndoAll(*field), 1);
    QCOMPARE(field->text(), QStringLiteral("ab"));
    QCOMPARE(vk::test::RedoAll(*field), 1);
    QCOMPARE(field->text(), QStringLiteral("ab123"));
}

void tst_CEditEx::middleClickAndDropsLeaveTheHistoryInStep()
{
    // Drops are off from construction, so no drop can change the text without an entry.
    QVERIFY(!CEditEx().acceptDrops());
    QGuiApplication::clipboard()->setText(QStringLiteral("sel"), QClipboard::Selection);
    auto field = ShownField("abc", 1, 1);
    QVERIFY(field);
    QTest::mouseClick(field.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(1, 5));
    // Middle-click pastes the selection clipboard only where the platform has one; there it is one
    // entry, elsewhere nothing changes.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QVERIFY(field->text().contains(QStringLiteral("sel")));
        QCOMPARE(vk::test::UndoAll(*field), 1);
        QCOMPARE(field->text(), QStringLiteral("abc"));
    } else {
        QCOMPARE(field->text(), QStringLiteral("abc"));
        QVERIFY(!field->CanUndo());
    }
}

// Typing, deletions and paste all leave a read-only field and its history untouched.
void tst_CEditEx::readOnlyFieldTakesNoEdits()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("p"));
    auto field = ShownField("abc", 1, 1);
    QVERIFY(field);
    field->setReadOnly(true);
    QTest::keyClicks(field.get(), "xy");
    QTest::keyClick(field.get(), Qt::Key_Backspace);
    QTest::keyClick(field.get(), Qt::Key_Delete, kCtrl);
    QTest::keyClick(field.get(), Qt::Key_V, kCtrl);
    QCOMPARE(field->text(), QStringLiteral("abc"));
    QVERIFY(!field->CanUndo());
}

void tst_CEditEx::userEditsAreReportedOutsideChangesAreNot()
{
    auto field = ShownField("", 0, 0);
    QVERIFY(field);
    QSignalSpy edited(field.get(), &QLineEdit::textEdited);
    QTest::keyClicks(field.get(), "ab");
    QTest::keyClick(field.get(), Qt::Key_Backspace, kCtrl);
    QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
    // a, b, the word deletion and the undo each emit textEdited, four in all; the last carries
    // "ab", the text after the undo.
    QCOMPARE(edited.count(), 4);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("ab"));
    QVERIFY(field->isModified());
    QVERIFY(!field->isUndoAvailable()); // QLineEdit's own history never holds anything
    // An outside change emits no textEdited.
    field->SetWindowText("outside");
    QCOMPARE(edited.count(), 4);
}

// Keys the field leaves to its parent, each with the text a real key press would carry.
void tst_CEditEx::windowKeysPassThrough_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("Escape") << int(Qt::Key_Escape) << kNone << "\x1b";
    QTest::newRow("F1") << int(Qt::Key_F1) << kNone << "";
    QTest::newRow("Alt+F") << int(Qt::Key_F) << Qt::KeyboardModifiers(Qt::AltModifier) << "f";
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << kCtrl << "\x02";
    QTest::newRow("Return") << int(Qt::Key_Return) << kNone << "\r";
}

// Keys the field does not use are left to the dialog (Escape closes it, Enter presses Build).
void tst_CEditEx::windowKeysPassThrough()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);

    auto field = ShownField("ab", 1, 1);
    QVERIFY(field);
    QSignalSpy returned(field.get(), &QLineEdit::returnPressed);
    // Sent directly so isAccepted can be read afterwards; Return still emits returnPressed once
    // although the event stays unaccepted.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(field.get(), &press);
    QVERIFY(!press.isAccepted());
    QCOMPARE(returned.count(), key == Qt::Key_Return ? 1 : 0);
    QCOMPARE(field->text(), QStringLiteral("ab"));
    QVERIFY(!field->CanUndo());
}

// 120 fixed seeds give repeatable rows.
void tst_CEditEx::randomKeyPresses_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 120; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Random key presses of every kind handled here. After each one the history must reproduce the
// first text by undoing everything and the newest text by redoing everything, and stepping back
// to where it was must give the field's text again.
void tst_CEditEx::randomKeyPresses()
{
    QFETCH(unsigned, seed);
    // Seeded per row, so a failing seed replays the same presses.
    std::mt19937 random(seed);
    // Uniform in 0..n-1.
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Pieces mix accepted letters, characters the field refuses, a line break and non-ASCII
    // characters.
    const QString pieces[] = {"a", "b", "_", "7", " ", ".", "\n", "\u00e9", "\U0001F600", "xy z"};
    const auto randomText = [&](int maxPieces) {
        QString text;
        // Zero to maxPieces pieces, so the text may be empty.
        for (int n = below(maxPieces + 1); n > 0; --n)
            text += pieces[below(static_cast<int>(std::size(pieces)))];
        return text;
    };

    const QString first = randomText(4);
    // One field in three gets a protected end of 0, 1 or 2; the rest get none.
    auto field = ShownField(first, 0, 0, below(3) == 0 ? below(3) : -1);
    QVERIFY(field);
    for (int step = 0; step < 40; ++step) {
        // Sixteen outcomes: 8 and 9 both undo, so undo is twice as likely as redo, and 15 falls to
        // the default copy.
        switch (below(16)) {
        case 0:
        case 1:
            // One string is accepted text with an underscore, the other mostly characters the
            // field refuses.
            QTest::keyClicks(field.get(), below(2) ? "a_b" : "_ .x-9\\");
            break;
        case 2:
            // Ctrl one time in three; otherwise Ctrl+Shift one time in four; otherwise no
            // modifier.
            QTest::keyClick(field.get(), Qt::Key_Backspace,
                            below(3) == 0 ? kCtrl : (below(4) == 0 ? kCtrlShift : kNone));
            break;
        case 3:
            QTest::keyClick(field.get(), Qt::Key_Delete,
                            below(3) == 0 ? kCtrl : (below(4) == 0 ? kCtrlShift : kNone));
            break;
        case 4:
            QTest::keyClick(field.get(), below(2) ? Qt::Key_Left : Qt::Key_Right,
                            below(2) ? kShift : (below(2) ? kCtrlShift : kNone));
            break;
        case 5:
            QTest::keyClick(field.get(), below(2) ? Qt::Key_Home : Qt::Key_End,
                            below(2) ? kShift : kNone);
            break;
        case 6:
            // A new clipboard text before each paste, possibly empty.
            QGuiApplication::clipboard()->setText(randomText(3));
            QTest::keyClick(field.get(), below(2) ? Qt::Key_V : Qt::Key_Insert,
                            below(2) ? kCtrl : kShift);
            break;
        case 7:
            if (below(2))
                QTest::keyClick(field.get(), Qt::Key_X, kCtrl);
            else
                QTest::keyClick(field.get(), Qt::Key_Delete, kShift);
            break;
        case 8:
        case 9:
            QTest::keyClick(field.get(), Qt::Key_Z, kCtrl);
            break;
        case 10:
            QTest::keyClick(field.get(), Qt::Key_Y, kCtrl);
            break;
        case 11:
            QTest::keyClick(field.get(), Qt::Key_A, kCtrl);
            break;
        case 12:
            // An outside change, recorded because the field is shown.
            field->SetWindowText(randomText(3));
            break;
        case 13: {
            QInputMethodEvent committed;
            committed.setCommitString(randomText(2));
            QApplication::sendEvent(field.get(), &committed);
            break;
        }
        case 14:
            // Alt+Backspace, which must change nothing.
            QTest::keyClick(field.get(), Qt::Key_Backspace, Qt::AltModifier);
            break;
        default:
            QTest::keyClick(field.get(), Qt::Key_C, kCtrl);
            break;
        }
        // Saved so the history can be shown to lead back to this exact state.
        const QString current = field->text();
        const EditSelection selection = field->GetSelection();

        // Undoing everything must give the first text, since ShownField's text was never recorded.
        const int undone = vk::test::UndoAll(*field);
        QCOMPARE(field->text(), first);
        const int redone = vk::test::RedoAll(*field);
        // Redo may also replay entries that were already waiting on the redo side before this
        // step, so it can exceed the undo count.
        QVERIFY(redone >= undone);
        // Undoing the surplus returns to the position this step left, whose text must match.
        for (int back = redone - undone; back > 0; --back)
            QVERIFY(field->Undo());
        QCOMPARE(field->text(), current);
        // Undo and redo moved the caret, so the step's selection is put back for the next key.
        field->SetSelection(selection.start, selection.end);
    }
}

QTEST_MAIN(tst_CEditEx)
#include "tst_ceditex.moc"
