// The contract of dump.dll, the crash reporter that the process entry loads
// by name: the library's file name, its two export names and their types.
//
// Both exports are __cdecl and exported under their plain names (dump.def), so
// GetProcAddress finds them as written here and a caller casting the result to
// these types pops the argument itself. The caller calls each at most once,
// SetPostServerAddress first, from its main thread.
#pragma once

namespace dump {

constexpr char kLibraryName[] = "dump.dll";
constexpr char kSetPostServerAddressName[] = "SetPostServerAddress";
constexpr char kOpenQuorvaneDumpName[] = "OpenQuorvaneDump";

// address: the NUL-terminated crash-report URL. The library copies it; an
// address of kMaxAddressBytes or more (crash_files.h) is refused, and no
// report is posted then.
using SetPostServerAddressFn = void(__cdecl*)(const char* address);

// Installs the crash filter and starts the background upload of waiting
// reports. Returns at once; nothing it does can fail the caller.
using OpenQuorvaneDumpFn = void(__cdecl*)();

}  // namespace dump
