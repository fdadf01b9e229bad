#pragma once
// A tooltip whose content is one static text: the text given, or the main skin's text when the text given is
// empty or names a text of the skin, in the skin's font and colour, wrapped at a third of the window width (or at
// a maximum width) inside optional margins. A press on it can call back, for balloons that are clicked away.
#include <functional>
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/tooltip.h"

namespace Kite {
class Font;
}

namespace oxlin::kite {

class StaticText;

class TextTooltip : public Tooltip {
public:
    TextTooltip(const std::string& path, const std::wstring& text);
    TextTooltip(const std::string& path, const std::shared_ptr<Kite::Font>& font, const std::wstring& text);
    ~TextTooltip() override;

    static std::shared_ptr<TextTooltip> create(const std::string& path, const std::wstring& text);
    static std::shared_ptr<TextTooltip> create(const std::string& path, const std::shared_ptr<Kite::Font>& font,
                                               const std::wstring& text);

    // True exactly for a select press.
    EventFilterResult wants_event(const events::Event& event) override;
    // An unhandled press inside the tooltip is taken when a click callback is set.
    EventHandleResult on_event(const events::Event& event) override;

    void relayout();
    void set_text(const std::wstring& text);
    const std::wstring& text() const;
    void set_margins(int left, int top, int right, int bottom);
    // 0: a third of the window width.
    void set_max_width(int width);
    void set_on_click(std::function<void()> callback);
    StaticText& static_text();

private:
    struct Impl;
    std::unique_ptr<Impl> text_impl_;
};

} // namespace oxlin::kite
