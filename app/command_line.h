// The updater's command line: the arguments text after the program name, and
// the account and password a player's launcher passes when config.ini says the
// game takes them (RunType 1).
#pragma once

#include <cstddef>

namespace app {

// The arguments text inside command_line (as GetCommandLineA gives it): a
// program name that begins with a double quote runs to the next double quote,
// included (or to the end without one); any other program name runs to the
// first byte of code 32 or lower; then every byte from 1 to 32 is skipped.
const char* ArgumentsText(const char* command_line);

enum class AccountArguments {
    kTaken,    // account and password filled
    kNoBlank,  // the text holds no blank (code 32): the usage message
    kTooLong,  // a word does not fit its field: refused like a missing blank
};

// Splits at the first blank: the account is the text before it, the password
// all the text after it (blanks included), empty when the blank ends the text.
// Both fields are cleared first and stay empty unless the result is kTaken.
// A cut account or password would start the game with a wrong login, so text
// longer than a field (account_bytes - 1, password_bytes - 1) is refused.
AccountArguments TakeAccountArguments(const char* arguments, char* account, size_t account_bytes,
                                      char* password, size_t password_bytes);

}  // namespace app
