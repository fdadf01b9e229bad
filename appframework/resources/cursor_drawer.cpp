/*
 * Draws the cursor picture centred: a 33 by 20 image at (100, 50) starts at (84, 40).
 */
#include "appframework/resources/cursor_drawer.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"

namespace Kite {

void CursorImageDrawer::draw(Graphics* g, int x, int y)
{
    if (!image_ || g == nullptr)
        return;
    g->DrawImage(image_, x - image_->GetWidth() / 2, y - image_->GetHeight() / 2);
}

} // namespace Kite
