/*
 * Turns each position fix into guidance towards one chosen target: offsets, distance, course,
 * closing speed and time left, with a map picture that follows the walk. A fix reaches
 * UpdateGuidance for the numbers and texts, AutoPan for the view, and DrawEpoch for the line,
 * rings, alarm and track. SetTarget and the selection methods decide the target these steps share,
 * and a target without a grid position switches guidance and its overlays off. The line and rings
 * are erased by drawing them a second time, so lastDrawn_ and m_bInside have to agree with what is
 * on the screen.
 */
#include "tools/nav/NavEngine.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/DialogTemplate.h"
#include "shell/controls/AlarmSound.h"
#include "shell/drawing/DrawHelpers.h"
#include "shell/helpers/DateTimeText.h"
#include "shell/helpers/DmsText.h"
#include "shell/helpers/ValueRange.h"
#include "shell/settings/ParamFile.h"

namespace {

constexpr double kDeg = 57.29577951308402;
// Start of a run of seven label strings, one per quantity code: code 1 takes string 500 and code 7
// takes 506. The list order in the resources must therefore follow NavQuantity.
constexpr UINT kStrFirstLabel = 500;
constexpr UINT kStrMoreThanADay = 507;
constexpr UINT kTargetIcon = 139;
// The finest scale the zoom tools allow: 0.01 m over 70 pixels.
constexpr double kFinestScale = 0.01 / 70;
// Rings larger than this are all off screen anyway.
constexpr double kMaxRingPixels = 100000;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

bool Finite(const GraphPoint& p) { return std::isfinite(p.dCoorx) && std::isfinite(p.dCoory) && std::isfinite(p.dCoorh); }

// In a GraphPoint dCoorx is north and dCoory is east, the reverse of the screen's x and y.
// Swapping them here would mirror everything drawn.
GraphPoint TargetPoint(const StakeTarget& t) { return GraphPoint{t.north, t.east, t.height}; }

double Horizontal(const GraphPoint& a, const StakeTarget& t) { return std::hypot(t.north - a.dCoorx, t.east - a.dCoory); }

// The prompt ranges the option dialog takes: from 0.01 m to the longest distance;
// a stored value outside them keeps the one in use, and its row stays as it is.
ValueRange PromptRange()
{
    ValueRange r = RangeOf(Quantity::kDistance);
    r.low = 0.01;
    return r;
}

// Pen and raster mode of the overlays drawn and erased by drawing them again.
class XorPen {
public:
    XorPen(DC& dc, int style) : dc_(dc)
    {
        pen_ = CreatePen(style, 1, RGB(255, 0, 0));
        old_ = dc.SelectObject(pen_);
        // This mode stores NOT (pen XOR screen), so a second identical stroke restores the pixels.
        // On white the red pen gives red, and red over red gives white again.
        rop_ = dc.SetROP2(R2_NOTXORPEN);
    }
    ~XorPen()
    {
        // The old pen goes back before the delete, because GDI does not free a pen properly while
        // it is selected into a device context.
        dc_.SetROP2(rop_);
        dc_.SelectObject(old_);
        DeleteObject(pen_);
    }

private:
    DC& dc_;
    HPEN pen_;
    HGDIOBJ old_;
    int rop_;
};

}  // namespace

CNavEngine::CNavEngine()
{
    // An index of -1 means the target has no place in the list, and ChooseInList then refuses to
    // step from it.
    m_target.nShownIndex = -1;
    m_playAlarm = [] { CAlarmSound().Play(L""); };
    ResetTexts();
}

CNavEngine::~CNavEngine() = default;

bool CNavEngine::UsableSolution(const SolutionRecord& s)
{
    return s.valid != 0 && s.solutionType != 0 && std::isfinite(s.north) && std::isfinite(s.east) &&
           std::isfinite(s.up);
}

bool CNavEngine::TargetHasGrid(const StakeTarget& t)
{
    if (!std::isfinite(t.north) || !std::isfinite(t.east) || !std::isfinite(t.height)) return false;
    // A geodetic or geocentric library point carries no grid position unless it was placed in the grid.
    return t.nCoordKind == kCorLibPlane || t.north != 0 || t.east != 0;
}

