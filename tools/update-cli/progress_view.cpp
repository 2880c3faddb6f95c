// The terminal's redrawn line and the plain lines of logs.
#include "tools/update-cli/progress_view.h"

#include "tools/common/console_text.h"

namespace updatecli {

namespace {

// Bytes of the character that starts with lead: UTF-8 sequences, or the
// two bytes of a GBK character (both show as two cells).
size_t CharacterBytes(unsigned char lead, bool utf8) {
    if (lead < 0x80) return 1;
    if (!utf8) return 2;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

bool ConsoleIsUtf8() {
    // The console form of a GBK character tells which encoding the console takes.
    return tools::ForConsole("\xB0\xA1") != "\xB0\xA1";
}

}  // namespace

std::string BarLine(const std::string& text, int32_t done_bytes, int32_t total_bytes, int columns,
                    const std::string& rate) {
    int percent = 0;
    if (total_bytes > 0 && done_bytes > 0) {
        percent = static_cast<int>(static_cast<int64_t>(done_bytes) * 100 / total_bytes);
        if (percent > 100) percent = 100;
    }
    const int filled = percent * kBarCells / 100;
    std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kBarCells - filled), '.') + "] ";
    char figure[16];
    std::snprintf(figure, sizeof figure, "%3d%% ", percent);
    line += figure;
    // A narrow terminal keeps the status text and leaves the rate out.
    if (!rate.empty() && static_cast<int>(line.size() + rate.size() + 1) <= columns - 1)
        line += rate + " ";

    const int width = columns - 1;
    int cells = static_cast<int>(line.size());
    const bool utf8 = ConsoleIsUtf8();
    for (size_t at = 0; at < text.size();) {
        const size_t bytes = CharacterBytes(static_cast<unsigned char>(text[at]), utf8);
        const int cells_needed = bytes == 1 ? 1 : 2;
        if (cells + cells_needed > width || at + bytes > text.size()) break;
        line.append(text, at, bytes);
        cells += cells_needed;
        at += bytes;
    }
    if (cells < width) line.append(static_cast<size_t>(width - cells), ' ');
    return line;
}

void ProgressView::Progress(const std::string& text, int32_t done_bytes, int32_t total_bytes,
                            uint32_t now_ms) {
    const std::string shown = tools::ForConsole(text);
    if (columns_ > 0) {
        rate_.Add(done_bytes, now_ms);
        std::fprintf(
            out_, "\r%s",
            BarLine(shown, done_bytes, total_bytes, columns_, rate_.Text(total_bytes)).c_str());
        line_open_ = true;
    } else {
        pending_plain_ = shown;
        if (last_plain_.empty() || now_ms - last_plain_ms_ >= kPlainProgressEveryMs) {
            std::fprintf(out_, "%s\n", shown.c_str());
            last_plain_ = shown;
            last_plain_ms_ = now_ms;
        }
    }
    std::fflush(out_);
}

void ProgressView::Status(const std::string& text, int32_t done_bytes, int32_t total_bytes) {
    if (columns_ == 0) {
        Line(text);
        return;
    }
    std::fprintf(out_, "\r%s",
                 BarLine(tools::ForConsole(text), done_bytes, total_bytes, columns_).c_str());
    line_open_ = true;
    std::fflush(out_);
}

void ProgressView::Line(const std::string& text) {
    Finish();
    std::fprintf(out_, "%s\n", tools::ForConsole(text).c_str());
    std::fflush(out_);
}

void ProgressView::Finish() {
    if (line_open_) {
        std::fputc('\n', out_);
        line_open_ = false;
    }
    // Plain output always shows where the downloads had got to.
    if (!pending_plain_.empty() && pending_plain_ != last_plain_) {
        std::fprintf(out_, "%s\n", pending_plain_.c_str());
    }
    last_plain_ = pending_plain_ = "";
    std::fflush(out_);
}

}  // namespace updatecli
