#pragma once
// The listeners of buttons and dialogs, and the dialog widget the application keeps in its dialog list.
//
// A dialog has an id, a modal flag, its texts (header, lines, footer) and a button mode; it reports its buttons
// to its listener, and its result stays NoResult until a button closes it. It asks for the height that its
// texts take at a width. This form lays nothing out and draws nothing; the stock dialog takes its place.
#include <memory>
#include <string>

#include "appframework/widgets/widget.h"

namespace Kite {

class Image;

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPress(int id, int clicks);
    virtual void ButtonPress(int id);
    virtual void ButtonDepress(int id);
    virtual void ButtonDownTick(int id);
    virtual void ButtonMouseEnter(int id);
    virtual void ButtonMouseLeave(int id);
    virtual void ButtonMouseMove(int id, int x, int y);
};

class DialogListener {
public:
    virtual ~DialogListener() = default;
    virtual void DialogButtonPress(int dialog_id, int button_id) = 0;
    virtual void DialogButtonDepress(int dialog_id, int button_id) = 0;
};

class Dialog : public Widget {
public:
    static constexpr int NoResult = 2147483647;
    // The ids of the first two buttons.
    static constexpr int ButtonYes = 1000;
    static constexpr int ButtonNo = 1001;

    Dialog(const std::shared_ptr<Image>& component_image, const std::shared_ptr<Image>& button_image, int id,
           bool modal, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
           int button_mode);

    // The height the dialog needs at a width.
    virtual int GetPreferredHeight(int width);
    bool IsModal() const { return mIsModal; }

    int mId;
    bool mIsModal;
    int mResult = NoResult;
    int mButtonMode;
    std::wstring mDialogHeader;
    std::wstring mDialogLines;
    std::wstring mDialogFooter;
    std::shared_ptr<Image> mComponentImage;
    std::shared_ptr<Image> mButtonImage;
    DialogListener* mDialogListener = nullptr;
};

} // namespace Kite
