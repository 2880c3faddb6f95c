// IWebBrowser2 through atl.dll's control host.
#include "ui/skin/atl_browser.h"

#include <exdisp.h>
#include <oleauto.h>

#include "ui/skin/control_host.h"

namespace skin {

namespace {

// An IWebBrowser2 of the host, released when it goes out of scope.
class WebBrowser {
public:
    explicit WebBrowser(HWND host) {
        IUnknown* control = HostedControl(host);
        if (control == nullptr) return;
        control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
        control->Release();
    }
    ~WebBrowser() {
        if (browser_ != nullptr) browser_->Release();
    }
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    IWebBrowser2* get() const { return browser_; }

private:
    IWebBrowser2* browser_ = nullptr;
};

}  // namespace

// Addresses are converted into this many UTF-16 units; a longer one (none that
// the configuration can give) is navigated to as an empty address.
constexpr int kMaxNavigateChars = 300;

bool AtlBrowser::Navigate(const char* address) {
    WebBrowser browser(host_);
    if (browser.get() == nullptr) return false;
    wchar_t wide[kMaxNavigateChars];
    if (MultiByteToWideChar(CP_ACP, 0, address, -1, wide, kMaxNavigateChars) <= 0) wide[0] = L'\0';
    BSTR url = SysAllocString(wide);
    VARIANT empty;
    VariantInit(&empty);
    browser.get()->Navigate(url, &empty, &empty, &empty, &empty);
    SysFreeString(url);
    return true;
}

bool AtlBrowser::ReadyState(int32_t* state) {
    WebBrowser browser(host_);
    if (browser.get() == nullptr) return false;
    READYSTATE ready = READYSTATE_UNINITIALIZED;
    if (FAILED(browser.get()->get_ReadyState(&ready))) ready = READYSTATE_UNINITIALIZED;
    *state = static_cast<int32_t>(ready);
    return true;
}

bool AtlBrowser::LocationName(std::wstring* title, bool* has_title) {
    WebBrowser browser(host_);
    if (browser.get() == nullptr) return false;
    BSTR name = nullptr;
    *has_title = SUCCEEDED(browser.get()->get_LocationName(&name)) && name != nullptr;
    title->assign(*has_title ? name : L"");
    SysFreeString(name);
    return true;
}

}  // namespace skin
