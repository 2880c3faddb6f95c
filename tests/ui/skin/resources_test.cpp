// The program's resources: every skin bitmap at its size, depth and frame
// layout, the icon group, the manifest and the version record.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/edition_dialog.h"
#include "app/settings_dialog.h"
#include "ui/main/main_skin.h"
#include "ui/main/manual_download_dialog.h"
#include "ui/skin/bitmap_button.h"
#include "ui/skin/gdi_handles.h"
#include "ui/skin/resource.h"
#include "ui/skin/skin_paint.h"

namespace {

struct BitmapCase {
    int id;
    int width;
    int height;
    int bits;
    int frames;   // 0 for pictures that are not cut into buttons
    // Where shaped is false, the top-left pixel must not be magenta.
    bool shaped;  // magenta around the shape (the top-left pixel is outside)
};

const BitmapCase kBitmaps[] = {
    {IDB_MAIN_SKIN, 904, 630, 32, 0, true},      {IDB_PANEL_SKIN_1, 546, 544, 24, 0, true},
    {IDB_PANEL_SKIN_2, 546, 540, 24, 0, true},   {IDB_PANEL_SKIN_3, 546, 540, 24, 0, true},
    {IDB_START_WIDE, 532, 50, 24, 4, true},      {IDB_SETTINGS_WIDE, 532, 50, 24, 4, true},
    {IDB_EXIT_WIDE, 532, 50, 24, 4, true},       {IDB_UPDATE_WIDE, 532, 50, 24, 4, true},
    {IDB_MINIMISE_WIDE, 84, 23, 24, 4, true},    {IDB_CLOSE_WIDE, 84, 23, 24, 4, true},
    {IDB_START_NARROW, 252, 30, 24, 4, true},    {IDB_SETTINGS_NARROW, 252, 30, 24, 4, true},
    {IDB_EXIT_NARROW, 252, 30, 24, 4, true},     {IDB_UPDATE_NARROW, 252, 30, 24, 4, true},
    {IDB_MINIMISE_NARROW, 48, 14, 24, 3, true},  {IDB_CLOSE_NARROW, 48, 14, 24, 3, true},
    {IDB_PROGRESS_TROUGH, 267, 21, 24, 0, true}, {IDB_PROGRESS_FILL, 260, 13, 24, 0, false},
    {IDB_SETTINGS_SKIN, 327, 176, 24, 0, true},  {IDB_OK, 376, 36, 24, 4, true},
    {IDB_BROWSE, 376, 36, 24, 4, true},          {IDB_CANCEL, 376, 36, 24, 4, true},
    {IDB_EDITION_SKIN, 482, 402, 24, 0, true},   {IDB_MANUAL_DOWNLOAD_SKIN, 228, 142, 24, 0, false},
    {IDB_DOWNLOAD, 252, 29, 32, 4, true},        {IDB_DOWNLOAD_CLOSE, 252, 29, 32, 4, true},
};

// 0xRRGGBB of a pixel of a DIB section, row 0 at the top.
uint32_t PixelAt(const DIBSECTION& dib, int x, int y) {
    // The table holds only 24- and 32-bit pictures, so this is 3 or 4 bytes per pixel.
    const int bytes = dib.dsBm.bmBitsPixel / 8;
    // The DIB is bottom-up, so picture row y is stored row bmHeight - 1 - y, and bmWidthBytes is
    // the padded stride.
    const uint8_t* row = static_cast<const uint8_t*>(dib.dsBm.bmBits) +
                         static_cast<size_t>(dib.dsBm.bmHeight - 1 - y) * dib.dsBm.bmWidthBytes;
    const uint8_t* p = row + x * bytes;
    // Any fourth byte is ignored, and blue, green and red are reassembled as 0xRRGGBB.
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

TEST(SkinResourcesTest, BitmapsHaveTheirSizesDepthsAndFrames) {
    for (const BitmapCase& c : kBitmaps) {
        SCOPED_TRACE("bitmap " + std::to_string(c.id));
        skin::Bitmap bitmap(skin::LoadSkinBitmap(c.id));
        ASSERT_TRUE(bitmap);
        DIBSECTION dib;
        // GetObject fills a whole DIBSECTION only for a DIB section, so this also checks that
        // LoadSkinBitmap returned one.
        ASSERT_EQ(GetObjectA(bitmap.get(), sizeof dib, &dib), static_cast<int>(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmWidth, c.width);
        EXPECT_EQ(dib.dsBm.bmHeight, c.height);
        EXPECT_EQ(dib.dsBm.bmBitsPixel, c.bits);
        // PixelAt assumes this bottom-up layout, so the remaining checks depend on this assertion.
        ASSERT_GT(dib.dsBmih.biHeight, 0);  // stored bottom row first

        const uint32_t magenta = 0xFF00FF;
        // A strip is split into equal frames; for example, 48 pixels in 3 frames gives frames of
        // 16, and a picture with 0 frames counts as one frame of full width.
        const int frame_width = c.frames > 0 ? c.width / c.frames : c.width;
        const int frames = c.frames > 0 ? c.frames : 1;
        for (int f = 0; f < frames; ++f) {
            const int x0 = f * frame_width;
            // The top-left pixel of every frame is magenta exactly when the picture is shaped.
            EXPECT_EQ(PixelAt(dib, x0, 0) == magenta, c.shaped) << "frame " << f;
            // The middle of every picture is opaque: controls and lettering sit there.
            EXPECT_NE(PixelAt(dib, x0 + frame_width / 2, c.height / 2), magenta) << "frame " << f;
        }
        // Four looks that a player can tell apart: each frame differs from the others.
        for (int a = 0; a < c.frames; ++a) {
            // Each pair of frames is compared once, and a picture with 0 frames has no pairs.
            for (int b = a + 1; b < c.frames; ++b) {
                int differing = 0;
                for (int y = 0; y < c.height; ++y) {
                    for (int x = 0; x < frame_width; ++x) {
                        if (PixelAt(dib, a * frame_width + x, y) !=
                            PixelAt(dib, b * frame_width + x, y)) {
                            ++differing;
                        }
                    }
                }
                // More than a quarter of a frame's pixels must differ; for a 532 x 50 strip of 4
                // frames, that is more than 133 * 50 / 4 = 1662 pixels.
                EXPECT_GT(differing, frame_width * c.height / 4) << "frames " << a << " and " << b;
            }
        }
    }
}

TEST(SkinResourcesTest, StripsCutIntoImagesOfOneFrame) {
    const skin::ButtonStrip strips[] = {
        mainwin::kStripStartWide,      mainwin::kStripSettingsWide,
        mainwin::kStripExitWide,       mainwin::kStripUpdateWide,
        mainwin::kStripMinimiseWide,   mainwin::kStripCloseWide,
        mainwin::kStripStartNarrow,    mainwin::kStripSettingsNarrow,
        mainwin::kStripExitNarrow,     mainwin::kStripUpdateNarrow,
        mainwin::kStripMinimiseNarrow, mainwin::kStripCloseNarrow,
        app::kStripSettingsOk,         app::kStripBrowse,
        app::kStripEditionOk,          app::kStripCancel,
        mainwin::kStripDownload,       mainwin::kStripDownloadClose};
    for (const skin::ButtonStrip& strip : strips) {
        SCOPED_TRACE("strip " + std::to_string(strip.bitmap_id));
        // Each strip's image list must hold frame_count images, each frame_width pixels wide.
        skin::ImageList images(skin::LoadButtonStrip(strip));
        ASSERT_TRUE(images);
        EXPECT_EQ(ImageList_GetImageCount(images.get()), strip.frame_count);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(images.get(), &width, &height));
        EXPECT_EQ(width, strip.frame_width);
    }
}

#pragma pack(push, 2)
// This is the layout of an entry in an icon group resource; packing to 2 keeps the DWORD unpadded,
// so the entry is 14 bytes.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14, "icon group entries are 14 bytes");

// The resource is looked up in the running executable; when it is not found, nullptr is returned
// and *size is left untouched.
const void* ResourceData(LPCSTR type, LPCSTR name, DWORD* size) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return nullptr;
    *size = SizeofResource(module, found);
    return LockResource(LoadResource(module, found));
}

TEST(SkinResourcesTest, IconGroupHoldsFourImagesWithAlpha) {
    DWORD size = 0;
    const auto* data = static_cast<const uint8_t*>(
        ResourceData(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_UPDATE), &size));
    ASSERT_NE(data, nullptr);
    WORD count = 0;
    // The group header is 6 bytes, with the image count at offset 4; memcpy avoids an unaligned
    // read.
    std::memcpy(&count, data + 4, 2);
    ASSERT_EQ(count, 4);
    // The size is checked before any entry is copied out of the resource.
    ASSERT_GE(size, 6u + 4 * sizeof(GroupIconEntry));
    // These are the entries in the order the resource lists them.
    const int sizes[] = {48, 32, 16, 64};
    for (int i = 0; i < 4; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, data + 6 + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, sizes[i]);
        EXPECT_EQ(entry.height, sizes[i]);
        EXPECT_EQ(entry.bits, 32);
    }
    // Loading each size checks that the group yields an icon at that size.
    for (int pixels : sizes) {
        HICON icon =
            static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_UPDATE),
                                          IMAGE_ICON, pixels, pixels, 0));
        EXPECT_NE(icon, nullptr) << pixels;
        if (icon != nullptr) DestroyIcon(icon);
    }
}

