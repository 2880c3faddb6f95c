// Window shapes from bitmaps: the rectangles read back from small synthetic pictures.
#include "ui/skin/region_from_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/skin/gdi_handles.h"

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kBlue = 0x2040A0;

// A picture as rows of characters: '#' a plain colour, '.' magenta,
// 'n' almost magenta (blue 254).
struct Picture {
    std::vector<std::string> rows;
    // Width reads the first row, so a picture needs at least one row, and every row is taken to
    // have that length.
    int Width() const { return static_cast<int>(rows[0].size()); }
    int Height() const { return static_cast<int>(rows.size()); }
    uint32_t Pixel(int x, int y) const {
        // Any character other than '.' and 'n' gives kBlue, so '#' is just the usual choice for
        // the plain colour.
        switch (rows[y][x]) {
        case '.':
            return kMagenta;
        case 'n':
            // This is magenta with its lowest byte, the blue channel, one less.
            return 0xFF00FE;
        default:
            return kBlue;
        }
    }
};

// A DIB section of the given depth (24 or 32) holding the picture.
HBITMAP MakeBitmap(const Picture& picture, int bits_per_pixel) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = picture.Width();
    // A negative height makes the DIB top-down, so row y of the pixel memory is rows[y] of the
    // picture.
    header.biHeight = -picture.Height();  // top row first
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits_per_pixel);
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return nullptr;
    const int bytes_per_pixel = bits_per_pixel / 8;
    // Each row is padded to a multiple of four bytes. For example, width 5 at 24 bits gives (120 +
    // 31) / 32 * 4 = 16 bytes, while only 15 are used.
    const size_t stride = (static_cast<size_t>(picture.Width()) * bits_per_pixel + 31) / 32 * 4;
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = static_cast<uint8_t*>(bits) + y * stride;
        for (int x = 0; x < picture.Width(); ++x) {
            uint32_t rgb = picture.Pixel(x, y);
            uint8_t* p = row + x * bytes_per_pixel;
            // The bytes of a DIB pixel are blue, green and red in that order, which is the low,
            // middle and high byte of 0xRRGGBB.
            p[0] = rgb & 255;
            p[1] = (rgb >> 8) & 255;
            p[2] = (rgb >> 16) & 255;
            if (bytes_per_pixel == 4) p[3] = 0x5A;  // the fourth byte must not matter
        }
    }
    // The caller owns the returned handle; the tests hand it to skin::Bitmap.
    return bitmap;
}

std::vector<RECT> Rectangles(HRGN region) {
    // With no buffer, GetRegionData returns the number of bytes the region data needs.
    DWORD bytes = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> data(bytes);
    auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
    // The second call fills the buffer; a result of 0 means failure and gives an empty list.
    if (GetRegionData(region, bytes, rgn) == 0) return {};
    // The rectangles follow the header in the order GDI stores them, and nCount says how many
    // there are.
    const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
    return std::vector<RECT>(rects, rects + rgn->rdh.nCount);
}

// Each rectangle prints as "(left,top)-(right,bottom) " with a trailing space, which is the form
// of every expected string; an empty list gives "".
std::string Describe(const std::vector<RECT>& rects) {
    std::string text;
    for (const RECT& r : rects) {
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + ") ";
    }
    return text;
}

// The result is width copies of outside with columns [x0, x1) set to inside, so Row(20, 10, 13,
// '#') sets columns 10, 11 and 12.
std::string Row(int width, int x0, int x1, char inside, char outside = '.') {
    std::string row(width, outside);
    for (int x = x0; x < x1; ++x) row[x] = inside;
    return row;
}

Picture Filled(int width, int height, char c) {
    return Picture{std::vector<std::string>(height, std::string(width, c))};
}

struct RegionCase {
    const char* name;
    Picture picture;
    // This value is passed unchanged as the third argument of RegionFromBitmap.
    int exclude_key;
    std::string expected;  // rectangles as Describe prints them; "" = no region
};

std::vector<RegionCase> RegionCases() {
    std::vector<RegionCase> cases;

    // Columns 10 to 12 of row 5 shrink by one pixel at each end and move down one row, giving left
    // 11, right 12, top 6 and bottom 7.
    Picture three = Filled(20, 8, '.');
    three.rows[5] = Row(20, 10, 13, '#');
    cases.push_back({"run of three pixels keeps one", three, 1, "(11,6)-(12,7) "});

    // Columns 0 to 19 become left 1 and right 19, and row 3 becomes top 4.
    Picture full_row = Filled(20, 8, '.');
    full_row.rows[3] = Row(20, 0, 20, '#');
    cases.push_back({"full row loses both ends, moves down", full_row, 1, "(1,4)-(19,5) "});

    // Any run of one or two pixels is empty once a pixel is dropped from each end.
    Picture short_runs = Filled(20, 4, '.');
    short_runs.rows[1] = "#.##.#..##..........";
    cases.push_back({"runs of one or two give no region", short_runs, 1, ""});

    // Columns 4 to 8 of row 2 give (5,3)-(8,4), so 'n' pixels count as not the key.
    Picture near_key = Filled(20, 4, '.');
    near_key.rows[2] = Row(20, 4, 9, 'n');
    cases.push_back({"blue 254 is not the key", near_key, 1, "(5,3)-(8,4) "});

    // The runs at columns 0 to 4 and 6 to 9 of row 0 come back as two rectangles on row 1.
    Picture two_runs = Filled(12, 3, '.');
    two_runs.rows[0] = "#####.####..";
    cases.push_back({"key pixel ends a run", two_runs, 1, "(1,1)-(4,2) (7,1)-(9,2) "});

    // With exclude_key 0, only the magenta run at columns 2 to 6 of row 1 appears, trimmed to
    // (3,2)-(6,3), and the blue rows give nothing.
    Picture holes = Filled(12, 4, '#');
    holes.rows[1] = Row(12, 2, 7, '.', '#');
    cases.push_back({"without exclusion the key runs are kept", holes, 0, "(3,2)-(6,3) "});

    cases.push_back({"all key gives no region", Filled(16, 16, '.'), 1, ""});
    return cases;
}

