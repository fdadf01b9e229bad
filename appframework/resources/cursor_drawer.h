#pragma once
// The drawers of the mouse cursor that the Direct3D interface keeps: the abstract drawer and the one that draws
// an image centred on the cursor's point.
#include <memory>

namespace Kite {

class Graphics;
class Image;

class BaseCursorDrawer {
public:
    virtual ~BaseCursorDrawer() = default;
    // The seconds since the previous frame that drew a cursor; the drawing interface calls it before draw.
    virtual void update(float) {}
    virtual void draw(Graphics* g, int x, int y) = 0;
};

class CursorImageDrawer : public BaseCursorDrawer {
public:
    explicit CursorImageDrawer(std::shared_ptr<Image> image) : image_(std::move(image)) {}

    // The image with its centre on the point (integer halves); nothing without an image.
    void draw(Graphics* g, int x, int y) override;

    const std::shared_ptr<Image>& image() const { return image_; }

private:
    std::shared_ptr<Image> image_;
};

} // namespace Kite
