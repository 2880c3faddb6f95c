// The announcement page: the page of [announce] url (or [announce_4W4W] for
// skin type 2) in the window's web browser, checked once it has loaded: when
// its title is not the configured title (an unreachable server, an error
// page), the local page named by `default` in the game directory is shown.
//
// The page logic works on skin::PageBrowser, so tests drive it with a
// stand-in; the real browser is the web browser control in the window
// (ui/skin/atl_browser.h).
// Everything runs on the window's thread.
#pragma once

#include <cstdint>
#include <string>

#include "ui/skin/page_browser.h"

namespace mainwin {

class Announcement {
public:
    // section: "announce" or "announce_4W4W" (SkinChoice::announce_section).
    Announcement(skin::PageBrowser& browser, const char* section)
        : browser_(browser), section_(section) {}

    // ShowAnnouncement: navigates to the configured url. True when the browser
    // was reached, and the page check (timer 3, every 200 ms) is to start.
    bool Show();

    // OnPageCheckTimer: true once the check is over (the page matched, or the
    // fallback was loaded), and timer 3 is to stop; false to check again.
    bool Check();

private:
    skin::PageBrowser& browser_;
    const char* section_;
};

// Exact, case-sensitive comparison of a page title with the configured title
// (ANSI, converted with the system code page).
bool TitleMatches(const std::wstring& page_title, const char* configured_title);

}  // namespace mainwin
