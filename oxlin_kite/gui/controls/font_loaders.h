#pragma once
// Turning a font name (the value of a "font" property) into a font. A FontLoader serves one text property; its
// default looks the name up as a font resource id and then as a font file path, and keeps the last answer so that
// a name that names a font is looked up once. A StringButtonFontLoader hands a string button its fonts per state;
// its default looks each name up as a resource id only.
#include <memory>
#include <string>

namespace Kite {
class Font;
}

namespace oxlin::kite {

class StringButton;

class FontLoader {
public:
    virtual ~FontLoader() = default;
    // Empty when the name names no font.
    virtual std::shared_ptr<Kite::Font> load(const std::string& name) = 0;
};

// The default FontLoader: by resource id, then by path; the last found font is kept.
std::shared_ptr<FontLoader> make_universal_font_loader();

class StringButtonFontLoader {
public:
    virtual ~StringButtonFontLoader() = default;
    virtual void load_normal(const std::string& name) = 0;
    // The active and the selected state share one font.
    virtual void load_active(const std::string& name) = 0;
    virtual void load_disabled(const std::string& name) = 0;
};

// The default for a button: by resource id only; a name that names none clears that state's font, so the button
// falls back to its normal font.
std::shared_ptr<StringButtonFontLoader> make_resource_font_loader(StringButton& button);

} // namespace oxlin::kite
