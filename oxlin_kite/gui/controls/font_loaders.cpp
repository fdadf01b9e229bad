/*
 * Finds the font for a name in the skin and remembers one name with its font, so a loader shared
 * by two alternating names searches every time.
 */
#include "oxlin_kite/gui/controls/font_loaders.h"

#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

namespace {

class UniversalFontLoader : public FontLoader {
public:
    std::shared_ptr<Kite::Font> load(const std::string& name) override
    {
        // A failed search is not remembered: the same name is tried again at the next call.
        if (name != name_ || !font_) {
            name_ = name;
            font_ = get_skin().find_font(name);
            if (!font_) {
                path_font_ = get_skin().get_font(name);
                font_ = path_font_;
            }
        }
        return font_;
    }

private:
    std::string name_;
    std::shared_ptr<Kite::Font> font_;
    std::shared_ptr<Kite::Font> path_font_;
};

} // namespace

std::shared_ptr<FontLoader> make_universal_font_loader() { return std::make_shared<UniversalFontLoader>(); }

} // namespace oxlin::kite
