#pragma once
// A text spot driven by the property trees: its place and size, font, colour, alignments and reveal timing follow
// named properties bound at a holder path, and its text is the skin's language text at a text path. Screens and
// controls keep one per caption or label and draw its spot themselves. The text is revealed a group of characters
// at a time when "time_appear" is set, the newest group fading in; the owner advances the reveal once per frame.
//
// In the layout editor, with text editing allowed ("debug/@can_edit_text"), the text is edited in place while its
// holder is selected: a cursor character "_" stands in the stored text at the edit cursor, and the history keeps
// the texts for undo and redo.
//
// Main thread only. The object captures itself in its property bindings: it is neither copied nor moved.
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::properties {
class PropertyValueSelecter;
}

namespace oxlin::kite {

class Control;
class FontLoader;
class KiteVisualHoldersEventListener;

class TextSpotProp {
public:
    class UndoRedo {
    public:
        // Onto the undo list; the redo list then holds only this text.
        void push(const std::wstring& text);
        // Callers check that the list is not empty first.
        std::wstring undo();
        std::wstring redo();
        const std::list<std::wstring>& undo_list() const { return undo_; }
        const std::list<std::wstring>& redo_list() const { return redo_; }

    private:
        std::list<std::wstring> undo_; // newest first
        std::list<std::wstring> redo_;
        std::wstring last_;
    };

    TextSpotProp(Control* parent, const std::string& holder_path, const std::string& text_path,
                 const std::string& spot_manager_id = lang_property_manager_id,
                 const std::string& style_manager_id = lang_property_manager_id);
    TextSpotProp(Control* parent, const std::string& holder_path, const std::shared_ptr<FontLoader>& font_loader,
                 const std::string& text_path, const std::string& spot_manager_id = lang_property_manager_id,
                 const std::string& style_manager_id = lang_property_manager_id);
    ~TextSpotProp();
    TextSpotProp(const TextSpotProp&) = delete;
    TextSpotProp& operator=(const TextSpotProp&) = delete;

    // The spot's text from the language texts (an empty text is created where there is none).
    void refresh();
    void set_text_path(const std::string& path);
    // Stores the path and shows its text; nothing else.
    void set_text_path_only(const std::string& path);
    const std::string& text_path() const { return text_path_; }
    void set_spot_callback(std::function<void()> callback);

    const std::shared_ptr<TextSpot>& spot() const { return spot_; }
    PropertySpotHolder& spot_holder() { return *spot_holder_; }
    KitePropertyHolder& style_holder() { return *style_holder_; }
    UndoRedo& history() { return history_; }
    int edit_cursor() const { return edit_cursor_; }
    void set_edit_cursor(int cursor) { edit_cursor_ = cursor; }
    bool cursor_inserted() const { return cursor_inserted_; }
    void set_cursor_inserted(bool inserted) { cursor_inserted_ = inserted; }

    // Stores both without restarting; revealing is whether time_appear is not 0.
    void set_reveal(int chars_per_time, float time_appear);
    void restart_reveal();
    void advance_reveal(float seconds);
    bool reveal_done() const;
    int chars_per_time() const { return chars_per_time_; }
    float time_appear() const { return time_appear_; }
    int shown_chars() const { return shown_; }
    int appearing_chars() const { return appearing_; }
    float appearing_fraction() const { return fraction_; }

    // The font chooser offered for the "font" of every text property made afterwards.
    static void set_font_selecter(const std::shared_ptr<properties::PropertyValueSelecter>& selecter);

private:
    void construct(Control* parent, const std::string& holder_path, const std::string& spot_manager_id,
                   const std::string& style_manager_id);
    void install_editor_hooks(const std::string& holder_path);
    void remove_cursor_character();

    std::shared_ptr<TextSpot> spot_;
    std::shared_ptr<FontLoader> font_loader_;
    std::unique_ptr<PropertySpotHolder> spot_holder_;
    std::unique_ptr<KitePropertyHolder> style_holder_;
    std::string text_path_;
    int edit_cursor_ = -1;
    bool cursor_inserted_ = false;
    std::unique_ptr<KiteVisualHoldersEventListener> listener_;
    UndoRedo history_;
    int chars_per_time_ = 0;
    float time_appear_ = 0;
    bool revealing_ = false;
    int shown_ = 0;
    int appearing_ = 0;
    float fraction_ = 0;
    float elapsed_ = 0;
};

// The layout editor's listener that edits a text property's text in place.
std::unique_ptr<KiteVisualHoldersEventListener> make_text_spot_prop_listener(TextSpotProp& text);

} // namespace oxlin::kite
