// The edition question before anything else of the updater opens.
#include "app/edition_dialog.h"

#include <cstdint>
#include <vector>

#include "ui/skin/atl_browser.h"
#include "ui/skin/control_host.h"
#include "ui/skin/dialog_layout.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace app {

namespace {

// The window has no caption bar; the title names it in the task bar.
constexpr char kTitle[] = "青霄梦录通用升级程序";
// OK on a list without entries: nothing can be started, and the player is told.
constexpr char kNoEditionText[] = "所选区域中没有可用的客户端版本。";

}  // namespace

int32_t EditionDialog::Run(HWND owner) {
    const std::vector<uint32_t> dialog_template = skin::LoadHostedDialogTemplate(IDD_EDITION);
    if (dialog_template.empty()) return kEditionDialogCancelled;
    return RunFromTemplate(owner, reinterpret_cast<const DLGTEMPLATE*>(dialog_template.data()));
}

INT_PTR EditionDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        Open();
        return TRUE;
    case WM_ERASEBKGND:
        return skin::AnswerEraseWithSkin(dialog_, wparam, Background.get());
    case WM_CTLCOLORSTATIC: {
        // The radio buttons' labels; the lists keep the system's colours.
        const HWND control = reinterpret_cast<HWND>(lparam);
        const int id = GetDlgCtrlID(control);
        if (id != IDC_FREE_ZONE && id != IDC_EDITION_CHOICE_2) return FALSE;
        skin::PaintSkinBehind(dialog_, control, reinterpret_cast<HDC>(wparam));
        return reinterpret_cast<INT_PTR>(
            skin::TransparentStatic(reinterpret_cast<HDC>(wparam), kEditionText));
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDC_EDITION_OK) {
            OnOk();
            return TRUE;
        }
        if (LOWORD(wparam) == IDC_EDITION_CANCEL) {
            EndDialog(dialog_, kEditionDialogCancelled);
            return TRUE;
        }
        // IDCANCEL (Escape, close) and the rest: the dialog stays.
        return FALSE;
    default:
        return FALSE;
    }
}

void EditionDialog::Open() {
    Indices[0].Count = 0;
    Indices[1].Count = 0;
    SetWindowTextA(dialog_, kTitle);
    skin::CentreOverParent(dialog_);
    ok_button_.Setup(dialog_, IDC_EDITION_OK, kStripEditionOk);
    cancel_button_.Setup(dialog_, IDC_EDITION_CANCEL, kStripCancel);
    Lists[1] = GetDlgItem(dialog_, IDC_EDITION_LIST_2);
    Lists[0] = GetDlgItem(dialog_, IDC_EDITION_LIST);
    Browser = GetDlgItem(dialog_, IDC_EDITION_BROWSER);
    Background.Reset(skin::LoadSkinBitmap(IDB_EDITION_SKIN));
    skin::ShapeWindowFromBitmap(dialog_, Background.get());

    config::EditionChoice choice = config::ReadEditionChoice();
    if (!ListEntries(&choice)) return;

    EnableWindow(Lists[0], Indices[0].Count > 0);
    EnableWindow(Lists[1], Indices[1].Count > 0);
    const int remembered = choice.LastSelType == 0 ? 0 : 1;
    CheckRadioButton(dialog_, IDC_FREE_ZONE, IDC_EDITION_CHOICE_2,
                     remembered == 0 ? IDC_FREE_ZONE : IDC_EDITION_CHOICE_2);
    // A remembered position past the end (a listed edition's client was
    // removed) falls back to the first entry, so OK always goes on.
    if (SendMessageA(Lists[remembered], CB_SETCURSEL, static_cast<WPARAM>(choice.LastSel), 0) ==
        CB_ERR)
        SendMessageA(Lists[remembered], CB_SETCURSEL, 0, 0);
    SendMessageA(Lists[1 - remembered], CB_SETCURSEL, 0, 0);
    ShowPage(choice.LastSel);

    // The skin is drawn for 96 pixels per inch; the window follows it, the
    // controls keep their template places.
    skin::ScaleWindowTo96(dialog_, skin::ReadDpi(dialog_, false));
}

bool EditionDialog::ListEntries(config::EditionChoice* choice) {
    const int32_t count = config::ReadEditionCount();
    for (int32_t i = 0; i < count && i < config::kMaxEditions; ++i) {
        const config::EditionEntry entry = config::ReadEditionEntry(i);
        if (!config::EditionPresent(entry)) {
            // The remembered entry is gone: fall back to the first of list 1009.
            if (i == choice->LastSel && entry.Kind == choice->LastSelType)
                *choice = config::EditionChoice{};
            continue;
        }
        if (entry.Kind != config::kEditionKindFree && entry.Kind != config::kEditionKindSecond) {
            MessageBoxA(dialog_, "server type error", "error", MB_OK);
            EndDialog(dialog_, kEditionDialogCancelled);
            return false;
        }
        IndexArray& indices = Indices[entry.Kind];
        SendMessageA(Lists[entry.Kind], CB_INSERTSTRING, static_cast<WPARAM>(indices.Count),
                     reinterpret_cast<LPARAM>(entry.Name));
        indices.Items[indices.Count++] = i;
    }
    return true;
}

void EditionDialog::ShowPage(int32_t position) {
    char url[config::kPageUrlBytes];
    config::ReadPageUrl(position, url);
    char target[config::kPageTargetBytes];
    if (!config::FormPageTarget(url, target)) return;
    skin::AtlBrowser browser(Browser);
    browser.Navigate(target);
}

void EditionDialog::OnOk() {
    const bool free_zone = IsDlgButtonChecked(dialog_, IDC_FREE_ZONE) == BST_CHECKED;
    const int kind = free_zone ? 0 : 1;
    if (Indices[kind].Count == 0) {
        // Nothing to start; the choice is not changed.
        MessageBoxA(dialog_, kNoEditionText, "Error", MB_OK);
        EndDialog(dialog_, kEditionDialogCancelled);
        return;
    }
    LRESULT position = SendMessageA(Lists[kind], CB_GETCURSEL, 0, 0);
    // No current position (the player typed into the list's box): the first
    // entry, written back, so the next start does not meet the same gap.
    if (position < 0 || position >= Indices[kind].Count) position = 0;
    config::SaveEditionChoice(!free_zone, static_cast<int32_t>(position));
    EndDialog(dialog_, Indices[kind].Items[position]);
}

}  // namespace app
