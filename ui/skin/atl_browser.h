// The real PageBrowser: the web browser control (IWebBrowser2) inside the
// dialog's control host window, asked for afresh at each use and released
// after it, as the control may be gone or never have been created.
#pragma once

#include <windows.h>

#include "ui/skin/page_browser.h"

namespace skin {

class AtlBrowser : public PageBrowser {
public:
    explicit AtlBrowser(HWND host) : host_(host) {}

    bool Navigate(const char* address) override;
    bool ReadyState(int32_t* state) override;
    bool LocationName(std::wstring* title, bool* has_title) override;

private:
    HWND host_;
};

}  // namespace skin
