// EditionDialog (template 230): asks which edition of the game to run when
// updatecfg.ini [ServerType] lists editions. Shows the page of the remembered
// choice, the present editions in two lists (one per EditionKind; only the
// first is visible in the template) and the radio button that picks the list.
//
//   app::EditionDialog dialog;
//   int32_t r = dialog.Run(GetActiveWindow());
//
// Run ends with the index of the chosen EditionEntry (0 is this directory's
// edition), or -1: the hidden Cancel, a bad kind ("server type error"), OK
// with no position in the active list, or a dialog that could not be created.
// The Escape key does nothing: only OK and Cancel end it.
//
// Thread contract: construction, Run and destruction on the window thread,
// with COM initialised and the control host set up (ui/skin/control_host.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "config/edition_config.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/gdi_handles.h"
#include "ui/skin/modal_dialog.h"
#include "ui/skin/resource.h"

namespace app {

constexpr int32_t kEditionDialogCancelled = -1;

// Its two buttons and the colour of its texts on the skin.
constexpr skin::ButtonStrip kStripEditionOk{IDB_OK, 94, 4};
constexpr skin::ButtonStrip kStripCancel{IDB_CANCEL, 94, 4};
constexpr COLORREF kEditionText = RGB(0, 210, 255);

class EditionDialog final : public skin::ModalDialog {
public:
    int32_t Run(HWND owner);

private:
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override;
    void Open();
    // False when the dialog has already ended (a bad kind).
    bool ListEntries(config::EditionChoice* choice);
    void ShowPage(int32_t position);
    void OnOk();

    // The entry indices in list order, per EditionKind.
    struct IndexArray {
        int32_t Items[config::kMaxEditions];
        int32_t Count;
    };

    skin::Bitmap Background;
    skin::BitmapButton ok_button_;
    skin::BitmapButton cancel_button_;
    HWND Lists[2] = {};  // 1009 (kind 0) and 1010 (kind 1)
    HWND Browser = nullptr;
    IndexArray Indices[2] = {};
};

}  // namespace app
