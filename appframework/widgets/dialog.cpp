// Listener defaults and the dialog without layout.
#include "appframework/widgets/dialog.h"

namespace Kite {

void ButtonListener::ButtonPress(int id, int) { ButtonPress(id); }
void ButtonListener::ButtonPress(int) {}
void ButtonListener::ButtonDepress(int) {}
void ButtonListener::ButtonDownTick(int) {}
void ButtonListener::ButtonMouseEnter(int) {}
void ButtonListener::ButtonMouseLeave(int) {}
void ButtonListener::ButtonMouseMove(int, int, int) {}

Dialog::Dialog(const std::shared_ptr<Image>& component_image, const std::shared_ptr<Image>& button_image, int id,
               bool modal, const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
               int button_mode)
    : mId(id), mIsModal(modal), mButtonMode(button_mode), mDialogHeader(header), mDialogLines(lines),
      mDialogFooter(footer), mComponentImage(component_image), mButtonImage(button_image)
{
}

// Without a font to measure with, a fixed header, footer and button row.
int Dialog::GetPreferredHeight(int) { return 150; }

} // namespace Kite
