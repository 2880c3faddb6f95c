// The pak tool's message boxes: one line on its error stream, never a window.
#pragma once

#include <cstdio>
#include <string>

#include "engine/message_sink.h"
#include "tools/common/console_text.h"

namespace pak {

class ConsoleSink : public engine::MessageSink {
public:
    explicit ConsoleSink(std::FILE* err) : err_(err) {}
    void Show(const char* text, const char* caption) override {
        std::string line = text;
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        std::fprintf(err_, "pak: %s: %s\n", caption, tools::ForConsole(line).c_str());
    }

private:
    std::FILE* err_;
};

}  // namespace pak
