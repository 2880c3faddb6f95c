// Whole-file helpers and scratch folders shared by the tests.
#include "tests/support/file_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <system_error>

#include "platform/file_ops.h"

namespace testsupport {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void RemoveAll(const std::filesystem::path& path) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return;
    for (auto& item : std::filesystem::recursive_directory_iterator(path, ignored)) {
        std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

// A death test on Windows runs its statement in a new process that repeats
// the test's SetUp. The parent names its scratch folder in the environment,
// which the child inherits, so the child works in the same folder.
std::string FolderVariable(const std::string& prefix) { return "TEST_SCRATCH_FOLDER_" + prefix; }

// The entries this process put in its environment, by name: POSIX putenv
// keeps the pointer it is given, so an entry lives until another of its name
// replaces it, and the map is never destroyed.
std::map<std::string, std::unique_ptr<char[]>>& PutEntries() {
    static auto* entries = new std::map<std::string, std::unique_ptr<char[]>>;
    return *entries;
}

// An empty value stands for none.
void SetVariable(const std::string& name, const std::string& value) {
    const std::string text = name + "=" + value;
    auto entry = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(entry.get(), text.c_str(), text.size() + 1);
    putenv(entry.get());
    PutEntries()[name] = std::move(entry);
}

// True when this process set name to a folder it made (not one inherited).
bool SetHere(const std::string& name) {
    const auto found = PutEntries().find(name);
    return found != PutEntries().end() && found->second[name.size() + 1] != '\0';
}

}  // namespace

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // A folder that cannot be made shows as fopen failing.
    platform::CreateParentFolders(path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string ReadFileBytes(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return "<missing>";
    std::string bytes;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, got);
    return bytes;
}

std::string ReadFileText(const std::string& path) { return WithLfEnds(ReadFileBytes(path)); }

std::string WithLfEnds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

ScratchFolder::ScratchFolder(const std::string& prefix) : variable_(FolderVariable(prefix)) {
    const char* inherited = std::getenv(variable_.c_str());
    if (inherited != nullptr && inherited[0] != '\0' && !SetHere(variable_)) {
        path_ = inherited;
        return;
    }
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(random()) + std::to_string(random()));
    RemoveAll(path_);
    std::filesystem::create_directories(path_);
    owner_ = true;
    SetVariable(variable_, path_.string());
}

ScratchFolder::~ScratchFolder() {
    if (!owner_) return;
    RemoveAll(path_);
    SetVariable(variable_, "");
}

}  // namespace testsupport
