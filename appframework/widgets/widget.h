#pragma once
// One element of the widget tree: visibility, the enabled state, keyboard focus, an indexed colour table, mouse
// insets, the tab order, start and stop hooks, the input callbacks that the widget manager calls, and the text
// helpers the stock widgets draw with.
//
// A widget is created detached; AddWidget attaches it and RemoveWidget detaches it with its subtree. The tree owns
// nothing: whoever makes a widget removes and destroys it (a widget destroyed while attached removes itself first).
#include <string>
#include <vector>

#include "appframework/base/color.h"
#include "appframework/widgets/widget_container.h"

namespace Kite {

class Image;

class Widget : public WidgetContainer {
public:
    Widget();
    ~Widget() override;

    void Update() override;

    virtual void OnOrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetColorsRGBA(const int colors[][4], int count);
    virtual void SetColorsRGB(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColorOrDefault(int index, const Color& default_color);
    // Past the end of the table: one shared opaque black that nobody can repaint.
    virtual const Color& GetColor(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowFinger(bool on);
    virtual void ResizeRect(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool WantsFocus();
    virtual void DrawOverlayPriority(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(wchar_t ch);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    virtual void MouseDown(int x, int y, int button, int clicks);
    virtual void MouseDownClicks(int x, int y, int click_code);
    virtual void MouseUp(int x, int y, int button, int clicks);
    virtual void MouseUpClicks(int x, int y, int click_code);
    virtual void MouseUpAt(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    virtual bool IsPointVisible(int x, int y);
    virtual Rect WriteCenteredLineShadow(Graphics* g, int y, const std::wstring& line, const Color& color,
                                         const Color& shadow_color, const Point& shadow_offset);
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::wstring& line);
    virtual int WriteString(Graphics* g, const std::wstring& text, int x, int y, int width = -1, int justification = -1,
                            bool draw = true, int offset = 0, int length = -1);
    virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int line_spacing = -1,
                                 int justification = -1);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::wstring& text, int line_spacing = -1);
    virtual int GetNumDigits(int number);
    virtual void WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();
    virtual void OnStart();
    virtual void OnStop();

    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparencies = false;
    std::vector<Color> mColors;
    int mMouseInsetLeft = 0;
    int mMouseInsetTop = 0;
    int mMouseInsetRight = 0;
    int mMouseInsetBottom = 0;
    bool mDoFinger = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
    bool mStarted = false;

    // Lent to the graphics while widget text is written, so that caret colour codes are honoured.
    static bool mWriteColoredString;
};

} // namespace Kite