void CNavEngine::SetClientRect(int left, int top, int right, int bottom)
{
    if (GraphPar* par = Par()) par->SetClientRect(left, top, right, bottom);
}

void CNavEngine::Draw(DC& dc, int left, int top, int right, int bottom)
{
    // The rectangle is stored before anything is drawn, and AutoPan and ResetAndCenter later read
    // it back to fit the target into the window.
    SetClientRect(left, top, right, bottom);
    m_graph.DrawFrame(dc);
    m_graph.DrawNorthArrow(dc);
    m_graph.DrawScaleBar(dc);
}

bool CNavEngine::SaveViewIfChanged()
{
    GraphPar* par = Par();
    return par ? par->SaveIfChanged() : false;
}

void CNavEngine::OnLButtonDown(UINT flags, int x, int y)
{
    CMapToolRegistry* tools = m_graph.GetToolRegistry();
    if (CMapTool* tool = tools ? tools->GetCurrentTool() : nullptr)
        tool->OnLButtonDown(CMapToolEvent(&m_graph, x, y, static_cast<int>(flags), tools->GetMode()));
}

void CNavEngine::OnLButtonUp(UINT flags, int x, int y)
{
    // A release event that still reports the left button as held is dropped, so the tool does not
    // end its drag early.
    if (flags & MK_LBUTTON) return;
    CMapToolRegistry* tools = m_graph.GetToolRegistry();
    if (CMapTool* tool = tools ? tools->GetCurrentTool() : nullptr)
        tool->OnLButtonUp(CMapToolEvent(&m_graph, x, y, static_cast<int>(flags), tools->GetMode()));
}

void CNavEngine::OnMouseMove(UINT flags, int x, int y)
{
    CMapToolRegistry* tools = m_graph.GetToolRegistry();
    if (CMapTool* tool = tools ? tools->GetCurrentTool() : nullptr)
        tool->OnMouseMove(CMapToolEvent(&m_graph, x, y, static_cast<int>(flags), tools->GetMode()));
}

void CNavEngine::DrawPositionArrow(DC& dc, const GraphPoint& position)
{
    m_graph.DrawPositionArrow(dc, position, false);
}

void CNavEngine::ApplyFollowMode(int nFrom)
{
    // Only mode 1, direction of travel up, uses the map rotation; modes 0 and 2 switch it off.
    if (GraphPar* par = Par()) par->SetRotateUse(nFrom == 1 ? 1 : 0);
}

// Needed once the picture has been repainted: the old line is gone then, and DrawEpoch's erasing
// stroke would make it visible again instead of removing it.
void CNavEngine::ForgetDrawnPosition()
{
    m_graph.ClearPointArray();
    lastDrawn_.clear();
}

