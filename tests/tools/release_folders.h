// Client and release folders for the tool tests: written from a table of
// files, read back as one, compared byte for byte.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_helpers.h"

namespace releasetest {

// Relative path ('/' separated) to contents; a path ending in '/' is an
// empty folder.
using Tree = std::map<std::string, std::string>;

inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text file as a program wrote it, with CR LF (Windows text mode) read as LF.
inline std::string ReadText(const std::filesystem::path& path) {
    return testsupport::WithLfEnds(ReadFile(path));
}

inline bool WriteTree(const std::filesystem::path& root, const Tree& tree) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    for (const auto& [path, bytes] : tree) {
        if (!path.empty() && path.back() == '/') {
            std::filesystem::create_directories(root / path, error);
            if (error) return false;
        } else if (!WriteFile(root / path, bytes)) {
            return false;
        }
    }
    return true;
}

// What the updater keeps in a game folder for itself, left out of comparisons.
inline bool IsUpdaterState(const std::string& path) {
    return path == "version.ini" || path == "update_error.log" || path == "upself.bat" ||
           path == "update/" || path.compare(0, 7, "update/") == 0;
}

// Every file and folder below root; folders that hold anything are implied
// by their files and not listed.
inline Tree ReadTree(const std::filesystem::path& root, bool skip_updater_state = true) {
    Tree tree;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string path = std::filesystem::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            if (std::filesystem::is_empty(it->path())) tree[path + "/"] = "";
        } else {
            tree[path] = ReadFile(it->path());
        }
    }
    if (skip_updater_state) {
        for (auto it = tree.begin(); it != tree.end();) {
            it = IsUpdaterState(it->first) ? tree.erase(it) : std::next(it);
        }
    }
    return tree;
}

// A scratch folder named release-test-<name>-<random>.
class ScratchFolder : public testsupport::ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : testsupport::ScratchFolder("release-test-" + name) {}
};

// Runs a tool's in-process entry with argv, capturing its two streams.
template <typename Entry>
int RunTool(Entry entry, const std::vector<std::string>& args, std::string* out, std::string* err) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::FILE* out_file = std::tmpfile();
    std::FILE* err_file = std::tmpfile();
    const int code = entry(static_cast<int>(argv.size()), argv.data(), out_file, err_file);
    for (auto [file, text] : {std::pair{out_file, out}, std::pair{err_file, err}}) {
        std::rewind(file);
        text->clear();
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) text->append(block, got);
        std::fclose(file);
    }
    return code;
}

}  // namespace releasetest