TEST(SkinResourcesTest, ManifestAsksForCommonControlsSix) {
    DWORD size = 0;
    const char* data =
        static_cast<const char*>(ResourceData(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), &size));
    ASSERT_NE(data, nullptr);
    // The length comes from the resource size, since the resource data has no terminating zero.
    std::string text(data, size);
    EXPECT_NE(text.find("name=\"update\" version=\"1.0.0.0\""), std::string::npos);
    EXPECT_NE(text.find("<description>update Application</description>"), std::string::npos);
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    // The manifest took effect: the common controls come from the side-by-side
    // assembly of version 6, not from the system folder.
    char path[MAX_PATH] = {};
    // The path belongs to the comctl32.dll that is actually loaded into this process.
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), path, sizeof path), 0u);
    std::string lower(path);
    // Lowercasing makes the folder-name checks below case-insensitive.
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("winsxs"), std::string::npos) << path;
    EXPECT_NE(lower.find("common-controls"), std::string::npos) << path;
}

TEST(SkinResourcesTest, VersionRecordNamesTheProgram) {
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    // The values that VerQueryValueA returns point into block, so it must outlive them.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, &block[0]));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query "\\" gives the fixed file information.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    const struct {
        const char* key;
        const char* value;
    } strings[] = {{"FileDescription", "update Module"}, {"FileVersion", "1, 0, 0, 1"},
                   {"InternalName", "update"},           {"OriginalFilename", "update.exe"},
                   {"ProductName", "update Module"},     {"ProductVersion", "1, 0, 0, 1"}};
    for (const auto& s : strings) {
        char* value = nullptr;
        // The block name is the language 0409 followed by the code page 04b0, the same pair the
        // translation entry must hold.
        std::string query = std::string("\\StringFileInfo\\040904b0\\") + s.key;
        ASSERT_TRUE(
            VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << s.key;
        EXPECT_STREQ(value, s.value);
    }
    DWORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Read as a DWORD, the low word is the language 0x0409 and the high word is the code page
    // 0x04B0.
    EXPECT_EQ(*translation, 0x04B00409u);  // English (United States), code page 1200
}

}  // namespace
