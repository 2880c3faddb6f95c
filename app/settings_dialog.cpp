// The game settings dialog over the main window.
#include "app/settings_dialog.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "config/current_directory.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/dialog_layout.h"
#include "ui/skin/gdi_handles.h"
#include "ui/skin/modal_dialog.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace app {

namespace {

// The title shown above the folder browser's tree.
constexpr char kBrowseTitle[] = "选择游戏截图存放目录";

// The folder box's background: the skin under the box, taken the first time a
// box is painted and kept for the life of the process, so the box scrolls and
// erases its text over the skin instead of over a plain colour.
class FolderBoxBrush {
public:
    // The brush is built on the first call. While building fails, brush_ stays empty, so each
    // later call tries again.
    HBRUSH Get(HWND dialog, HWND box, HBITMAP background) {
        if (!brush_) Take(dialog, box, background);
        return brush_.get();
    }

private:
    void Take(HWND dialog, HWND box, HBITMAP background) {
        RECT r;
        GetWindowRect(box, &r);
        // The box's screen rectangle is turned into dialog client coordinates. Passing two points
        // converts both corners of the RECT.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        skin::WindowDc screen(dialog);
        // The bitmap is as large as the box and compatible with the dialog's DC, so a memory DC
        // made from that DC can select it.
        snapshot_.Reset(CreateCompatibleBitmap(screen.get(), r.right - r.left, r.bottom - r.top));
        if (!snapshot_) return;
        {
            // The dialog's background as its erase draws it, shifted so the
            // box's corner lands at the bitmap's origin.
            skin::MemoryDc dc(screen.get());
            dc.Select(snapshot_.get());
            // With a negative origin, dialog point (x, y) lands at bitmap point (x - left, y -
            // top). For a box at left 120, top 80, the dialog pixel (120, 80) becomes bitmap pixel
            // (0, 0).
            SetViewportOrgEx(dc.get(), -r.left, -r.top, nullptr);
            skin::EraseWithSkin(dialog, dc.get(), background);
        }
        // The brush is made after the inner block, so the memory DC that held the bitmap is gone
        // by then.
        brush_.Reset(CreatePatternBrush(snapshot_.get()));
    }

    skin::Bitmap snapshot_;
    skin::GdiObject<HBRUSH> brush_;
};

// There is one brush for the whole process, made on first use. Later dialogs reuse the skin taken
// under the first dialog's box.
FolderBoxBrush& ProcessFolderBoxBrush() {
    static FolderBoxBrush brush;
    return brush;
}

class SettingsDialog final : public skin::ModalDialog {
public:
    // Ends with the value Handle passes to EndDialog: kSettingsSaved after OK, kSettingsCancelled
    // after Cancel.
    int32_t Run(HWND owner) { return RunFromResource(owner, IDD_SETTINGS); }

private:
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam) override;
    void Open();
    void Rescale();
    void Browse();
    void Save();

    skin::Bitmap Background;
    skin::BitmapButton ok_button_;
    skin::BitmapButton cancel_button_;
    skin::BitmapButton browse_button_;
};

INT_PTR SettingsDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        Open();
        return TRUE;
    case WM_ERASEBKGND:
        return skin::AnswerEraseWithSkin(dialog_, wparam, Background.get());
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wparam);
        // For labels, the skin under the control is painted first, then the text is drawn
        // transparently in kSettingsText.
        skin::PaintSkinBehind(dialog_, reinterpret_cast<HWND>(lparam), dc);
        return reinterpret_cast<INT_PTR>(skin::TransparentStatic(dc, kSettingsText));
    }
    case WM_CTLCOLOREDIT: {
        const HDC dc = reinterpret_cast<HDC>(wparam);
        // The box's text is drawn transparently over the pattern brush, so each erase and scroll
        // repaints the skin under it.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kSettingsText);
        return reinterpret_cast<INT_PTR>(
            ProcessFolderBoxBrush().Get(dialog_, reinterpret_cast<HWND>(lparam), Background.get()));
    }
    case WM_CTLCOLORBTN:
        // The buttons get a hollow brush, so no colour block is drawn around them.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_LBUTTONDOWN:
        // A press anywhere on the window's body drags the window, since it has no caption bar.
        skin::DragWindow(dialog_);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_BROWSE:
            Browse();
            return TRUE;
        case IDOK:
            // The values are written before the dialog ends, and the result is kSettingsSaved even
            // if writing failed.
            Save();
            EndDialog(dialog_, kSettingsSaved);
            return TRUE;
        // Escape and the close command end here too, and nothing is written.
        case IDCANCEL:
            EndDialog(dialog_, kSettingsCancelled);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

void SettingsDialog::Open() {
    skin::CentreOverParent(dialog_);
    Background.Reset(skin::LoadSkinBitmap(IDB_SETTINGS_SKIN));
    skin::ShapeWindowFromBitmap(dialog_, Background.get());
    ok_button_.Setup(dialog_, IDOK, kStripSettingsOk);
    cancel_button_.Setup(dialog_, IDCANCEL, kStripSettingsCancel);
    browse_button_.Setup(dialog_, IDC_BROWSE, kStripBrowse);

    const config::ClientSettings settings = config::LoadClientSettings();
    CheckRadioButton(dialog_, IDC_WINDOWED, IDC_FULL_SCREEN,
                     settings.FullScreen ? IDC_FULL_SCREEN : IDC_WINDOWED);
    CheckRadioButton(dialog_, IDC_RESOLUTION_800, IDC_RESOLUTION_1024,
                     settings.HighResolution ? IDC_RESOLUTION_1024 : IDC_RESOLUTION_800);
    char directory[config::kMaxConfigPathBytes];
    // An empty directory makes FormFolderBoxText show the stored path unchanged.
    config::ReadCurrentDirectory(directory);  // empty when unreadable
    char text[config::kCapPathBytes];
    FormFolderBoxText(settings.CapPath, directory, text);
    SetDlgItemTextA(dialog_, IDC_SCREENSHOT_FOLDER, text);
    Rescale();
}

