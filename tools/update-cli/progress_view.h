// How update-cli shows a run: on a terminal, one line redrawn in place with
// a progress bar and the current status text, and every other status text
// on a line of its own; elsewhere (a file, a pipe) plain lines only, with
// the progress of a download at most once a second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/update-cli/transfer_rate.h"

namespace updatecli {

// Width of the bar between its brackets.
constexpr int kBarCells = 20;

// Plain output repeats a progress text no more often than this.
constexpr uint32_t kPlainProgressEveryMs = 1000;

class ProgressView {
public:
    // columns: the terminal's width, or 0 for plain lines.
    ProgressView(std::FILE* out, int columns) : out_(out), columns_(columns) {}

    // The text (code page 936) of a download's progress, which replaces the
    // current one, with the bytes done and to do for the bar; a terminal also
    // shows the rate and the time left.
    void Progress(const std::string& text, int32_t done_bytes, int32_t total_bytes,
                  uint32_t now_ms);

    // Any other text of a run under way: on the redrawn line of a terminal,
    // on a line of its own elsewhere.
    void Status(const std::string& text, int32_t done_bytes, int32_t total_bytes);

    // A status text on a line of its own.
    void Line(const std::string& text);

    // Ends a line in progress, so that what follows starts on a new line.
    void Finish();

private:
    std::FILE* out_;
    int columns_;
    bool line_open_ = false;     // a redrawn line is on the screen
    std::string last_plain_;     // plain output: the last progress text written
    std::string pending_plain_;  // and the newest one not yet written
    uint32_t last_plain_ms_ = 0;
    TransferRate rate_;
};

// "[#####.....]  42% " and rate (when not empty and it fits) with a space,
// followed by text, cut so that it takes at most
// columns - 1 cells (a character outside ASCII takes two) and padded with
// spaces to that width, so that it overwrites a longer line before it.
// text and the result are in the console's encoding (UTF-8 or GBK).
std::string BarLine(const std::string& text, int32_t done_bytes, int32_t total_bytes, int columns,
                    const std::string& rate = "");

}  // namespace updatecli
