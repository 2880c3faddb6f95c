// The arguments text and the account and password in it.
#include "app/command_line.h"

#include <cstring>

namespace app {

namespace {

// Bytes 1 to 32 are the blank and the control codes; 0 is left out, so a loop on this test alone
// still stops at the terminator.
bool IsBlankOrControl(char c) {
    const unsigned char code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

}  // namespace

const char* ArgumentsText(const char* command_line) {
    const char* p = command_line;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') ++p;
        // A quoted name with no closing quote stops on the terminator, and p is not moved past it.
        if (*p == '"') ++p;
    } else {
        // Code 0 ends the text, so "32 or lower" stops there too.
        while (*p != '\0' && !IsBlankOrControl(*p)) ++p;
    }
    while (IsBlankOrControl(*p)) ++p;
    return p;
}

AccountArguments TakeAccountArguments(const char* arguments, char* account, size_t account_bytes,
                                      char* password, size_t password_bytes) {
    std::memset(account, 0, account_bytes);
    std::memset(password, 0, password_bytes);
    // Only byte 32 splits the words, so a tab between them stays inside the account.
    const char* blank = std::strchr(arguments, ' ');
    if (blank == nullptr) return AccountArguments::kNoBlank;
    const size_t account_length = static_cast<size_t>(blank - arguments);
    const size_t password_length = std::strlen(blank + 1);
    // Each field needs one byte for the terminator. With account_bytes 16, an account of 15
    // characters fits and one of 16 is refused.
    if (account_length >= account_bytes || password_length >= password_bytes) {
        return AccountArguments::kTooLong;
    }
    // No terminator is copied: the memset above already zeroed both fields.
    std::memcpy(account, arguments, account_length);
    std::memcpy(password, blank + 1, password_length);
    return AccountArguments::kTaken;
}

}  // namespace app
