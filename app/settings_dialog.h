// SettingsDialog (template 100): the game client's display mode, window
// resolution and screenshot folder, as config.ini [Client] FullScreen,
// HighResolution and CapPath (config/client_config.h). Read when it opens,
// written once on OK, untouched on Cancel. The updater itself uses none of them.
//
// The main window's settings button runs it (mainwin::MainDialog::SetSettingsHook):
//
//   dialog->SetSettingsHook(app::OpenSettingsDialog);
//
// Thread contract: the window thread, with COM initialised (the folder browser).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "config/client_config.h"
#include "ui/main/main_skin.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/resource.h"

namespace app {

// Its buttons (Cancel wears the main window's close button) and text colour.
constexpr skin::ButtonStrip kStripSettingsOk{IDB_OK, 94, 4};
constexpr skin::ButtonStrip kStripBrowse{IDB_BROWSE, 94, 4};
constexpr skin::ButtonStrip kStripSettingsCancel = mainwin::kStripCloseWide;
constexpr COLORREF kSettingsText = RGB(0, 0, 0);

constexpr int32_t kSettingsSaved = IDOK;          // 1
constexpr int32_t kSettingsCancelled = IDCANCEL;  // 2

// Runs the dialog modally over owner; 1 after OK, 2 after Cancel, -1 when it
// could not be created.
int32_t RunSettingsDialog(HWND owner);

// The same as a mainwin::SettingsHook: the main window ignores the result.
void OpenSettingsDialog(HWND owner);

// The folder box's text for a CapPath value: a drive path ("X:...") as it is;
// otherwise "<current directory>\<value>", without a second backslash when the
// value begins with one (so "\shots" counts from the current directory, not
// the drive's root). When that joined form would not fit what OK writes back
// (kMaxCapPathWriteBytes), the value itself is shown: it is relative to the
// current directory, so writing it back keeps the same folder.
void FormFolderBoxText(const char* cap_path, const char* current_directory,
                       char (&out)[config::kCapPathBytes]);

}  // namespace app
