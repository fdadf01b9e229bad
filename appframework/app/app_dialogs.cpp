// The application's dialog list.
#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_manager.h"

namespace Kite {

// Keeps the open dialogs under their ids, in a map for lookup and in a list in the order they were
// registered, and hands each one to the widget manager. OpenDialog builds a dialog with the
// application as its listener and registers it. Registering first closes whatever holds the same
// id, so an id names at most one dialog. For a modal dialog, PushModal and BeginModal at
// registration are matched by EndModal and PopModal at closing. Button events come back through
// the listener and go on to OnPress and OnRelease under ids derived from the dialog's own.
Dialog* KiteAppBase::MakeDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                const std::wstring& footer, int button_mode)
{
    auto* dialog = new Dialog(nullptr, nullptr, id, modal, header, lines, footer, button_mode);
    dialog->mDialogListener = this;
    return dialog;
}

Dialog* KiteAppBase::OpenDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                const std::wstring& footer, int button_mode)
{
    CloseDialog(id);
    Dialog* dialog = MakeDialog(id, modal, header, lines, footer, button_mode);
    RegisterDialog(id, dialog);
    return dialog;
}

Dialog* KiteAppBase::FindDialog(int id)
{
    auto it = mDialogMap.find(id);
    return it == mDialogMap.end() ? nullptr : it->second;
}

void KiteAppBase::RegisterDialog(Dialog* dialog) { RegisterDialog(dialog->mId, dialog); }

void KiteAppBase::RegisterDialog(int id, Dialog* dialog)
{
    CloseDialog(id);
    // Zero width means the dialog has not been placed yet; one that already has a width keeps its
    // position and size. In an 800 by 600 application the new width is 400, at x 200 and y 120,
    // and the height follows from that width.
    if (dialog->mWidth == 0) {
        const int width = mWidth / 2;
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, dialog->GetPreferredHeight(width));
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetManager->PushModal(dialog);
        BeginModal();
    }
}

bool KiteAppBase::CloseDialog(Dialog* dialog) { return CloseDialog(dialog->mId); }

bool KiteAppBase::CloseDialog(int id) { return CloseDialog(id, true, true); }

bool KiteAppBase::CloseDialog(int id, bool remove_widget, bool delete_dialog)
{
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    // A dialog closed without an answer gets 0, so its result no longer reads NoResult; an answer
    // already given is kept.
    if (dialog->mResult == Dialog::NoResult)
        dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    // Deleting implies removing: even with remove_widget false, the manager must not keep a dialog
    // that is about to be deleted.
    if (remove_widget || delete_dialog)
        mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        EndModal();
        mWidgetManager->PopModal(dialog);
    }
    // With delete_dialog false the dialog object outlives the call and is left to the caller.
    if (delete_dialog)
        DeleteWidgetLater(dialog);
    return true;
}

namespace {

// The two buttons of a dialog, as the button ids the application hears: the first at id + 2000, the second at
// id + 3000; 0 for any other button.
int reported_button(int dialog_id, int button_id)
{
    if (button_id == Dialog::ButtonYes)
        return dialog_id + 2000;
    if (button_id == Dialog::ButtonNo)
        return dialog_id + 3000;
    return 0;
}

} // namespace

void KiteAppBase::DialogButtonPress(int dialog_id, int button_id)
{
    // A first-button press in dialog 5 arrives as OnPress(2005), a second-button press as
    // OnPress(3005); other buttons are dropped here.
    if (const int id = reported_button(dialog_id, button_id); id != 0)
        OnPress(id);
}

void KiteAppBase::DialogButtonDepress(int dialog_id, int button_id)
{
    if (const int id = reported_button(dialog_id, button_id); id != 0)
        OnRelease(id);
}

} // namespace Kite
