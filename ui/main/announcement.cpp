// Showing the announcement page and its one check after loading.
#include "ui/main/announcement.h"

#include <windows.h>

#include "config/current_directory.h"
#include "config/page_and_game_config.h"

namespace mainwin {

// The length -1 converts the terminator too. A failed conversion counts as no match, which makes
// Check load the fallback page.
bool TitleMatches(const std::wstring& page_title, const char* configured_title) {
    wchar_t wide[config::kAnnounceBytes];
    const int n =
        MultiByteToWideChar(CP_ACP, 0, configured_title, -1, wide, config::kAnnounceBytes);
    if (n <= 0) return false;
    return page_title == wide;
}

bool Announcement::Show() {
    char url[config::kAnnounceBytes];
    config::ReadAnnounceUrl(section_, url);
    return browser_.Navigate(url);
}

// Returns false while the page is still loading, so the timer calls it again. Once loading is
// complete it returns true whatever the outcome: a title that cannot be read, is absent or differs
// leads to the fallback first.
bool Announcement::Check() {
    int32_t state = 0;
    if (!browser_.ReadyState(&state)) return false;
    if (state != skin::kReadyStateComplete) return false;
    char title[config::kAnnounceBytes];
    config::ReadAnnounceTitle(section_, title);
    std::wstring page_title;
    bool has_title = false;
    const bool read = browser_.LocationName(&page_title, &has_title);
    if (!(read && has_title && TitleMatches(page_title, title))) {
        char fallback[config::kAnnounceBytes];
        config::ReadAnnounceFallback(section_, fallback);
        char path[config::kMaxConfigPathBytes];
        // The fallback is loaded only when its path in the current directory could be formed;
        // otherwise the page stays as it is, yet the check still ends.
        if (config::FormCurrentDirPath(fallback, path, sizeof path)) browser_.Navigate(path);
    }
    return true;
}

}  // namespace mainwin
