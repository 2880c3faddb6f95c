// One entry line of version.ini for a file of given bytes, as the tests
// publish releases and expect local manifests.
#pragma once

#include <string>

namespace testsupport {

// "name = Action(version, size, done, crc)" with the size of bytes and, when
// crc is empty, their CRC-32 in hexadecimal; ends with a line feed.
std::string EntryLine(const std::string& name, const char* action, const std::string& bytes,
                      const std::string& version = "1.0.1", long done = 0,
                      const std::string& crc = "");

}  // namespace testsupport
