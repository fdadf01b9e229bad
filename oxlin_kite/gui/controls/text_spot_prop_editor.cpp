// In-place editing of a text property's language text while the layout editor has its holder selected. The stored
// text carries the cursor character "_" at the edit cursor; the two-character escape backslash-n counts as one step
// for the cursor keys and is erased whole. Every look around the cursor stays inside the text.
#include "platform/win32/clipboard.h"

#include "oxlin_kite/editor/visual_holders_listener.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace {

// Only the occurrence at the edit cursor's index counts as the cursor; an underscore elsewhere in
// the text is ordinary text and is kept.
constexpr wchar_t cursor_char = L'_';

// The Unicode text on the clipboard; empty when there is none.
std::wstring clipboard_text()
{
    std::wstring text;
    // Without the clipboard open nothing may be read from it, so a failed open gives the empty
    // text, which paste() treats as nothing to do.
    if (!OpenClipboard(GetDesktopWindow()))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copied while the memory is locked; the copy ends at the first null character.
            text = chars;
            GlobalUnlock(data);
        }
    }
    // Reached on each path after a successful open, as other programs cannot open the clipboard
    // until it is closed.
    CloseClipboard();
    return text;
}

// Turns selection, characters and keys into edits of the stored text. Each handler reads the text
// afresh through stored(), changes its copy and hands it to write(). The edit cursor is the index
// of the cursor character in the stored text, or -1 while nothing is edited, so every edit must
// move the index and the character together.
class TextSpotPropEventListener : public KiteVisualHoldersEventListener {
public:
    explicit TextSpotPropEventListener(TextSpotProp& text) : text_(text) {}

    void on_selected(RectanglePropertyHolderBase*) override
    {
        int c = text_.edit_cursor();
        // With no cursor yet, editing starts at the end: "abc" gives index 3 and is stored as
        // "abc_".
        if (c == -1 && !text_.text_path().empty())
            c = static_cast<int>(stored().size());
        if (c >= 0 && !text_.cursor_inserted()) {
            std::wstring s = stored();
            // An index left from a longer text is brought back to the end, since an insert past
            // the end would throw.
            if (static_cast<int>(text_.spot()->text().size()) < c || c > static_cast<int>(s.size()))
                c = static_cast<int>(s.size());
            s.insert(static_cast<std::size_t>(c), 1, cursor_char);
            text_.set_edit_cursor(c);
            write(s);
            text_.set_cursor_inserted(true);
        } else {
            text_.set_edit_cursor(c);
        }
    }

    void on_deselected(RectanglePropertyHolderBase*) override
    {
        const int c = text_.edit_cursor();
        if (c < 0)
            return;
        std::wstring s = stored();
        // Takes the cursor character out again, so that the stored text is left without it; an
        // index at or past the end erases nothing.
        if (c < static_cast<int>(s.size()))
            s.erase(static_cast<std::size_t>(c), 1);
        text_.set_edit_cursor(-1);
        write(s);
        text_.set_cursor_inserted(false);
    }

    void on_char(RectanglePropertyHolderBase*, wchar_t ch) override
    {
        const int c = text_.edit_cursor();
        // Backspace also arrives as character 8 and is left to on_key; characters typed with the
        // control flag set are commands, not text.
        if (c < 0 || ch == 8 || manager_flag())
            return;
        std::wstring s = stored();
        save(s);
        // The character goes in front of the cursor character, which moves one on: "ab_" with
        // index 2 and x typed becomes "abx_" with index 3.
        s.insert(at(s, c), 1, ch);
        text_.set_edit_cursor(c + 1);
        write(s);
    }

