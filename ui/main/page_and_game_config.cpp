// The [announce], [announce_4W4W] and [run] keys of updatecfg.ini.
#include "ui/main/page_and_game_config.h"

#include "ui/main/config_file.h"

namespace mainwin {

// Reads the "url" key of the given announcement section of the update configuration file, or
// kDefaultAnnounceUrl when it is absent; sizeof out hands the fixed kAnnounceBytes size on as the
// limit.
void ReadAnnounceUrl(const char* section, char (&out)[kAnnounceBytes]) {
    ReadConfigString(kUpdateConfigFile, section, "url", kDefaultAnnounceUrl, out, sizeof out);
}

void ReadAnnounceTitle(const char* section, char (&out)[kAnnounceBytes]) {
    ReadConfigString(kUpdateConfigFile, section, "title", kDefaultAnnounceTitle, out, sizeof out);
}

// The same section's "default" key, the text kept apart from "url" and "title".
void ReadAnnounceFallback(const char* section, char (&out)[kAnnounceBytes]) {
    ReadConfigString(kUpdateConfigFile, section, "default", kDefaultAnnounceFallback, out,
                     sizeof out);
}

// Unlike the announcement readers, the section is always "run" and not the caller's.
void ReadGameCommand(char (&out)[kGameCommandBytes]) {
    ReadConfigString(kUpdateConfigFile, "run", "game_exe", kDefaultGameCommand, out, sizeof out);
}

}  // namespace mainwin
