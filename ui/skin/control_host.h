// Hosting ActiveX controls in dialog templates: the control host window class
// "AtlAxWin" of the system's atl.dll (loaded at run time; there is no ATL to
// link against here), and dialog templates whose controls named by a class
// identifier in braces ("{8856F961-...}") are turned into host windows.
//
// Call InitControlHost once on the window thread after COM is initialised.
// Without atl.dll, or when it cannot register its class, the braced controls
// become empty static controls, so the dialogs still open and work.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace skin {

constexpr char kControlHostClass[] = "AtlAxWin";

// Registers "AtlAxWin" through atl.dll's AtlAxWinInit when it is not
// registered yet. True when the class exists afterwards.
bool InitControlHost();
bool ControlHostAvailable();

// The control's IUnknown inside a host window, AddRef'ed; null when there is
// none (no host, or a plain static in its place).
IUnknown* HostedControl(HWND host);

// Templates larger than this are not converted (the program's own are a few hundred bytes).
constexpr size_t kMaxDialogTemplateBytes = 64 * 1024;

// Rewrites a dialog template (classic or extended): each control whose class
// is a braced class identifier gets the class "AtlAxWin" and the identifier as
// its text, or, with use_host false, the class "Static" and no text. Empty
// when the template is malformed or too large.
std::vector<uint32_t> ConvertDialogTemplate(const void* bytes, size_t size, bool use_host);

// The template of dialog_id from this program's resources, converted for the
// control host as it is available now.
std::vector<uint32_t> LoadHostedDialogTemplate(int dialog_id);

}  // namespace skin
