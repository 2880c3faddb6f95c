// The manual download dialog and the checked opening of its address.
#include "ui/main/manual_download_dialog.h"

#include <shellapi.h>

#include <cctype>
#include <cstring>

#include "ui/skin/bitmap_button.h"
#include "ui/skin/dialog_layout.h"
#include "ui/skin/gdi_handles.h"
#include "ui/skin/modal_dialog.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace mainwin {

namespace {

// Characters that may stand in an address handed to a browser: no blanks or
// control characters (they would split or end the browser's parameters), no
// quotes. Bytes from 0x80 (GBK text in a path) pass.
bool IsAddressCharacter(unsigned char c) { return c > ' ' && c != '"' && c != 0x7F; }

bool StartsWithNoCase(const char* text, const char* prefix) {
    return _strnicmp(text, prefix, std::strlen(prefix)) == 0;
}

// A host name as the default address writes it: letters, digits, dots and
// dashes, then optionally ":port" and a path.
bool IsBareHost(const char* address) {
    if (!isalnum(static_cast<unsigned char>(address[0]))) return false;
    const char* p = address;
    while (isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-') ++p;
    if (*p == ':') {
        ++p;
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    return *p == '\0' || *p == '/' || *p == '?';
}

class ManualDownloadDialog final : public skin::ModalDialog {
public:
    ManualDownloadDialog(const char* address, ShellOpen open) : address_(address), open_(open) {}

    int32_t Run(HWND owner) { return RunFromResource(owner, IDD_MANUAL_DOWNLOAD); }

private:
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override;
    void Initialise();

    const char* address_;
    ShellOpen open_;
    skin::Bitmap background_;
    skin::BitmapButton download_button_;
    skin::BitmapButton close_button_;
};

void ManualDownloadDialog::Initialise() {
    skin::CentreOverParent(dialog_);
    background_.Reset(skin::LoadSkinBitmap(IDB_MANUAL_DOWNLOAD_SKIN));
    download_button_.Setup(dialog_, IDC_DOWNLOAD, kStripDownload);
    close_button_.Setup(dialog_, IDC_DOWNLOAD_CLOSE, kStripDownloadClose);
    const skin::Dpi dpi = skin::ReadDpi(dialog_, false);
    skin::RescaleControl(dialog_, GetDlgItem(dialog_, IDC_DOWNLOAD), dpi);
    skin::RescaleControl(dialog_, GetDlgItem(dialog_, IDC_DOWNLOAD_CLOSE), dpi);
    skin::ResizeWindowToBitmap(dialog_, background_.get());
}

INT_PTR ManualDownloadDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        Initialise();
        return FALSE;  // no control takes the focus
    case WM_ERASEBKGND:
        return skin::AnswerEraseWithSkin(dialog_, wparam, background_.get());
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(
            skin::TransparentStatic(reinterpret_cast<HDC>(wparam), kManualDownloadText));
    case WM_LBUTTONDOWN:
        skin::DragWindow(dialog_);
        return TRUE;
    case WM_COMMAND:
        // Only the two buttons end the dialog: Escape, Enter and Alt+F4 do nothing.
        switch (LOWORD(wparam)) {
        case IDC_DOWNLOAD:
            // Neither the server nor the deployment named a page: going on as
            // if the player had gone to download would only end the updater.
            if (address_ == nullptr || address_[0] == '\0') {
                EndDialog(dialog_, kManualDownloadClosed);
                return TRUE;
            }
            OpenInBrowser(address_, open_);
            EndDialog(dialog_, kManualDownloadChosen);
            return TRUE;
        case IDC_DOWNLOAD_CLOSE:
            EndDialog(dialog_, kManualDownloadClosed);
            return TRUE;
        default:
            return TRUE;
        }
    default:
        (void)lparam;
        return FALSE;
    }
}

}  // namespace

const char* ManualDownloadAddress(const char* record_text, const char* fallback) {
    const size_t length =
        record_text == nullptr ? 0 : strnlen(record_text, kManualDownloadAddressBytes);
    if (length == 0 || length >= kManualDownloadAddressBytes) return fallback;
    return record_text;
}

bool FormBrowserAddress(const char* address, char (&out)[kMaxBrowserAddressBytes]) {
    out[0] = '\0';
    const size_t length = std::strlen(address);
    if (length == 0 || length >= kManualDownloadAddressBytes) return false;
    for (size_t i = 0; i < length; ++i) {
        if (!IsAddressCharacter(static_cast<unsigned char>(address[i]))) return false;
    }
    const char* prefix = "";
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://")) {
        if (std::strchr(address, ':')[3] == '\0') return false;  // a scheme and no host
    } else if (IsBareHost(address)) {
        prefix = "http://";
    } else {
        return false;
    }
    std::strcpy(out, prefix);
    std::strcat(out, address);
    return true;
}

bool ShellOpenWithSystem(const char* file, const char* parameters) {
    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", file, parameters, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool OpenInBrowser(const char* address, ShellOpen open) {
    char checked[kMaxBrowserAddressBytes];
    if (!FormBrowserAddress(address, checked)) return false;
    if (open("iexplore", checked)) return true;
    // The checked address starts with http:// or https://, so the shell hands
    // it to the registered browser and never runs a local program.
    return open(checked, nullptr);
}

int32_t RunManualDownloadDialog(HWND owner, const char* address, ShellOpen open) {
    ManualDownloadDialog dialog(address, open);
    return dialog.Run(owner);
}

}  // namespace mainwin
