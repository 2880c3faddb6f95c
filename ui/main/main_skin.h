// The main dialog's own skin pieces: its button strips, a wide set (nbgtype 0)
// and a narrow set (any other nbgtype), and the colours of its static texts.
#pragma once

#include <windows.h>

#include "ui/skin/bitmap_button.h"
#include "ui/skin/resource.h"

namespace mainwin {

constexpr skin::ButtonStrip kStripStartWide{IDB_START_WIDE, 133, 4};
constexpr skin::ButtonStrip kStripSettingsWide{IDB_SETTINGS_WIDE, 133, 4};
constexpr skin::ButtonStrip kStripExitWide{IDB_EXIT_WIDE, 133, 4};
constexpr skin::ButtonStrip kStripUpdateWide{IDB_UPDATE_WIDE, 133, 4};
constexpr skin::ButtonStrip kStripMinimiseWide{IDB_MINIMISE_WIDE, 21, 4};
constexpr skin::ButtonStrip kStripCloseWide{IDB_CLOSE_WIDE, 21, 4};
constexpr skin::ButtonStrip kStripStartNarrow{IDB_START_NARROW, 63, 4};
constexpr skin::ButtonStrip kStripSettingsNarrow{IDB_SETTINGS_NARROW, 63, 4};
constexpr skin::ButtonStrip kStripExitNarrow{IDB_EXIT_NARROW, 63, 4};
constexpr skin::ButtonStrip kStripUpdateNarrow{IDB_UPDATE_NARROW, 63, 4};
constexpr skin::ButtonStrip kStripMinimiseNarrow{IDB_MINIMISE_NARROW, 16, 3};
constexpr skin::ButtonStrip kStripCloseNarrow{IDB_CLOSE_NARROW, 16, 3};

// Text colours on each skin (SkinFor picks them by nbgtype).
constexpr COLORREF kMainTextBlack = RGB(0, 0, 0);          // wide button set
constexpr COLORREF kMainServerWhite = RGB(255, 255, 255);  // server buttons, narrow set
constexpr COLORREF kMainTextBlue = RGB(0, 210, 255);       // other texts, narrow set

}  // namespace mainwin
