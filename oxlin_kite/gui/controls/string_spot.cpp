/*
 * Draws one line of text through a cached picture. Each setter compares with the stored value, and
 * a real change drops the picture; a new text or font is also measured again, which fixes the size
 * of the next picture. Drawing renders the picture when it is missing, then copies it to the
 * target, cut to the spot's width or turned by the angle.
 */
#include "oxlin_kite/gui/controls/string_spot.h"

#include <algorithm>

#include "appframework/fonts/font.h"
#include "appframework/fonts/image_font.h"
#include "appframework/image/drawing_record_testing.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"

namespace oxlin::kite {

namespace {

const int margin = 10;

} // namespace

StringSpot::StringSpot() = default;
StringSpot::~StringSpot() = default;

void StringSpot::set_text(const std::wstring& text)
{
    if (text == text_)
        return;
    text_ = text;
    measure();
    text_image_.reset();
}

void StringSpot::set_font(const std::shared_ptr<Kite::Font>& font)
{
    if (font == font_)
        return;
    font_ = font;
    measure();
    text_image_.reset();
}

void StringSpot::set_color(const Kite::Color& color)
{
    if (color == color_)
        return;
    // Colour has no effect on the size, so the picture is dropped without measuring.
    text_image_.reset();
    color_ = color;
}

void StringSpot::measure()
{
    if (!font_ || text_.empty()) {
        text_width_ = 0;
        text_height_ = 0;
        return;
    }
    // A string 80 pixels wide gives 100, the margin being counted on both sides.
    text_width_ = font_->StringWidth(text_) + 2 * margin;
    text_height_ = font_->GetHeight();
}

void StringSpot::on_draw(Kite::Graphics* g)
{
    if (text_.empty() || !font_)
        return;
    if (!text_image_) {
        auto image = std::make_unique<Kite::MemoryImage>();
        image->Create(text_width_, text_height_);
        Kite::Graphics ig(image.get());
        // Clipped to the whole picture: a clip of the string's own width would cut the text drawn after the
        // left margin by the margin's width.
        font_->DrawString(&ig, margin, font_->GetAscent(), text_, color_, Kite::Rect(0, 0, text_width_, text_height_));
        text_image_ = std::move(image);
    }
    const int image_width = text_image_->GetWidth();
    const int image_height = text_image_->GetHeight();
    // The cut comes before the centring: with a spot 60 wide and a picture 100 wide, a centred x
    // is left - 30, not left - 50.
    const Kite::Rect source(0, 0, std::min(dimensions().width, image_width), image_height);
    const int x = centered_ ? rect().left - source.width / 2 : rect().left;
    const int y = rect().top;
    const auto* image_font = dynamic_cast<const Kite::ImageFont*>(font_.get());
    const int size = image_font != nullptr && image_font->mPointSize > 0 ? image_font->mPointSize : font_->GetHeight();
    // On false the picture is not drawn. The rectangle passed leaves out both margins.
    if (!Kite::testing::note_text_picture(g, Kite::Rect(x + margin, y, source.width - 2 * margin, image_height), size,
                                          text_, color_))
        return;
    if (angle_ != 0)
        g->DrawImageRotated(text_image_.get(), x, y, angle_, image_width / 2, image_height / 2, nullptr);
    else
        g->DrawImage(text_image_.get(), x, y, source);
}

} // namespace oxlin::kite