// Keeps the fix and the target readable on the map. The view is changed only when one of the tests
// below fails, and redraw then tells the caller to repaint.
void CNavEngine::AutoPan(const GraphPoint& position, bool& redraw)
{
    redraw = false;
    GraphPar* par = Par();
    if (!par || !Finite(position)) return;
    const int mode = m_NavStaketoutPointOption.nFrom;
    // In manual mode, or without a usable target, there is nothing to frame, so the view moves
    // only as far as the fix needs to be visible.
    if ((mode != 0 && mode != 1) || !m_bHasTarget || !TargetHasGrid(m_target)) {
        bool moved = false;
        m_graph.EnsureVisible(position, moved);
        redraw = moved;
        return;
    }
    const RECT c = par->GetClientRect();
    const double H = Height(c), W = Width(c);
    // An empty window would lead to a division by zero in the scales below.
    if (H <= 0 || W <= 0) return;
    const GraphPoint target = TargetPoint(m_target);
    POINT P{}, T{};
    par->WorldToScreenPt(position, P);
    par->WorldToScreenPt(target, T);
    const double dN = position.dCoorx - target.dCoorx, dE = position.dCoory - target.dCoory;
    const double d = std::hypot(dN, dE);
    const double s = std::hypot(double(P.x - T.x), double(P.y - T.y));
    // Besides either point leaving the window, the view is refitted when the points are over 0.5 m
    // apart on the ground but under 20 pixels apart on the screen.
    bool rezoom = !par->PtInClient(P.x, P.y) || !par->PtInClient(T.x, T.y) || (d > 0.5 && s < 20);
    // The angle is measured from straight below the target, as screen y grows downwards. A fix 10
    // pixels right and 100 below is 5.7 degrees off and stays; 60 right and 100 below is 31
    // degrees and refits. Within 2 m of the target the direction is not tested.
    if (mode == 1 && d > 2 && std::fabs(std::atan2(double(P.x - T.x), double(P.y - T.y))) * kDeg > 30) rezoom = true;
    if (!rezoom) return;
    if (mode == 0) {
        // Metres per pixel that keep the fix inside the half window around a centred target, with
        // a fifth to spare. For 30 m north in 300 pixels and 10 m east in 200, the larger ratio is
        // 0.2, so the scale is 0.24 and the fix lies 125 pixels from the centre. The lower limit
        // covers a fix on top of the target.
        const double scale = std::max(kFinestScale, 1.2 * std::max(2 * std::fabs(dN) / H, 2 * std::fabs(dE) / W));
        m_graph.SetOrigin(GraphPoint{target.dCoorx - H * scale * 0.5, target.dCoory - W * scale * 0.5, 0}, scale, true);
    } else {
        // The distance takes 80 percent of the height, with the target at 90 percent, so the fix
        // ends near 10 percent. At 48 m and 300 pixels the scale is 0.2, the target is 270 pixels
        // up and the fix 30.
        const double scale = std::max(kFinestScale, d / (0.8 * H));
        m_graph.SetOrigin(GraphPoint{target.dCoorx - H * scale * 0.9, target.dCoory - W * scale * 0.5, 0}, scale,
                          false);
        // The arctangent is the bearing from the target to the fix. A fix due south has bearing
        // 180 and needs no rotation; one due east has bearing 90 and needs 90 degrees.
        m_graph.SetRotation(target, 180 - std::atan2(dE, dN) * kDeg);
    }
    redraw = true;
}

void CNavEngine::EmptyValues()
{
    for (std::wstring& v : values_) v.clear();
}

void CNavEngine::ResetTexts()
{
    for (size_t i = 0; i < labels_.size(); ++i) labels_[i] = LoadStringW(kStrFirstLabel + static_cast<UINT>(i));
    EmptyValues();
}

// A fix or target that cannot be used blanks the texts, but the numeric members and the remembered
// previous fix keep their last values.
void CNavEngine::UpdateGuidance(const SolutionRecord& solution)
{
    const SolutionRecord s = solution;
    if (!UsableSolution(s) || !m_bHasTarget || !TargetHasGrid(m_target)) {
        ResetTexts();
        return;
    }
    // Speed, course and time are not available for each fix, so stale texts are removed first and
    // a missing quantity shows its label alone.
    EmptyValues();
    // Differences are target minus fix, so a positive value tells the surveyor to go north, east
    // or up: target north 100 and fix north 90 give 10.000m.
    m_dNorth = m_target.north - s.north;
    m_dEast = m_target.east - s.east;
    m_dUp = m_target.height - s.up;
    m_dDistance = std::hypot(m_dNorth, m_dEast);
    values_[0] = FormatW(L"%.3fm", m_dNorth);
    values_[1] = FormatW(L"%.3fm", m_dEast);
    values_[2] = FormatW(L"%.3fm", m_dUp);
    values_[3] = FormatW(L"%.3fm", m_dDistance);

    double speed = 0;
    bool haveSpeed = false;
    if (m_bPrevious) {
        // Course is the direction walked since the previous fix, not the direction to the target.
        // It runs clockwise from north; a step due west gives -90, which becomes 270.
        m_dCourse = std::atan2(s.east - previous_.position.dCoory, s.north - previous_.position.dCoorx) * kDeg;
        if (m_dCourse < 0) m_dCourse += 360;
        values_[4] = FormatDms(m_dCourse, 1, 0);
        // Only the time of day is compared, cut to whole seconds. Fixes less than a second apart
        // give 0 and a step over midnight gives a negative value; both leave the speed out for
        // that fix.
        const double dt = std::trunc(((s.localHour - previous_.hour) * 60.0 + (s.localMinute - previous_.minute)) * 60.0 +
                                     (s.localSecond - previous_.seconds));
        if (dt > 0) {
            // This is the speed of closing in on the target, not the walking speed: going from 10
            // m to 8 m in 2 s gives 1 m/s, and moving away gives a negative value.
            speed = (previous_.distance - m_dDistance) / dt;
            m_dSpeed = speed;
            haveSpeed = true;
            values_[5] = FormatW(L"%.3fm/s", speed);
        }
    }
    // A fix with an earlier year or a non-finite second is still shown, but is not kept as the
    // base for the next course and speed.
    if (s.localYear > 2008 && std::isfinite(s.localSecond)) {
        previous_ = Epoch{m_dDistance, s.localHour, s.localMinute, s.localSecond, GraphPoint{s.north, s.east, s.up}};
        m_bPrevious = 1;
    }
    if (haveSpeed && std::fabs(speed) > 0.01) {
        // In double until it is known to fit: a far target at a crawl is no integer.
        const double t = std::trunc(std::fabs(m_dDistance / speed + 0.5));
        // Exactly 86400 seconds, a full day, is still written as a time. For example, 120 m at 1.5
        // m/s gives 80 seconds. The check also keeps the cast to a 32-bit integer in range.
        if (t < 86401) {
            const HmsRecord hms = SecondsToHms(static_cast<int32_t>(t));
            m_nHours = hms.hours;
            m_nMinutes = hms.minutes;
            m_dSeconds = hms.seconds;
            values_[6] = FormatW(L"%d:%02d:%.0f", hms.hours, hms.minutes, hms.seconds);
        } else {
            values_[6] = LoadStringW(kStrMoreThanADay);
        }
    }
}

