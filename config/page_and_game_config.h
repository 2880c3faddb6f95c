// The announcement page keys and the game command of updatecfg.ini, each read
// at the moment it is needed (the file may change while the window is open).
#pragma once

#include <cstddef>

namespace config {

constexpr size_t kAnnounceBytes = 300;
constexpr size_t kGameCommandBytes = 256;

constexpr char kDefaultAnnounceUrl[] = "http://www.example.com/";
constexpr char kDefaultAnnounceTitle[] = "青霄梦录客户端页面";
// A file name in the game directory: the fallback is always a local page.
constexpr char kDefaultAnnounceFallback[] = "announce.htm";
constexpr char kDefaultGameCommand[] = "game.exe";

// section is SkinChoice::announce_section: "announce" or "announce_4W4W".
void ReadAnnounceUrl(const char* section, char (&out)[kAnnounceBytes]);
void ReadAnnounceTitle(const char* section, char (&out)[kAnnounceBytes]);
// The key `default`: the local page shown when the remote one is not the expected one.
void ReadAnnounceFallback(const char* section, char (&out)[kAnnounceBytes]);

// [run] game_exe: the game's whole command line, passed on as it is written.
void ReadGameCommand(char (&out)[kGameCommandBytes]);

}  // namespace config
