// Starting the game program.
#include "ui/main/launch_game.h"

#include <cstdio>

namespace mainwin {

bool FormGameCommandLine(const char* game_command, bool pass_account, const char* account,
                         const char* password, char (&out)[config::kGameCommandBytes]) {
    // For example, "game.exe" with account "ann" and password "pw" gives "game.exe ann pw". Any
    // result of kGameCommandBytes or more clears out and returns false.
    const int length =
        pass_account ? std::snprintf(out, sizeof out, "%s %s %s", game_command, account, password)
                     : std::snprintf(out, sizeof out, "%s", game_command);
    if (length < 0 || static_cast<size_t>(length) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool LaunchGame(HWND owner, bool pass_account, const char* account, const char* password) {
    char game[config::kGameCommandBytes];
    config::ReadGameCommand(game);
    // CreateProcessA takes a writable command line, which this array gives, unlike the read-only
    // command text.
    char command_line[config::kGameCommandBytes];
    bool started = FormGameCommandLine(game, pass_account, account, password, command_line);
    // Only a command line that fit whole is started. When it did not fit, started stays false and
    // the failure box follows.
    if (started) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // No program name: the system takes the first token of the command
        // line and searches for it, as a typed command would.
        started = CreateProcessA(nullptr, command_line, nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process) != 0;
        // The game is neither waited for nor watched, so both handles are closed at once; closing
        // them does not end the game.
        if (started) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    if (!started) {
        // One box covers both failures: a command line that did not fit and a process that could
        // not be created.
        MessageBoxA(owner, "启动游戏客户端失败，请检查客户端安装目录下的配置文件！", "", MB_OK);
    }
    return started;
}

}  // namespace mainwin
