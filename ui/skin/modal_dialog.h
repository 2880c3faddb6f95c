// ModalDialog: the base of a modal dialog class. Its dialog procedure keeps
// the object in GWLP_USERDATA and hands every message, from WM_INITDIALOG on,
// to the class's Handle, so each dialog writes only what it does.
//
//   class MyDialog : public skin::ModalDialog {
//   public:
//       int32_t Run(HWND owner) { return RunFromResource(owner, IDD_MINE); }
//   private:
//       INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override;
//   };
//
// Thread contract: Run and the messages on the thread that runs the dialog.
#pragma once

#include <windows.h>

#include <cstdint>

namespace skin {

class ModalDialog {
public:
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

protected:
    ModalDialog() = default;
    ~ModalDialog() = default;

    // Run the dialog from the resource template id, or from a template in
    // memory, until EndDialog; its value, or -1 when the dialog cannot be
    // created.
    int32_t RunFromResource(HWND owner, int template_id);
    int32_t RunFromTemplate(HWND owner, const DLGTEMPLATE* dialog_template);

    // A dialog procedure's answer to one message; dialog_ is set before the
    // first (WM_INITDIALOG).
    virtual INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) = 0;

    HWND dialog_ = nullptr;

private:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
};

}  // namespace skin
