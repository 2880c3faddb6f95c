// The upload thread: lists the finished dumps, posts them one by one as a
// multipart form through libcurl, and deletes the accepted ones.
#include "app/dump/dump_upload.h"

#include <windows.h>

#include <curl/curl.h>

#include <cstring>

#include "app/dump/crash_files.h"

namespace dump {

namespace {

struct UploadJob {
    const char* crash_folder;
    const char* address;
};

UploadJob g_job;

bool HasDumpExtension(const char* name) {
    size_t length = std::strlen(name);
    size_t extension = sizeof kDumpExtension - 1;
    return length > extension && _stricmp(name + length - extension, kDumpExtension) == 0;
}

// The names of up to kMaxDumpsPerStart finished dumps, gathered before any is
// deleted so that the search never runs over a changing folder.
size_t ListDumps(const char* folder, char (&names)[kMaxDumpsPerStart][kMaxDumpNameBytes]) {
    char pattern[kMaxDumpPathBytes];
    if (!JoinDumpPath(folder, "*", kDumpExtension, pattern)) return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    do {
        bool is_file = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        // The pattern also matches longer extensions through short names.
        bool fits = std::strlen(found.cFileName) < kMaxDumpNameBytes;
        bool small = found.nFileSizeHigh == 0 && found.nFileSizeLow <= kMaxDumpBytes;
        if (is_file && fits && small && HasDumpExtension(found.cFileName)) {
            std::memcpy(names[count], found.cFileName, std::strlen(found.cFileName) + 1);
            ++count;
        }
    } while (count < kMaxDumpsPerStart && FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

size_t DiscardResponse(char*, size_t size, size_t count, void*) { return size * count; }

// The HTTP status of the server's answer, 0 when there was none.
long PostDump(const char* address, const char* path) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return 0;
    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, kDumpFieldName);
    curl_mime_type(part, "application/octet-stream");
    long status = 0;
    if (curl_mime_filedata(part, path) == CURLE_OK) {
        // Without "Expect: 100-continue" the body follows the headers at once.
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, address);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardResponse);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        if (curl_easy_perform(curl) == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        }
        curl_slist_free_all(headers);
    }
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return status;
}

void PostWaitingDumps(const UploadJob& job) {
    char names[kMaxDumpsPerStart][kMaxDumpNameBytes];
    size_t count = ListDumps(job.crash_folder, names);
    for (size_t i = 0; i < count; ++i) {
        char path[kMaxDumpPathBytes];
        if (!JoinDumpPath(job.crash_folder, names[i], "", path)) continue;
        long status = PostDump(job.address, path);
        if (status >= 200 && status < 300) DeleteFileA(path);
    }
}

DWORD WINAPI UploadThread(void* module) {
    if (curl_global_init(CURL_GLOBAL_WIN32) == CURLE_OK) {
        PostWaitingDumps(g_job);
        curl_global_cleanup();
    }
    // Drops the reference taken for this thread only once no code of the
    // library runs on it any more.
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

}  // namespace

void StartDumpUpload(const char* crash_folder, const char* address) {
    g_job = {crash_folder, address};
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&UploadThread), &self)) {
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, UploadThread, self, CREATE_SUSPENDED, nullptr);
    if (thread == nullptr) {
        FreeLibrary(self);
        return;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(thread);
    CloseHandle(thread);
}

}  // namespace dump
