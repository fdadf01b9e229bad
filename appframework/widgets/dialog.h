#pragma once
// The framework's message dialog and the listener it reports its buttons to.
//
// A dialog is a box with a header line, word-wrapped body lines, an optional footer line and up to two buttons
// (mode 1 "YES" / "NO", mode 2 "OK" / "CANCEL", mode 3 one button labelled with the footer), which the user can
// drag by the box. The buttons are top-level widgets of the manager kept in front of the dialog, not its
// children, so that they take the mouse above a modal dialog. The first button has id 1000, the second 1001; a
// release over one of them is the dialog's result, which stays NoResult until then.
//
// The application base makes, shows and removes dialogs (MakeDialog, RegisterDialog, CloseDialog) and is their
// listener. Colours: 0 header, 1 lines, 2 footer, 3 button text (the buttons' colour 0), 4 hovered button text
// (their colour 1), 5 background, 6 outline.
#include <memory>
#include <string>

#include "appframework/widgets/dialog_button.h"

namespace Kite {

class Font;
class Image;

class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void DialogButtonPress(int dialog_id, int button_id);
    // Released over the button.
    virtual void DialogButtonDepress(int dialog_id, int button_id);
};

class Dialog : public Widget, public ButtonListener {
public:
    struct Insets {
        int mLeft = 0;
        int mTop = 0;
        int mRight = 0;
        int mBottom = 0;
    };

    static constexpr int NoResult = 2147483647;
    static constexpr int ButtonYes = 1000;
    static constexpr int ButtonNo = 1001;

    Dialog(const std::shared_ptr<Image>& component_image, const std::shared_ptr<Image>& button_image, int id,
           bool modal, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
           int button_mode);
    ~Dialog() override;

    virtual void SetButtonFont(const std::shared_ptr<Font>& font);
    virtual void SetHeaderFont(const std::shared_ptr<Font>& font);
    virtual void SetLinesFont(const std::shared_ptr<Font>& font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal() { return mIsModal; }
    // Runs the application's update steps until a button gives the result, the dialog leaves its manager or the
    // application ends; with remove, the application then removes the dialog. A dialog in no manager returns at
    // once.
    virtual int WaitForResult(bool remove);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OnOrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    void OnPress(int id) override;
    void OnRelease(int id) override;

    DialogListener* mDialogListener;
    std::shared_ptr<Image> mComponentImage;
    DialogButton* mYesButton = nullptr;
    DialogButton* mNoButton = nullptr;
    std::wstring mDialogHeader;
    std::wstring mDialogFooter;
    std::wstring mDialogLines;
    int mButtonMode;
    std::shared_ptr<Font> mHeaderFont;
    std::shared_ptr<Font> mLinesFont;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    Insets mBackgroundInsets;
    Insets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0;
    int mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = NoResult;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

private:
    void EnsureFonts();
};

} // namespace Kite