    void on_key(RectanglePropertyHolderBase*, int key) override
    {
        const bool ctrl = manager_flag();
        const bool move_mode = shift_flag();
        // Paste is tested before the shift test below, so it works with or without shift; paste()
        // checks the cursor itself.
        if (ctrl && (key == 86 || key == 118)) {
            paste();
            return;
        }
        // Redo has to come before the test that drops keys pressed with shift, because shift is
        // what tells it from undo.
        if (ctrl && (key == 90 || key == 122) && move_mode) {
            if (!text_.history().redo_list().empty())
                restore(text_.history().redo());
            return;
        }
        const int c = text_.edit_cursor();
        if (c < 0 || move_mode)
            return;
        std::wstring s = stored();
        const int size = static_cast<int>(s.size());
        if (ctrl && (key == 90 || key == 122)) {
            if (!text_.history().undo_list().empty())
                restore(text_.history().undo());
            return;
        }
        switch (key) {
        case 8: // Backspace
            if (c >= 1 && c <= size) {
                save(s);
                // The escape, if there is one, ends just before the cursor: in "a\n_", with the
                // escape as two characters and index 3, both go and "a_" with index 1 remains.
                const int erased = size >= 3 && escape_at(s, c - 2) ? 2 : 1;
                s.erase(static_cast<std::size_t>(c - erased), static_cast<std::size_t>(erased));
                text_.set_edit_cursor(c - erased);
                write(s);
            }
            break;
        case 13: // Enter: a real line feed, not the escape
            save(s);
            s.insert(at(s, c), 1, L'\n');
            text_.set_edit_cursor(c + 1);
            write(s);
            break;
        case 35: // End
            // The size counts the cursor character, so size - 1 is the end of the text without it:
            // "a_bc" becomes "abc_" with index 3.
            move_cursor(s, size - 1);
            break;
        case 36: // Home
            move_cursor(s, 0);
            break;
        case 37: // Left
            // Indexes before the cursor do not shift when move_cursor takes the cursor character
            // out, so one step left is simply c - 1, or c - 2 over an escape.
            if (c >= 1)
                move_cursor(s, c - (size - 1 >= 2 && escape_at(s, c - 2) ? 2 : 1));
            break;
        case 39: // Right
            // The next character is at c + 1, behind the cursor character: "a_bc" with index 1
            // becomes "ab_c" with index 2.
            if (c + 1 < size)
                move_cursor(s, c + (escape_at(s, c + 1) ? 2 : 1));
            break;
        case 46: // Delete
            if (c + 1 < size) {
                save(s);
                // Only text behind the cursor character goes, so the index stays as it is.
                s.erase(static_cast<std::size_t>(c + 1), escape_at(s, c + 1) ? 2 : 1);
                write(s);
            }
            break;
        default:
            break;
        }
    }

private:
    std::wstring stored() const { return get_skin().get_text(text_.text_path()); }

    // Puts the text into the skin, where the next stored() finds it, and then refreshes the
    // property. Callers set the edit cursor first, so that the index already fits the new text
    // when the refresh runs.
    void write(const std::wstring& s)
    {
        get_skin().set_text(text_.text_path(), s);
        text_.refresh();
    }

    // The text without the cursor character onto the history.
    void save(const std::wstring& s)
    {
        // Called before the change and before the index moves, since the index is needed to find
        // the cursor character. Undo thus gets plain text, to which restore() adds a new cursor.
        std::wstring plain = s;
        const int c = text_.edit_cursor();
        if (text_.cursor_inserted() && c >= 0 && c < static_cast<int>(plain.size()) && plain[c] == cursor_char)
            plain.erase(static_cast<std::size_t>(c), 1);
        text_.history().push(plain);
    }

    // Limits an insert position to the end of the text, where std::wstring::insert would otherwise
    // throw; callers have ruled out a negative index.
    static std::size_t at(const std::wstring& s, int c) { return std::min(static_cast<std::size_t>(c), s.size()); }

    // Whether the two characters from index i are the escape backslash-n.
    static bool escape_at(const std::wstring& s, int i)
    {
        return i >= 0 && i + 1 < static_cast<int>(s.size()) && s[i] == L'\\' && s[i + 1] == L'n';
    }

    void move_cursor(std::wstring& s, int to)
    {
        const int c = text_.edit_cursor();
        if (c < static_cast<int>(s.size()) && s[c] == cursor_char)
            s.erase(static_cast<std::size_t>(c), 1);
        // Limited after the cursor character is out, so the range is that of the plain text, both
        // ends included.
        to = std::max(0, std::min(to, static_cast<int>(s.size())));
        s.insert(static_cast<std::size_t>(to), 1, cursor_char);
        text_.set_edit_cursor(to);
        write(s);
    }

    void paste()
    {
        const int c = text_.edit_cursor();
        if (c < 0)
            return;
        const std::wstring pasted = clipboard_text();
        if (pasted.empty())
            return;
        std::wstring s = stored();
        save(s);
        // The whole clipboard text is one history entry, undone in one step, and the cursor ends
        // up behind it.
        s.insert(at(s, c), pasted);
        text_.set_edit_cursor(c + static_cast<int>(pasted.size()));
        write(s);
    }

    void restore(std::wstring text)
    {
        // The history holds no cursor position, so the cursor goes to the end: "abc" becomes
        // "abc_" with index 3.
        const int c = static_cast<int>(text.size());
        text.push_back(cursor_char);
        text_.set_edit_cursor(c);
        text_.set_cursor_inserted(true);
        write(text);
    }

    // Not owned; the property must outlive the listener.
    TextSpotProp& text_;
};

} // namespace

std::unique_ptr<KiteVisualHoldersEventListener> make_text_spot_prop_listener(TextSpotProp& text)
{
    return std::make_unique<TextSpotPropEventListener>(text);
}

} // namespace oxlin::kite
