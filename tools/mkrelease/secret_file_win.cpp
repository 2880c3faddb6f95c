// Secret key files whose access list grants the current user alone, set
// when the file is created (CREATE_NEW), never loosened afterwards.
#include <windows.h>

#include <aclapi.h>

#include <cstdio>
#include <memory>

#include "tools/mkrelease/secret_file.h"

namespace mkrelease {
namespace {

// Room for a TOKEN_USER with the longest SID, and for an access list of one entry.
constexpr DWORD kTokenUserBytes = 256;
constexpr DWORD kAclBytes = 256;

struct HandleCloser {
    void operator()(void* handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The SID of the user this process runs as, copied into sid (kTokenUserBytes).
bool CurrentUserSid(unsigned char* buffer, PSID* sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    Handle owner(token);
    DWORD needed = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, kTokenUserBytes, &needed)) return false;
    *sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return true;
}

}  // namespace

bool WriteSecretFile(const std::string& path, const char* data, size_t size) {
    alignas(8) unsigned char user[kTokenUserBytes];
    alignas(8) unsigned char acl_bytes[kAclBytes];
    PSID sid = nullptr;
    ACL* acl = reinterpret_cast<ACL*>(acl_bytes);
    SECURITY_DESCRIPTOR descriptor;
    if (!CurrentUserSid(user, &sid) || !InitializeAcl(acl, kAclBytes, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    size_t done = 0;
    while (written && done < size) {
        DWORD n = 0;
        written =
            WriteFile(file, data + done, static_cast<DWORD>(size - done), &n, nullptr) && n > 0;
        done += n;
    }
    written = FlushFileBuffers(file) && written;
    written = CloseHandle(file) && written;
    if (!written) DeleteFileA(path.c_str());
    return written;
}

bool IsOwnerOnly(const std::string& path) {
    alignas(8) unsigned char user[kTokenUserBytes];
    PSID sid = nullptr;
    if (!CurrentUserSid(user, &sid)) return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    // The operating system's own account may read any file whatever its list
    // says; Wine shows it in every list it reports.
    alignas(8) unsigned char system_sid[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system_sid;
    bool only = dacl != nullptr &&
                CreateWellKnownSid(WinLocalSystemSid, nullptr, system_sid, &system_size) != 0;
    for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        only = GetAce(dacl, i, &ace) != 0 &&
               reinterpret_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE;
        if (!only) break;
        PSID granted = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        only = EqualSid(granted, sid) != 0 || EqualSid(granted, system_sid) != 0;
    }
    LocalFree(descriptor);
    return only;
}

}  // namespace mkrelease