std::wstring CNavEngine::GetInfoText(int code) const
{
    // LoadSettings does not limit the stored codes, so one outside 1 to 7 can arrive here and must
    // not index the arrays.
    if (code < 1 || code > 7) return L"??";
    return labels_[static_cast<size_t>(code - 1)] + values_[static_cast<size_t>(code - 1)];
}

int* CNavEngine::InfoCode(int field)
{
    switch (field) {
    case 0: return &m_NavShowInfoConfig.n_1_Left;
    case 1: return &m_NavShowInfoConfig.n_1_Right;
    case 2: return &m_NavShowInfoConfig.n_2_Left;
    case 3: return &m_NavShowInfoConfig.n_2_Right;
    default: return nullptr;
    }
}

// The caller must have checked the view settings and the target. Each line starts at the target,
// so erasing works only while target and view are the same as when it was drawn.
void CNavEngine::DrawLine(DC& dc, const GraphPoint& to)
{
    POINT a{}, b{};
    Par()->WorldToScreenPt(TargetPoint(m_target), a);
    Par()->WorldToScreenPt(to, b);
    dc.MoveToEx(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

void CNavEngine::DrawEpoch(DC& dc, const GraphPoint& position)
{
    GraphPar* par = Par();
    if (!par || !m_bHasTarget || !TargetHasGrid(m_target) || !Finite(position)) return;
    {
        // The inner block puts the normal raster mode back before the rings and track dot are
        // drawn. The old line is erased before the new one is drawn and remembered.
        XorPen pen(dc, PS_DASH);
        if (!lastDrawn_.empty()) DrawLine(dc, lastDrawn_.front());
        DrawLine(dc, position);
        lastDrawn_.assign(1, position);
    }
    // The distance of this very fix, not of the last guidance update.
    const bool inside = (m_NavStaketoutPointOption.dPromptRange - Horizontal(position, m_target)) > 0.0001;
    // The flag makes the alarm sound on crossing the range, not on each fix inside it. A distance
    // equal to the range counts as outside.
    if (inside && !m_bInside) {
        if (m_playAlarm) m_playAlarm();
        DrawRings(dc, m_target);
        m_bInside = 1;
    } else if (!inside && m_bInside) {
        if (m_playAlarm) m_playAlarm();
        m_bInside = 0;
        // The rings are on the screen from the moment of entry, so this second drawing removes
        // them.
        DrawRings(dc, m_target);
    }
    if (m_NavStaketoutPointOption.nShowTrack == 1) {
        m_track.push_back(position);
        POINT p{};
        par->WorldToScreenPt(position, p);
        dc.SetPixel(p.x, p.y, m_trackColor);
        if (m_track.size() > kTrackLimit) {
            // Every second point from the newest down: about half stay, spread over the whole walk.
            for (size_t i = m_track.size(); i >= 1; i -= 2) {
                // Going from the back keeps the positions still to be visited valid after each
                // erase. With 301 points, indexes 300, 298 down to 0 go and 150 points remain.
                m_track.erase(m_track.begin() + static_cast<std::ptrdiff_t>(i - 1));
                // The counter is unsigned, so subtracting 2 from 1 would wrap to a huge index.
                if (i < 2) break;
            }
        }
    }
}

// Each call toggles the rings, so the prompt range, scale and target must be unchanged between the
// drawing that shows them and the one that removes them.
void CNavEngine::DrawRings(DC& dc, const StakeTarget& target)
{
    GraphPar* par = Par();
    if (!par || !TargetHasGrid(target)) return;
    const double scale = par->GetScale();
    if (!GraphPar::UsableScale(scale)) return;
    // The cap also keeps the conversion to int in range when the scale is very fine.
    const double radius = std::min(kMaxRingPixels, m_NavStaketoutPointOption.dPromptRange / scale);
    if (!std::isfinite(radius)) return;
    const int r = static_cast<int>(radius + 0.5);
    POINT c{};
    par->WorldToScreenPt(TargetPoint(target), c);
    XorPen pen(dc, PS_SOLID);
    // Three circles mark a third, two thirds and the whole of the range. A range of 1 m at 0.01 m
    // per pixel gives radii of 33, 67 and 100.
    DrawCircle(dc, c.x, c.y, static_cast<int>(r / 3.0 + 0.5));
    DrawCircle(dc, c.x, c.y, static_cast<int>(2 * r / 3.0 + 0.5));
    DrawCircle(dc, c.x, c.y, r);
}

void CNavEngine::DrawTargetList(DC& dc)
{
    GraphPar* par = Par();
    if (!par || m_targets.empty()) return;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = dc.SelectObject(pen);
    HGDIOBJ oldBrush = dc.SelectObject(GetStockObject(NULL_BRUSH));
    const COLORREF oldText = dc.SetTextColor(RGB(0, 0, 255));
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    for (const StakeTarget& t : m_targets) {
        if (!TargetHasGrid(t)) continue;
        POINT p{};
        par->WorldToScreenPt(TargetPoint(t), p);
        if (!par->PtInClient(p.x, p.y)) continue;
        // GDI leaves out the right and bottom edge, so these bounds give a circle five pixels
        // wide, centred on the point.
        dc.Ellipse(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
        RECT r{p.x + 8, p.y - 8, p.x + 100, p.y + 8};
        dc.DrawText(t.name.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
    dc.SelectObject(oldBrush);
    // The original pen is selected again before the created one is deleted; the stock brush needs
    // no delete.
    dc.SelectObject(oldPen);
    DeleteObject(pen);
}

void CNavEngine::DrawTarget(DC& dc)
{
    GraphPar* par = Par();
    if (!par || !m_bHasTarget || !TargetHasGrid(m_target)) return;
    POINT p{};
    par->WorldToScreenPt(TargetPoint(m_target), p);
    // Without the icon the name is still drawn, so the target stays marked.
    if (HBITMAP icon = LoadResourceBitmap(kTargetIcon)) {
        // White is the icon's transparent colour.
        HDC memory = CreateCompatibleDC(0);
        if (DC* source = DcFromHandle(memory)) {
            HGDIOBJ old = source->SelectObject(icon);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const COLORREF c = source->GetPixel(x, y);
                    // The pixel at column 8, row 8 of the icon lands on the target. Invalid reads
                    // come from outside the bitmap and are skipped like white.
                    if (c != CLR_INVALID && c != RGB(255, 255, 255)) dc.SetPixel(p.x - 8 + x, p.y - 8 + y, c);
                }
            // The bitmap must leave the memory context before either of them is deleted.
            source->SelectObject(old);
        }
        DeleteDC(memory);
        DeleteObject(icon);
    }
    const COLORREF oldText = dc.SetTextColor(RGB(255, 0, 0));
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    RECT r{p.x + 8, p.y - 8, p.x + 60, p.y + 8};
    dc.DrawText(m_target.name.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
}

// Puts the whole track back after a repaint, as DrawEpoch sets only the newest dot.
void CNavEngine::DrawTrack(DC& dc)
{
    GraphPar* par = Par();
    if (!par || m_NavStaketoutPointOption.nShowTrack != 1) return;
    for (const GraphPoint& g : m_track) {
        POINT p{};
        par->WorldToScreenPt(g, p);
        dc.SetPixel(p.x, p.y, m_trackColor);
    }
}

// Starts afresh for a target: the track, the remembered line and the inside state are forgotten,
// not erased from the screen, so the caller has to repaint when redraw is set. The scale is kept
// and only the origin moves.
void CNavEngine::ResetAndCenter(DC* dc, bool drawList, bool& redraw)
{
    redraw = false;
    m_track.clear();
    lastDrawn_.clear();
    m_bInside = 0;
    if (drawList && dc) DrawTargetList(*dc);
    GraphPar* par = Par();
    if (!par || !m_bHasTarget || !TargetHasGrid(m_target)) return;
    const RECT c = par->GetClientRect();
    const double scale = par->GetScale();
    // Same placement as AutoPan: near the top when travelling upwards, otherwise in the middle.
    const double f = m_NavStaketoutPointOption.nFrom == 1 ? 0.9 : 0.5;
    m_graph.SetOrigin(GraphPoint{m_target.north - Height(c) * scale * f, m_target.east - Width(c) * scale * 0.5, 0},
                      scale, true);
    redraw = true;
}

// Returns false and leaves the four outputs untouched when no target in the list has a grid
// position.
bool CNavEngine::GetTargetExtent(double& minN, double& maxN, double& minE, double& maxE) const
{
    GraphPar* par = Par();
    bool any = false;
    for (const StakeTarget& t : m_targets) {
        if (!TargetHasGrid(t)) continue;
        GraphPoint p = TargetPoint(t);
        // The box is taken in the rotated frame of the view, so it encloses the points as a turned
        // map shows them.
        if (par) p = par->Rotate(p, false);
        if (!any) {
            minN = maxN = p.dCoorx;
            minE = maxE = p.dCoory;
            any = true;
            continue;
        }
        minN = std::min(minN, p.dCoorx);
        maxN = std::max(maxN, p.dCoorx);
        minE = std::min(minE, p.dCoory);
        maxE = std::max(maxE, p.dCoory);
    }
    return any;
}

void CNavEngine::ZoomToTargets(bool& redraw)
{
    redraw = false;
    double minN = 0, maxN = 0, minE = 0, maxE = 0;
    if (!GetTargetExtent(minN, maxN, minE, maxE)) return;
    redraw = m_graph.ZoomToRectWithMargin(minN, minE, maxN, maxE) != 0;
}

void CNavEngine::SetTarget(const StakeTarget& target)
{
    m_target = target;
    m_bHasTarget = 1;
}

// Only the flag and the index are reset. Other target fields keep their old content, so
// m_bHasTarget has to be tested before using them.
void CNavEngine::ClearTarget()
{
    m_bHasTarget = 0;
    m_target.nShownIndex = -1;
}

bool CNavEngine::ChooseInList(int step)
{
    const int index = m_target.nShownIndex;
    const int next = index + step;
    // The list does not wrap: with five targets, a step forward from index 4 gives 5 and is
    // refused, and the current target stays.
    if (index < 0 || next < 0 || next >= static_cast<int>(m_targets.size())) return false;
    // The list holds the library's shown points in order, so a point's index is its place in the list.
    SetTarget(m_targets[static_cast<size_t>(next)]);
    return true;
}

bool CNavEngine::ChooseByDistance(const SolutionRecord& solution, bool nearest)
{
    if (m_targets.empty()) return false;
    const GraphPoint here{solution.north, solution.east, solution.up};
    const StakeTarget* held = nullptr;
    double heldDistance = 0;
    for (const StakeTarget& t : m_targets) {
        if (!TargetHasGrid(t)) continue;
        const double d = Horizontal(here, t);
        if (!std::isfinite(d)) continue;
        // Distances within 0.0001 m count as equal: the nearest search then takes the later point,
        // while the farthest search keeps the earlier one.
        if (!held || (nearest ? d < heldDistance + 0.0001 : d > heldDistance + 0.0001)) {
            held = &t;
            heldDistance = d;
        }
    }
    if (!held) return false;
    // A change is reported, so the view refreshes for the new target as for one chosen by hand.
    const bool changed = !m_bHasTarget || held->nShownIndex != m_target.nShownIndex;
    // The target is copied even when it is the same point, so edited coordinates or a new name are
    // taken over although false is returned.
    SetTarget(*held);
    return changed;
}

bool CNavEngine::SelectNext(const SolutionRecord& solution)
{
    // When choosing by distance, next means the nearest target and previous the farthest, and a
    // usable fix is required. Stepping through the list works without one.
    if (m_NavStaketoutPointOption.nSelectPoint == 1) {
        if (!UsableSolution(solution)) return false;
        return ChooseByDistance(solution, true);
    }
    return ChooseInList(1);
}

bool CNavEngine::SelectPrevious(const SolutionRecord& solution)
{
    if (m_NavStaketoutPointOption.nSelectPoint == 1) {
        if (!UsableSolution(solution)) return false;
        return ChooseByDistance(solution, false);
    }
    return ChooseInList(-1);
}

bool CNavEngine::LoadSettings()
{
    CParamFile file;
    if (settingsPath_.empty() || !file.Load(settingsPath_)) return false;
    NavShowInfoConfig& info = m_NavShowInfoConfig;
    file.ReadInt(L"NavShowInfoConfig.n_1_Left", info.n_1_Left);
    file.ReadInt(L"NavShowInfoConfig.n_1_Right", info.n_1_Right);
    file.ReadInt(L"NavShowInfoConfig.n_2_Left", info.n_2_Left);
    file.ReadInt(L"NavShowInfoConfig.n_2_Right", info.n_2_Right);
    NavStaketoutPointOption& o = m_NavStaketoutPointOption;
    // Values the option dialog could never have written keep what is there.
    file.ReadDouble(L"NavStaketoutPointOption.dPromptRange", o.dPromptRange, PromptRange());
    // One variable serves the three reads, so each result is used only after its own read
    // succeeded and its range was checked.
    int value = 0;
    if (file.ReadInt(L"NavStaketoutPointOption.nFrom", value) && value >= 0 && value <= 2) o.nFrom = value;
    if (file.ReadInt(L"NavStaketoutPointOption.nShowTrack", value) && (value == 0 || value == 1)) o.nShowTrack = value;
    if (file.ReadInt(L"NavStaketoutPointOption.nSelectPoint", value) && (value == 0 || value == 1))
        o.nSelectPoint = value;
    return true;
}

bool CNavEngine::SaveSettings(std::wstring* reason, std::wstring* copy) const
{
    // Without a path nothing is written, and reason and copy keep what the caller had in them.
    if (settingsPath_.empty()) return false;
    // The key names must match those in LoadSettings exactly, or an option would not survive a
    // restart.
    const SettingsSave saved = SaveSettingsFile(settingsPath_, [this](CParamFile& file) {
        const NavShowInfoConfig& info = m_NavShowInfoConfig;
        const NavStaketoutPointOption& o = m_NavStaketoutPointOption;
        file.WriteInt(L"NavShowInfoConfig.n_1_Left", info.n_1_Left);
        file.WriteInt(L"NavShowInfoConfig.n_1_Right", info.n_1_Right);
        file.WriteInt(L"NavShowInfoConfig.n_2_Left", info.n_2_Left);
        file.WriteInt(L"NavShowInfoConfig.n_2_Right", info.n_2_Right);
        file.WriteDouble(L"NavStaketoutPointOption.dPromptRange", o.dPromptRange, PromptRange());
        file.WriteInt(L"NavStaketoutPointOption.nFrom", o.nFrom);
        file.WriteInt(L"NavStaketoutPointOption.nShowTrack", o.nShowTrack);
        file.WriteInt(L"NavStaketoutPointOption.nSelectPoint", o.nSelectPoint);
    });
    if (reason) *reason = saved.reason;
    if (copy) *copy = saved.copy;
    return saved.ok;
}
