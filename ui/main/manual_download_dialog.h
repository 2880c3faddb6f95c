// The manual download dialog (template 226): a small skinned panel whose
// picture asks the player to download the update by hand, with "下载", which
// opens the page in a web browser, and "关闭". The address of that page comes
// from the server's record, or from the deployment's fallback in updatecfg.ini
// (config/manual_download_address.h); the progress display hands it over.
//
// The address comes from the update server, so it is opened only as a web
// address: an http or https address as it is, a bare host name with
// "http://" put in front, anything else (another scheme, a path, a program
// name, text with blanks or quotes) not at all.
//
// Everything here runs on the thread of the dialogs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "config/manual_download_address.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/resource.h"

namespace mainwin {

// A record's address: at most 127 characters and the terminator.
constexpr size_t kManualDownloadAddressBytes = config::kManualDownloadAddressBytes;
// A checked address: "http://" and the longest stored address.
constexpr size_t kMaxBrowserAddressBytes = kManualDownloadAddressBytes + 7;

// Its two buttons and the colour of its text on the skin.
constexpr skin::ButtonStrip kStripDownload{IDB_DOWNLOAD, 63, 4};
constexpr skin::ButtonStrip kStripDownloadClose{IDB_DOWNLOAD_CLOSE, 63, 4};
constexpr COLORREF kManualDownloadText = RGB(200, 230, 150);

// Results of the dialog.
constexpr int32_t kManualDownloadChosen = 1;  // "下载"
constexpr int32_t kManualDownloadClosed = 2;  // "关闭"

// The address the dialog is run for, given the text of a manual download
// record: the text itself, or, when it is empty or longer than 127 characters
// (which would only be a cut, wrong address), the deployment's fallback, which
// may be empty too.
const char* ManualDownloadAddress(const char* record_text, const char* fallback);

// Forms the address a browser may be given (see above); false, out empty,
// when the text is no web address.
bool FormBrowserAddress(const char* address, char (&out)[kMaxBrowserAddressBytes]);

// How the dialog opens a checked address: the browser program "iexplore"
// with the address as its parameter, and, when that program cannot be
// started, the system's default browser for the address itself. Tests pass
// a recorder instead of ShellExecuteA.
using ShellOpen = bool (*)(const char* file, const char* parameters);
bool ShellOpenWithSystem(const char* file, const char* parameters);
// False when the address was refused or no browser started; nothing is shown.
bool OpenInBrowser(const char* address, ShellOpen open = ShellOpenWithSystem);

// Runs the dialog modally over owner (null: the desktop) and returns
// kManualDownloadChosen or kManualDownloadClosed; -1 when it could not be
// created. "下载" opens address (checked as above) before the dialog ends;
// with no address at all there is nothing to open, and "下载" ends the
// dialog as "关闭" does.
int32_t RunManualDownloadDialog(HWND owner, const char* address,
                                ShellOpen open = ShellOpenWithSystem);

}  // namespace mainwin
