// A temporary game folder for Windows tests: created empty under the temp
// folder, filled with files byte for byte, optionally made the current
// directory, and removed with everything in it at the end.
#pragma once

#include <string>

namespace testsupport {

class GameFolder {
public:
    GameFolder();   // creates the folder; Path() is empty when that failed
    ~GameFolder();  // leaves it first when it is the current directory, then removes it
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& Path() const { return path_; }
    // path_ + "\" + relative_path.
    std::string PathOf(const std::string& relative_path) const;

    // Makes the folder the process's current directory (restored by the destructor).
    bool Enter();

    // Writes bytes exactly (GBK texts stay GBK); creates missing subfolders.
    bool Write(const std::string& relative_path, const std::string& bytes) const;
    // The whole file, or false when it cannot be read.
    bool Read(const std::string& relative_path, std::string* bytes) const;
    bool Exists(const std::string& relative_path) const;
    // The launch record fake_game.exe appends to "<program>.launch.txt",
    // waited for up to wait_ms until it holds whole records: the file exists
    // (empty) for a moment before the stand-in has written to it. False when
    // none came.
    bool WaitForLaunchRecord(const std::string& relative_path, unsigned wait_ms,
                             std::string* text) const;
    bool Remove(const std::string& relative_path) const;

private:
    std::string path_;
    std::string previous_directory_;  // empty unless Enter() changed directory
};

}  // namespace testsupport
