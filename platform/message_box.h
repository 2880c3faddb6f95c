// An OK-only message box with a GBK text and caption; blocks until dismissed.
#pragma once

namespace platform {

// On POSIX there is no desktop: the caption and text go to standard error.
void ShowMessageBox(const char* text, const char* caption);

}  // namespace platform
