// The [announce], [announce_4W4W] and [run] keys of updatecfg.ini.
#include "config/page_and_game_config.h"

#include "config/ini_file.h"

namespace config {

// Each call rereads the file; section picks between the two announcement sections, and a missing
// key gives the example address.
void ReadAnnounceUrl(const char* section, char (&out)[kAnnounceBytes]) {
    ReadConfigString(kUpdateConfigFile, section, "url", kDefaultAnnounceUrl, out, sizeof out);
}

void ReadAnnounceTitle(const char* section, char (&out)[kAnnounceBytes]) {
    ReadConfigString(kUpdateConfigFile, section, "title", kDefaultAnnounceTitle, out, sizeof out);
}

// A missing key gives "announce.htm", a file in the game directory.
void ReadAnnounceFallback(const char* section, char (&out)[kAnnounceBytes]) {
    ReadConfigString(kUpdateConfigFile, section, "default", kDefaultAnnounceFallback, out,
                     sizeof out);
}

// The [run] section is the same for both announcement sections; a longer command is cut to 255
// bytes.
void ReadGameCommand(char (&out)[kGameCommandBytes]) {
    ReadConfigString(kUpdateConfigFile, "run", "game_exe", kDefaultGameCommand, out, sizeof out);
}

}  // namespace config
