// PageBrowser: the three things a dialog asks of the web browser control in it,
// behind an interface so that page logic can be tested with a stand-in. The
// real one is AtlBrowser (atl_browser.h). Everything runs on the window's thread.
#pragma once

#include <cstdint>
#include <string>

namespace skin {

// Each call is false when no browser can be reached at that moment (no
// control host, no HTML engine).
class PageBrowser {
public:
    virtual ~PageBrowser() = default;
    // address: ANSI (code page 936) text, converted to UTF-16 by the browser.
    virtual bool Navigate(const char* address) = 0;
    // 4 (complete) once the page has loaded.
    virtual bool ReadyState(int32_t* state) = 0;
    // The page's title; *has_title false when the page has none.
    virtual bool LocationName(std::wstring* title, bool* has_title) = 0;
};

constexpr int32_t kReadyStateComplete = 4;

}  // namespace skin
