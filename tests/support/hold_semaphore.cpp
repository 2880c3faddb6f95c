// Holds a named semaphore, as the running game does, so tests can check how
// the updater reacts to it. Usage: hold_semaphore.exe [SECONDS [NAME]]
// SECONDS 0 or absent: until killed. NAME defaults to the game's semaphore.
// Exits 0 after the time, 1 when the semaphore cannot be made.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* name = "ZELMORIA{B732B570-F9D9-4669-8D2D-7A7DFCBC4EAD}";
    DWORD wait = INFINITE;
    if (__argc > 1) {
        unsigned long seconds = std::strtoul(__argv[1], nullptr, 10);
        if (seconds > 0) wait = static_cast<DWORD>(seconds * 1000);
    }
    if (__argc > 2) name = __argv[2];
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name);
    if (semaphore == nullptr) return 1;
    Sleep(wait);
    CloseHandle(semaphore);
    return 0;
}
