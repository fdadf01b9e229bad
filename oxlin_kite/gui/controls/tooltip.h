#pragma once
// A tooltip: a control that floats above every screen while the pointer rests over a control that offers it
// (Control::tooltip). The screen system decides when it is shown, places it over the pointer less its offset,
// shows it as the widget manager's popup widget, and tells it when it takes it away (on_hidden).
//
// Its only look is a nine-slice frame cut from the common skin's image of its path and drawn around one content
// control: border widths and paddings are properties under the path (followed live, so the layout editor can
// change them), and the frame can be mirrored either way so that a speech balloon points the other way. The frame
// is a small a3d animation of nine quads that are built once per image or border change and afterwards only moved
// and scaled.
//
// An image smaller than its borders gives middle pieces of size 0 (never negative), and a piece of size 0 is
// scaled by 0: with the default borders of 0 every edge piece is such a piece.
//
// pointer_width is the distance from the right edge of an unflipped balloon to its tip, which place_at uses: the
// right border width.
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {

class Tooltip : public Control {
public:
    explicit Tooltip(const std::string& path = std::string(),
                     const std::string& property_manager_id = common_property_manager_id);
    Tooltip(const std::string& path, const std::shared_ptr<Control>& content,
            const std::string& property_manager_id = common_property_manager_id);
    // A tooltip destroyed while shown takes itself out of the popup place first.
    ~Tooltip() override;

    void on_draw(Kite::Graphics* g) override;
    // The screen system took the tooltip away.
    virtual void on_hidden();

    // Adds the content as a child, keeps it and fits the tooltip around it.
    void set_content(const std::shared_ptr<Control>& content);
    const std::shared_ptr<Control>& content() const;
    void fit_to_content();
    void flip_horizontally();
    void flip_vertically();
    bool is_flipped_horizontally() const;
    bool is_flipped_vertically() const;
    // The stored paddings: left and right (top and bottom) are exchanged while flipped that way.
    int padding_left() const;
    int padding_top() const;
    int padding_right() const;
    int padding_bottom() const;
    float border_left() const;
    float border_top() const;
    float border_right() const;
    float border_bottom() const;
    float pointer_width() const { return border_right(); }
    // The content's size plus the paddings; the paddings alone without content.
    math::Dimensions2<int> content_extent() const;

    // Subtracted from the place the screen system computes; (0, 0) unless set.
    const math::Point2<int>& offset() const { return offset_; }
    void set_offset(const math::Point2<int>& offset) { offset_ = offset; }
    // Puts the top-left corner at the point plus an offset that the flip flags choose, dx being the distance of
    // the tip from the near edge.
    void place_at(const math::Point2<int>& point, int dx);
    // Rebuilds the frame from another image (an empty one drops the frame).
    void set_image(const std::shared_ptr<Kite::Image>& image);
    bool is_shown() const { return is_popup(); }
    void hide() { remove_popup(); }
    // Rebuilds what its flags ask for and places the frame pieces; runs at the start of every draw.
    void update_layout();

    // A piece of the background image in pixels.
    struct PieceRect {
        float x;
        float y;
        float width;
        float height;
    };
    struct Impl;

private:
    friend struct TooltipAccess;

    std::unique_ptr<Impl> impl_;
    math::Point2<int> offset_;
    math::Point2<int> content_position_;
    math::Dimensions2<int> content_size_;
};

} // namespace oxlin::kite
