// Files and scratch folders for tests: whole files written and read through
// the C library (so names in the ANSI code page work on Windows), and a
// temporary folder of a test's own.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Writes bytes as the whole file at path, creating its missing folders.
// False when the file cannot be written.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// The whole file at path, or "<missing>" when it cannot be opened.
std::string ReadFileBytes(const std::string& path);

// A text file as a program wrote it, with CR LF (Windows text mode) read as LF.
std::string ReadFileText(const std::string& path);

// text with every CR LF turned into LF.
std::string WithLfEnds(const std::string& text);

// An empty folder under the temp folder, removed with everything in it
// (read-only files too, which remove_all alone leaves on Windows) at the
// end. Its name is prefix and a random part: the same test may run at the
// same time in another build tree.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Sub(const std::string& relative) const { return (path_ / relative).string(); }

private:
    std::string variable_;  // names the folder for death-test children
    std::filesystem::path path_;
    bool owner_ = false;  // false in a death test's child, which leaves the folder to its parent
};

}  // namespace testsupport