TEST(RegionFromBitmapTest, RunsBecomeShiftedRectangles) {
    for (const RegionCase& c : RegionCases()) {
        // Every case runs at both depths, so the fourth byte of a 32-bit pixel and the padding of
        // 24-bit rows are covered.
        for (int depth : {32, 24}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(depth) + " bits");
            skin::Bitmap bitmap(MakeBitmap(c.picture, depth));
            ASSERT_TRUE(bitmap);
            skin::Region region(
                skin::RegionFromBitmap(bitmap.get(), skin::kSkinKey, c.exclude_key));
            if (c.expected.empty()) {
                // An expected string of "" means RegionFromBitmap must return no region at all,
                // not an empty one.
                EXPECT_FALSE(region);
                continue;
            }
            ASSERT_TRUE(region);
            EXPECT_EQ(Describe(Rectangles(region.get())), c.expected);
        }
    }
}

TEST(RegionFromBitmapTest, NoBitmapGivesNoRegion) {
    EXPECT_EQ(skin::RegionFromBitmap(nullptr, skin::kSkinKey, 1), nullptr);
}

// A 10 x 6 picture that is all plain colour loses column 0 and column 9 and moves down a row, so
// its box is (1,1)-(9,7).
TEST(RegionFromBitmapTest, ColumnZeroAndRowZeroAreNeverInside) {
    skin::Bitmap bitmap(MakeBitmap(Filled(10, 6, '#'), 32));
    skin::Region region(skin::RegionFromBitmap(bitmap.get(), skin::kSkinKey, 1));
    ASSERT_TRUE(region);
    RECT box;
    GetRgnBox(region.get(), &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 9);
    EXPECT_EQ(box.bottom, 7);
}

// Rows of "###." repeated give 100 runs each: 45 rows make 4500 rectangles,
// which go to the system as batches of 2000, 2000 and 500.
TEST(RegionFromBitmapTest, ManyRectanglesAreUnitedAcrossBatches) {
    const int width = 400;
    const int height = 45;
    // Each row is '#' at x % 4 of 0, 1 or 2 and '.' at 3, so every run trims to the single column
    // 4k + 1.
    Picture picture;
    std::string row;
    for (int x = 0; x < width; ++x) row += (x % 4 == 3) ? '.' : '#';
    picture.rows.assign(height, row);
    skin::Bitmap bitmap(MakeBitmap(picture, 32));
    skin::Region region(skin::RegionFromBitmap(bitmap.get(), skin::kSkinKey, 1));
    ASSERT_TRUE(region);

    int wrong = 0;
    // The scan runs a few rows and columns past the picture, so points outside the expected rows
    // and columns are checked as well.
    for (int wy = 0; wy < height + 3; ++wy) {
        for (int wx = 0; wx < width + 2; ++wx) {
            // Inside means rows 1 to 45, because of the one-row shift, and columns with x % 4 ==
            // 1.
            bool expected = wy >= 1 && wy <= height && wx < width && wx % 4 == 1;
            if ((PtInRegion(region.get(), wx, wy) != 0) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RegionFromBitmapTest, ShapeResizesTheWindowAndHandsItTheRegion) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 30, 40, 300, 200, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    Picture picture = Filled(40, 20, '.');
    picture.rows[4] = Row(40, 5, 30, '#');
    skin::Bitmap bitmap(MakeBitmap(picture, 32));

    EXPECT_TRUE(skin::ShapeWindowFromBitmap(window, bitmap.get()));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    // The window keeps its position (30, 40) but takes the bitmap's size, 40 x 20, instead of 300
    // x 200.
    EXPECT_EQ(rect.right - rect.left, 40);
    EXPECT_EQ(rect.bottom - rect.top, 20);
    // This empty region only receives the copy that GetWindowRgn makes.
    skin::Region copy(CreateRectRgn(0, 0, 0, 0));
    // A region of one rectangle reports SIMPLEREGION; here columns 5 to 29 of row 4 give
    // (6,5)-(29,6).
    ASSERT_EQ(GetWindowRgn(window, copy.get()), SIMPLEREGION);
    EXPECT_EQ(Describe(Rectangles(copy.get())), "(6,5)-(29,6) ");

    // All magenta: the window stays rectangular.
    skin::Bitmap empty(MakeBitmap(Filled(40, 20, '.'), 32));
    // The earlier region is cleared first, so the ERROR below shows that ShapeWindowFromBitmap set
    // no region of its own.
    SetWindowRgn(window, nullptr, FALSE);
    EXPECT_FALSE(skin::ShapeWindowFromBitmap(window, empty.get()));
    EXPECT_EQ(GetWindowRgn(window, copy.get()), ERROR);
    DestroyWindow(window);
}

}  // namespace
