/*
 * Answers icon queries for device paths from one image list holding three built-in pictures.
 * SharedList draws them from character grids on first use and keeps the handle for later calls.
 * SHGetFileInfoW gets that list, lets the test switches force a failure, maps the path to a
 * picture with IconIndex, and returns either the list or a new icon. The list handle and both
 * switches are shared under g_mutex, which each helper takes and releases by itself; it is not
 * recursive, so none of them may call another while holding it.
 */
#include "shell/filedlg/ShellFileInfo.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/StringUtil.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Surface.h"

#include <array>
#include <mutex>

namespace {

// 16 x 16 pictures: '.' transparent (white), the others colours.
constexpr std::array<const char*, 16> kDevice{{
    "................", "................", "..############..", ".#############..", ".#aaaaaaaaaaaa#.",
    ".#a##########a#.", ".#a#gggggggg#a#.", ".#a#gggggggg#a#.", ".#a#gggggggg#a#.", ".#a##########a#.",
    ".#aaaaaaaaaaaa#.", ".#aaaaaaaaaagg#.", ".#aaaaaaaaaaaa#.", ".##############.", "................",
    "................"}};
constexpr std::array<const char*, 16> kFolder{{
    "................", "................", "..#####.........", ".#yyyyy#........", ".#yyyyyy#######.",
    ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.",
    ".#yyyyyyyyyyyy#.", ".#yyyyyyyyyyyy#.", ".##############.", "................", "................",
    "................"}};
constexpr std::array<const char*, 16> kFile{{
    "................", "...#######......", "...#wwwww##.....", "...#wwwww#w#....", "...#wwwww####...",
    "...#wwwwwwwww#..", "...#w#####www#..", "...#wwwwwwwww#..", "...#w######ww#..", "...#wwwwwwwww#..",
    "...#w#####www#..", "...#wwwwwwwww#..", "...#w#######w#..", "...#wwwwwwwww#..", "...###########..",
    "................"}};

// White is the colour masked out of the list, so 'w' is a slightly darker F8F8F8 to keep the paper
// of the file picture opaque.
uint32_t PixelOf(char c)
{
    switch (c) {
    case '#': return 0x000000;
    case 'a': return 0x808080;
    case 'g': return 0x00A000;
    case 'y': return 0xF0C850;
    case 'w': return 0xF8F8F8;
    default: return 0xFFFFFF;
    }
}

std::mutex g_mutex;
HIMAGELIST g_list = 0;
bool g_listFails = false;
std::wstring g_failingPath;

HIMAGELIST SharedList()
{
    // Held through the whole build, so two threads cannot both create the list.
    std::lock_guard lock(g_mutex);
    if (g_listFails)
        return 0;
    if (!g_list) {
        Surface strip(48, 16);
        // The order fixes the indices, so it has to agree with kShellIconDevice, kShellIconFolder
        // and kShellIconFile. Each picture takes 16 columns: the folder, at p = 1, fills x = 16 to
        // 31.
        const std::array<const std::array<const char*, 16>*, 3> pictures{&kDevice, &kFolder, &kFile};
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    strip.Row(y)[p * 16 + x] = PixelOf((*pictures[static_cast<size_t>(p)])[static_cast<size_t>(y)][x]);
        HBITMAP bitmap = CreateBitmapFromSurface(strip);
        g_list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
        ImageList_AddMasked(g_list, bitmap, RGB(255, 255, 255));
        // The image list has its own copy of the pixels, so the strip bitmap can go.
        DeleteObject(bitmap);
    }
    return g_list;
}

std::wstring WithoutTrailingSlash(std::wstring_view path)
{
    std::wstring p = Trimmed(path);
    // Stops at one character, so the root "\" survives.
    while (p.size() > 1 && p.back() == L'\\')
        p.pop_back();
    return p;
}

bool IconFails(std::wstring_view path)
{
    std::lock_guard lock(g_mutex);
    // The empty check keeps an unset switch from matching an empty path, which means the device
    // root.
    return !g_failingPath.empty() && CompareNoCase(WithoutTrailingSlash(path), g_failingPath) == 0;
}

// The index for a path; -1 when the path does not exist.
int IconIndex(std::wstring_view path, DWORD attributes, bool useAttributes)
{
    std::wstring trimmed(path);
    while (trimmed.size() > 1 && trimmed.back() == L'\\')
        trimmed.pop_back();
    // The root is settled before any attribute lookup, so it gets the device picture even when the
    // caller supplies attributes.
    if (trimmed.empty() || trimmed == L"\\")
        return kShellIconDevice;
    const DWORD attr = useAttributes ? attributes : GetFileAttributesW(trimmed);
    if (attr == INVALID_FILE_ATTRIBUTES)
        return -1;
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? kShellIconFolder : kShellIconFile;
}

} // namespace

uintptr_t SHGetFileInfoW(std::wstring_view path, DWORD attributes, SHFILEINFOW* info, UINT flags)
{
    if (!info)
        return 0;
    HIMAGELIST list = SharedList();
    if (!list || IconFails(path))
        return 0;
    const int index = IconIndex(path, attributes, (flags & SHGFI_USEFILEATTRIBUTES) != 0);
    if (index < 0)
        return 0;
    // Written before the icon is made, so iIcon is set even if ImageList_GetIcon then fails.
    info->iIcon = index;
    // Tested before SHGFI_ICON: with both flags set the caller gets the list and no icon is
    // created.
    if (flags & SHGFI_SYSICONINDEX)
        return static_cast<uintptr_t>(list);
    if (flags & SHGFI_ICON) {
        info->hIcon = ImageList_GetIcon(list, index, ILD_NORMAL);
        return info->hIcon ? 1 : 0;
    }
    return 1;
}

void SetShellImageListFailsForTest(bool fails)
{
    std::lock_guard lock(g_mutex);
    g_listFails = fails;
}

void SetShellIconFailsForTest(std::wstring_view path)
{
    std::lock_guard lock(g_mutex);
    g_failingPath = WithoutTrailingSlash(path);
}
