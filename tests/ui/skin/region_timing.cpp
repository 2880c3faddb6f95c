// Times RegionFromBitmap on the main window's 904 x 630 skin; prints the
// fastest, median and slowest of a number of runs in milliseconds.
// Usage: skin_region_timing.exe [runs]   (run it under scripts/wine-run)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/skin/gdi_handles.h"
#include "ui/skin/region_from_bitmap.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

int main(int argc, char** argv) {
    // The count defaults to 50; a non-number gives 0 from atoi and is raised to 1, so times is
    // never empty when it is read below.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    skin::Bitmap background(skin::LoadSkinBitmap(IDB_MAIN_SKIN));
    if (!background) {
        std::fprintf(stderr, "no skin bitmap %d\n", IDB_MAIN_SKIN);
        return 1;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    DWORD rectangles = 0;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        // Only the RegionFromBitmap call lies between the two counter reads; the region is
        // destroyed when it goes out of scope at the end of each iteration.
        QueryPerformanceCounter(&start);
        skin::Region region(skin::RegionFromBitmap(background.get(), skin::kSkinKey, 1));
        QueryPerformanceCounter(&end);
        if (!region) {
            std::fprintf(stderr, "no region\n");
            return 1;
        }
        // The rectangle count is taken once, from the first run, using the two-call GetRegionData
        // pattern: size first, then data.
        if (i == 0) {
            std::vector<char> data(GetRegionData(region.get(), 0, nullptr));
            GetRegionData(region.get(), static_cast<DWORD>(data.size()),
                          reinterpret_cast<RGNDATA*>(data.data()));
            rectangles = reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount;
        }
        // The tick difference divided by the ticks per second, times 1000, gives milliseconds.
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    // After the sort, front is the fastest, back is the slowest, and index size / 2 is the median,
    // the upper middle value for an even count.
    std::sort(times.begin(), times.end());
    std::printf(
        "RegionFromBitmap 904x630: runs %d, min %.2f ms, median %.2f ms, max %.2f ms, region "
        "rectangles %lu\n",
        runs, times.front(), times[times.size() / 2], times.back(),
        static_cast<unsigned long>(rectangles));
    return 0;
}