void SettingsDialog::Rescale() {
    const skin::Dpi dpi = skin::ReadDpi(dialog_, false);
    skin::ScaleWindowTo96(dialog_, dpi);
    // The labels keep their template places.
    static const int kOrder[] = {IDOK,
                                 IDC_BROWSE,
                                 IDCANCEL,
                                 IDC_FULL_SCREEN,
                                 IDC_RESOLUTION_800,
                                 IDC_SCREENSHOT_FOLDER,
                                 IDC_WINDOWED,
                                 IDC_RESOLUTION_1024};
    // Only the ids in kOrder are passed to RescaleControl.
    for (int id : kOrder) skin::RescaleControl(dialog_, GetDlgItem(dialog_, id), dpi);
}

int CALLBACK SelectStartFolder(HWND browser, UINT message, LPARAM, LPARAM folder) {
    // The browser sends BFFM_INITIALIZED once it is ready, and the last argument carries
    // info.lParam. A wParam of TRUE marks that value as a path string, not an item list.
    if (message == BFFM_INITIALIZED && folder != 0)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, folder);
    return 0;
}

void SettingsDialog::Browse() {
    // One byte more than the longest path written, for the terminator; longer text in the box is
    // cut to fit.
    char folder[config::kMaxCapPathWriteBytes + 1];
    GetDlgItemTextA(dialog_, IDC_SCREENSHOT_FOLDER, folder, sizeof folder);
    // One level only; a folder made here stays whatever the player does next.
    const bool exists = CreateDirectoryA(folder, nullptr) != 0 ||
                        (GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES &&
                         (GetFileAttributesA(folder) & FILE_ATTRIBUTE_DIRECTORY) != 0);
    char display_name[MAX_PATH];
    BROWSEINFOA info{};
    info.hwndOwner = dialog_;
    info.pszDisplayName = display_name;
    info.lpszTitle = kBrowseTitle;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = SelectStartFolder;
    // The start folder is passed only when it is a directory, made just now or there already. A
    // plain file of that name gives 0, and the browser opens at its default.
    info.lParam = exists ? reinterpret_cast<LPARAM>(folder) : 0;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    // A null result means the player cancelled, and the box keeps its text.
    if (chosen == nullptr) return;
    char path[MAX_PATH];
    // Items with no file-system path fail here and leave the box as it was. The item list is freed
    // either way.
    if (SHGetPathFromIDListA(chosen, path)) SetDlgItemTextA(dialog_, IDC_SCREENSHOT_FOLDER, path);
    CoTaskMemFree(chosen);
}

void SettingsDialog::Save() {
    config::ClientSettings settings;
    // Unchecked buttons mean windowed and 800.
    settings.FullScreen = IsDlgButtonChecked(dialog_, IDC_FULL_SCREEN) == BST_CHECKED;
    settings.HighResolution = IsDlgButtonChecked(dialog_, IDC_RESOLUTION_1024) == BST_CHECKED;
    // At most kMaxCapPathWriteBytes characters are read, the same limit Browse uses.
    GetDlgItemTextA(dialog_, IDC_SCREENSHOT_FOLDER, settings.CapPath,
                    config::kMaxCapPathWriteBytes + 1);
    // A read-only file keeps its old values; the dialog ends as after any OK.
    config::SaveClientSettings(settings);
}

}  // namespace

int32_t RunSettingsDialog(HWND owner) {
    SettingsDialog dialog;
    return dialog.Run(owner);
}

// The dialog's result is dropped.
void OpenSettingsDialog(HWND owner) { RunSettingsDialog(owner); }

void FormFolderBoxText(const char* cap_path, const char* current_directory,
                       char (&out)[config::kCapPathBytes]) {
    // cap_path[1] is read only when cap_path[0] is not the terminator, so an empty path is never
    // read past its end.
    const bool drive_path = cap_path[0] != '\0' && cap_path[1] == ':';
    int written = -1;
    if (!drive_path && current_directory[0] != '\0') {
        // A relative path is joined to the directory: "shots" with "D:\Game" gives
        // "D:\Game\shots". A leading backslash adds no second one, so "\shots" gives the same
        // result.
        written = std::snprintf(out, sizeof out, "%s%s%s", current_directory,
                                cap_path[0] == '\\' ? "" : "\\", cap_path);
    }
    // The stored text is shown unchanged for a drive path, when there is no current directory
    // (written is still -1), or when the joined path is longer than kMaxCapPathWriteBytes.
    if (drive_path || written < 0 || static_cast<size_t>(written) > config::kMaxCapPathWriteBytes) {
        std::snprintf(out, sizeof out, "%s", cap_path);
    }
}

}  // namespace app
