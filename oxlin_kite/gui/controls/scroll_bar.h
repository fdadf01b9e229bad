#pragma once
// The skinned vertical scroll bar of a framework list: skinned up and down buttons, a thumb with three looks
// (normal, under the pointer, held) and an optional background image, under which the bar draws only the image
// and the thumb. A bar lives in one list at a time as its child widget; attaching it to another list takes it out
// of the first, and destroying it detaches it. Missing images leave the framework's own look.
#include <memory>
#include <string>

#include "appframework/widgets/list_widget.h"
#include "appframework/widgets/scrollbar_widget.h"

namespace oxlin::kite {

class ScrollBar;

class ScrollBarButton : public Kite::ScrollbuttonWidget {
public:
    // direction 1 up, 2 down (3 and 4 step the same ways); adds itself to the bar.
    ScrollBarButton(ScrollBar* bar, int direction, const std::string& path);
    ~ScrollBarButton() override;

    void Draw(Kite::Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownClicks(int x, int y, int click_code) override;
    void MouseUpAt(int x, int y) override;

    int direction() const { return direction_; }
    const std::shared_ptr<Kite::Image>& current_image() const { return current_; }

    class BL : public Kite::ButtonListener {
    public:
        explicit BL(ScrollBarButton* button) : button_(button) {}
        void OnPress(int id) override;

    private:
        ScrollBarButton* button_;
    };

private:
    void show(const std::shared_ptr<Kite::Image>& image);

    ScrollBar* bar_;
    std::shared_ptr<Kite::Image> normal_;
    std::shared_ptr<Kite::Image> active_;
    std::shared_ptr<Kite::Image> selected_;
    std::shared_ptr<Kite::Image> current_;
    int direction_;
    BL listener_{this};
};

class ScrollBar : public Kite::ScrollbarWidget {
public:
    explicit ScrollBar(const std::string& path);
    ~ScrollBar() override;

    void Update() override;
    void Draw(Kite::Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseUpAt(int x, int y) override;
    void DrawThumb(Kite::Graphics* g, int x, int y, int width, int height) override;
    int GetThumbSize() override;

    // Places the bar at the list's right edge and takes its line count and page size.
    virtual void set_list(Kite::ListWidget* list);
    Kite::ListWidget* list() const { return list_; }
    // -1: the framework bar's own computed size.
    void set_thumb_size(int height) { thumb_height_ = height; }
    const std::shared_ptr<Kite::Image>& current_thumb_image() const { return thumb_current_; }

    class SBListener : public Kite::ScrollListener {
    public:
        void ScrollPosition(int scrollbar_id, double position) override;
        Kite::ListWidget* list = nullptr;
    };

private:
    bool on_thumb(int x, int y);
    void show_thumb(const std::shared_ptr<Kite::Image>& image);

    Kite::ListWidget* list_ = nullptr;
    std::shared_ptr<Kite::Image> thumb_normal_;
    std::shared_ptr<Kite::Image> thumb_active_;
    std::shared_ptr<Kite::Image> thumb_selected_;
    std::shared_ptr<Kite::Image> thumb_current_;
    int thumb_height_ = -1;
    std::shared_ptr<Kite::Image> background_;
    std::shared_ptr<SBListener> listener_;
};

} // namespace oxlin::kite
