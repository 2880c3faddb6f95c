// A scratch game folder for the update run's tests: created under the temp
// folder, made the current directory, removed with everything in it after.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "engine/status_records.h"

namespace runtest {

class RunFolder {
public:
    // The folder is temp/update-run-<random>/<name>: the same test may run
    // at the same time in another build tree, and tests that aim names at
    // ".." find a parent of their own.
    explicit RunFolder(const std::string& name) {
        previous_ = std::filesystem::current_path();
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("update-run-" + std::to_string(random()) + std::to_string(random()));
        path_ = root_ / name;
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~RunFolder() {
        std::filesystem::current_path(previous_);
        Clear(root_);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    // Read-only files would survive remove_all on Windows.
    static void Clear(const std::filesystem::path& path) {
        std::error_code ignored;
        if (!std::filesystem::exists(path, ignored)) return;
        for (auto& item : std::filesystem::recursive_directory_iterator(path, ignored)) {
            std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(path, ignored);
    }

    std::filesystem::path previous_;
    std::filesystem::path root_;
    std::filesystem::path path_;
};

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::path target(path);
    std::error_code ignored;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The whole file, or "<missing>" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text file as the program wrote it, with CR LF (Windows text mode) read as LF.
inline std::string ReadText(const std::string& path) {
    std::string text = ReadBytes(path);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

inline bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// Every published record, in order.
inline std::vector<engine::StatusRecord> DrainRecords(engine::StatusChannel& channel) {
    std::vector<engine::StatusRecord> records;
    engine::StatusRecord record;
    while (engine::ReadStatusRecord(channel, &record)) records.push_back(record);
    return records;
}

}  // namespace runtest
