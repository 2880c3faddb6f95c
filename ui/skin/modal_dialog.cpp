// The dialog procedure every ModalDialog shares.
#include "ui/skin/modal_dialog.h"

namespace skin {

// The template is looked up in the executable's own resources; `this` travels in lparam to
// WM_INITDIALOG.
int32_t ModalDialog::RunFromResource(HWND owner, int template_id) {
    return static_cast<int32_t>(DialogBoxParamA(GetModuleHandleA(nullptr),
                                                MAKEINTRESOURCEA(template_id), owner, Procedure,
                                                reinterpret_cast<LPARAM>(this)));
}

int32_t ModalDialog::RunFromTemplate(HWND owner, const DLGTEMPLATE* dialog_template) {
    return static_cast<int32_t>(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog_template,
                                                        owner, Procedure,
                                                        reinterpret_cast<LPARAM>(this)));
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // Only WM_INITDIALOG carries the object pointer, so it is stored on the window for every
        // later message.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
        reinterpret_cast<ModalDialog*>(lparam)->dialog_ = dialog;
    }
    // Messages before WM_INITDIALOG (WM_SETFONT) find no object yet.
    auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    // FALSE tells the dialog manager the message was not handled, so its default processing runs.
    return self == nullptr ? FALSE : self->Handle(message, wparam, lparam);
}

}  // namespace skin
