// The start button: runs the game from [run] game_exe of updatecfg.ini, with
// the updater's own account and password when the game takes them (the
// start-up decides from config.ini [Client] RunType), and never waits for it
// or watches it.
#pragma once

#include <windows.h>

#include <cstddef>

#include "config/page_and_game_config.h"

namespace mainwin {

// The fields of the main dialog that the process entry fills from the command line.
constexpr size_t kAccountBytes = 32;
constexpr size_t kPasswordBytes = 64;

// The command line: the game command alone, or "<game> <account> <password>"
// joined by single blanks, without quotes. False (out empty) when it does not
// fit config::kGameCommandBytes: a cut command would start the game with a wrong
// account or password, so it is not started at all.
bool FormGameCommandLine(const char* game_command, bool pass_account, const char* account,
                         const char* password, char (&out)[config::kGameCommandBytes]);

// Reads the game command, forms the command line (with account and password
// when pass_account) and starts the game in the current directory; the process and thread handles
// are closed at once. On failure shows "启动游戏客户端失败，请检查客户端安装目录下的配置文件！"
// (owned by owner) and returns false. The caller ends the dialog either way.
bool LaunchGame(HWND owner, bool pass_account, const char* account, const char* password);

}  // namespace mainwin
