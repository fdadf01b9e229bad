#pragma once
// The framework's skinned list of text lines: a list widget that takes its font, rectangle, background image and
// colours from the main skin, shows lines that do not fit shortened with "..." while keeping their whole texts,
// has a skinned scroll bar exactly while its lines are taller than the list (decided when lines are added or
// removed), and turns the list widget's reports into click and double-click callbacks. It attaches itself to a
// parent widget for its whole life and reaches its callbacks through a process-wide id registry.
#include <functional>
#include <memory>
#include <string>

#include "appframework/widgets/list_widget.h"

namespace Kite {
class Image;
class WidgetContainer;
} // namespace Kite

namespace oxlin::kite {

class ScrollBar;

class ListBox : public Kite::ListWidget {
public:
    // Throws "Font resource not found: <id>" without the font P + "/font".
    ListBox(Kite::WidgetContainer* parent, const std::string& path);
    ~ListBox() override;

    void Draw(Kite::Graphics* g) override;
    void MouseLeave() override;

    virtual void on_line_clicked(int index);
    virtual void on_line_double_clicked(int index);
    virtual void on_hilite_changed(int old_index, int new_index);
    virtual std::shared_ptr<ScrollBar> make_scrollbar();

    int id() const { return mId; }
    int add_line(const std::wstring& text);
    // Out-of-range indices are ignored.
    void remove_line(int index);
    void remove_all();
    // The whole text; empty for an index out of range.
    std::wstring line_text(int index) const;
    int line_count() { return GetLineCount(); }
    int selected_index() const { return mSelectIdx; }
    void set_selected_index(int index) { mSelectIdx = index; }
    const std::string& skin_path() const;
    void set_focus();
    void set_on_line_clicked(std::function<void(int)> callback);
    void set_on_line_double_clicked(std::function<void(int)> callback);
    const std::shared_ptr<ScrollBar>& scroll_bar() const;
    void update_scrollbar();
    // The picture drawn under the lines; a screen that draws it itself around the list takes it away.
    const std::shared_ptr<Kite::Image>& background_image() const;
    void set_background_image(const std::shared_ptr<Kite::Image>& image);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace impl {
// The one listener every list box hands to its widget.
Kite::ListListener& list_box_listener();
} // namespace impl

} // namespace oxlin::kite
