/*
 * Ties menu commands, main-menu sections and content views together in three constant tables
 * searched from front to back. A command leads to a section or a view id, and a view id leads to
 * the entry with its class name, section and title. Lookups report a miss by null, -1 or 0.
 */
#include "shell/app/ViewTable.h"

#include "shell/app/AppIds.h"

#include <array>
#include <cstddef>

namespace {
constexpr std::array<ViewEntry, 19> kViews{{
    {11, L"CGraphView", 0, 345},
    {21, L"CDataFileNew", 1, 527},
    {26, L"CDataFileManage", 1, 351},
    {31, L"CNavView", 2, 352},
    {41, L"CStateSatGraph", 3, 353},
    {42, L"CStateSatInfo", 3, 354},
    {43, L"CStateReceiveIns", 3, 355},
    {44, L"CStateRealTimeDif", 3, 356},
    {45, L"CStatePlane", 3, 357},
    {46, L"CStateComm", 3, 358},
    {47, L"CStateUTCTime", 3, 359},
    {48, L"CStateAbout", 3, 360},
    {51, L"CConfigOption", 4, 361},
    {61, L"CToolConvert", 5, 378},
    {62, L"CToolCalOffsetPoint", 5, 379},
    {63, L"CToolCalOffsetAngle", 5, 380},
    {64, L"CToolCalMeet", 5, 381},
    {65, L"CToolControlLib", 5, 382},
    {66, L"CToolCorrectGuide", 5, 383},
}};

// The position is the section number used in kViews and by SectionOf, so the order must not
// change: index 3 has to stay the status section.
constexpr std::array<SectionEntry, kSectionCount> kSections{{
    {ID_MAIN_MAP, 145, 364},
    {ID_MAIN_PROJECT, 142, 365},
    {ID_MAIN_NAVIGATION, 144, 366},
    {ID_MAIN_STATUS, 141, 367},
    {ID_MAIN_SETUP, 143, 368},
    {ID_MAIN_TOOL, 201, 377},
}};

struct CommandView {
    UINT command;
    int view;
};
// Each view id here needs an entry in kViews. Views 11, 31, 43 and 51 have no command in this
// table.
constexpr std::array<CommandView, 15> kCommandViews{{
    {ID_STATUS_SKYPLOT, 41},
    {ID_STATUS_SATINFO, 42},
    {ID_STATUS_INTERNAL, 46},
    {ID_STATUS_EXTERNAL, 44},
    {ID_STATUS_POSITION, 45},
    {ID_STATUS_TIME, 47},
    {ID_STATUS_ABOUT, 48},
    {ID_DATA_FILE, 21},
    {ID_DATA_MANAGE, 26},
    {ID_TOOL_CONVERT, 61},
    {ID_TOOL_OFFSET_POINT, 62},
    {ID_TOOL_OFFSET_ANGLE, 63},
    {ID_TOOL_INTERSECTION, 64},
    {ID_TOOL_LOCALIZATION, 65},
    {ID_TOOL_CORRECTION, 66},
}};
}  // namespace

const ViewEntry* FindViewEntry(int viewId)
{
    for (const auto& v : kViews)
        if (v.id == viewId)
            return &v;
    return nullptr;
}

// Throws std::out_of_range for a bad index; -1 becomes a huge size_t and is caught too.
const SectionEntry& SectionOf(int section) { return kSections.at(static_cast<size_t>(section)); }

int SectionOfCommand(UINT command)
{
    for (size_t i = 0; i < kSections.size(); ++i)
        if (kSections[i].command == command)
            return static_cast<int>(i);
    return -1;
}

int ViewOfCommand(UINT command)
{
    for (const auto& c : kCommandViews)
        if (c.command == command)
            return c.view;
    // 0 can stand for none because no entry of kViews has that id.
    return 0;
}
