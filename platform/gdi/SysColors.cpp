#include "platform/gdi/SysColors.h"

#include "platform/gdi/GdiObjects.h"

#include <array>
#include <memory>
#include <mutex>

namespace {

constexpr std::array<COLORREF, 27> kColors = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // background
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3-D dark shadow
    RGB(224, 224, 224), // 3-D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(192, 192, 192), // static
    RGB(0, 0, 0),       // static text
};

int Index(int index) { return index & ~SYS_COLOR_INDEX_FLAG; }

} // namespace

COLORREF GetSysColor(int index)
{
    const int i = Index(index);
    return (i >= 0 && i < static_cast<int>(kColors.size())) ? kColors[i] : RGB(0, 0, 0);
}

HBRUSH GetSysColorBrush(int index)
{
    const int i = Index(index);
    if (i < 0 || i >= static_cast<int>(kColors.size()))
        return 0;
    static std::mutex mutex;
    static std::array<HBRUSH, kColors.size()> brushes{};
    std::lock_guard lock(mutex);
    if (!brushes[i]) {
        auto brush = std::make_shared<BrushObject>();
        brush->brush.lbColor = kColors[i];
        brush->stock = true;
        brushes[i] = RegisterGdiObject(brush);
    }
    return brushes[i];
}
