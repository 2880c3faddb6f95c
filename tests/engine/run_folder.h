// A scratch game folder for the update run's tests: created under the temp
// folder, made the current directory, removed with everything in it after.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/status_records.h"
#include "tests/support/file_helpers.h"

namespace runtest {

class RunFolder {
public:
    // The folder is temp/update-run-<random>/<name>: the same test may run
    // at the same time in another build tree, and tests that aim names at
    // ".." find a parent of their own.
    explicit RunFolder(const std::string& name)
        : previous_(std::filesystem::current_path()),
          root_("update-run"),
          path_(root_.Path() / name) {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    // The folder is left before root_ removes it.
    ~RunFolder() { std::filesystem::current_path(previous_); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    testsupport::ScratchFolder root_;
    std::filesystem::path path_;
};

// The update-run tests' names for the shared file helpers.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    return testsupport::WriteFileBytes(path, bytes);
}
inline std::string ReadBytes(const std::string& path) { return testsupport::ReadFileBytes(path); }
inline std::string ReadText(const std::string& path) { return testsupport::ReadFileText(path); }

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
