// The narrow panel skins' placement of the main window's controls.
#include "ui/skin/panel_layout.h"

namespace skin {

bool WearsPanelLayout(int background_id) {
    return background_id == IDB_PANEL_SKIN_1 || background_id == IDB_PANEL_SKIN_2 ||
           background_id == IDB_PANEL_SKIN_3;
}

void PlaceOnPanel(HWND dialog) {
    for (const PanelPlace& place : kPanelLayout) {
        HWND control = GetDlgItem(dialog, place.id);
        if (control == nullptr) continue;
        SetWindowPos(control, nullptr, place.x, place.y, place.width, place.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace skin
