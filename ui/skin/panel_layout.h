// Where the main window's controls sit on the narrow panel skins (backgrounds
// 235, 237 and 239, 546 pixels wide): the template's places, made for the
// 904-pixel landscape, would leave the status line, the progress bar, the
// minimise and close buttons and parts of the page outside those shapes.
// Client pixels at 96 per inch, applied after the controls were mapped back to
// 96 pixels per inch. The skin painter (art/generate_skin.py) reads this table
// to paint the seats under the controls, so the seats follow any change
// here; it knows the controls by the names used below.
#pragma once

#include <windows.h>

#include "ui/skin/resource.h"

namespace skin {

// The label beside the server buttons has no id of its own in the template.
constexpr int kServerLabelId = -1;

struct PanelPlace {
    int id;
    int x;
    int y;
    int width;
    int height;
};

// One control a line.
// clang-format off
constexpr PanelPlace kPanelLayout[] = {
    {IDC_UPDATE, 26, 236, 63, 30},         // the four bars down the left column
    {IDC_GAME_SETTINGS, 26, 288, 63, 30},
    {IDCANCEL, 26, 339, 63, 30},
    {IDC_START, 26, 392, 63, 30},
    {IDC_MINIMISE, 478, 88, 16, 14},       // top right, on a seat of their own
    {IDC_CLOSE, 496, 88, 16, 14},
    {IDC_BROWSER, 168, 155, 344, 276},     // the page panel
    {kServerLabelId, 168, 445, 111, 15},   // the server row under the page
    {IDC_SERVER_1, 281, 442, 68, 20},
    {IDC_SERVER_2, 349, 442, 68, 20},      // right of the first, the same size
    {IDC_PROGRESS, 168, 468, 267, 21},     // the trough at its bitmap's own size
    {IDC_STATUS_TEXT, 168, 495, 344, 21},  // the status strip along the bottom
};
// clang-format on

// True for the backgrounds that wear kPanelLayout.
bool WearsPanelLayout(int background_id);

// Moves and sizes every control of kPanelLayout that the dialog has, keeping
// the z-order.
void PlaceOnPanel(HWND dialog);

}  // namespace skin
