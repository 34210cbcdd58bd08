// How the collected features draw themselves on the map, through the map's view.
#include <algorithm>

#include "datastore/DataFileStore.h"
#include "datastore/Feature.h"
#include "mapview/engine/Graph.h"
#include "mapview/engine/LabelPlaces.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

constexpr UINT IDS_PERIMETER = 474;
constexpr UINT IDS_AREA = 475;
constexpr int kLabelFontHeight = 28;
constexpr int kRowPitch = 20;  // the rows the labels were laid out in, for a smaller font

std::wstring PerimeterText(const CFeature& f)
{
    double length = 0;
    return f.Length(length) ? FormatW(L"%s:%.2fm", LoadStringW(IDS_PERIMETER).c_str(), length) : std::wstring();
}

std::wstring AreaText(const CFeature& f)
{
    double area = 0;
    return f.Area(area) ? FormatW(L"%s:%.2fm2", LoadStringW(IDS_AREA).c_str(), area) : std::wstring();
}

// One label: its text and the corner the layout gives it.
struct LabelRow {
    std::wstring text;
    int left = 0, top = 0;
};

// The feature's labels top-down from their corners, each boxed to its text in the label font; a row
// moves down below the one above when the font is taller than the layout's rows, keeping their gap.
std::vector<std::pair<std::wstring, RECT>> LabelBoxes(DC& dc, const std::vector<LabelRow>& rows)
{
    std::vector<std::pair<std::wstring, RECT>> boxes;
    int previousCorner = 0, previousBottom = 0;
    for (const LabelRow& row : rows) {
        if (row.text.empty()) continue;
        int top = row.top;
        if (!boxes.empty()) {
            const int gap = std::max(0, row.top - previousCorner - kRowPitch);
            top = std::max(row.top, previousBottom + gap);
        }
        const RECT box = TextBoxAt(dc, row.text, POINT{row.left, top});
        previousCorner = row.top;
        previousBottom = box.bottom;
        boxes.emplace_back(row.text, box);
    }
    return boxes;
}

// The map's view, in the coordinates the features draw in.
RECT ViewOf(const CGraph& display)
{
    const GraphPar* par = display.GetGraphPar();
    return par ? par->GetClientRect() : RECT{};
}

// The labels move together round the feature's first vertex to the first free place whole in the view:
// beside it as laid out, else mirrored to its left, else a block higher or lower on either side; else the
// first of these moved along into the view that is free. Where none is free, they keep the layout's place,
// moved into the view, and each that meets nothing placed still shows there, once the name does.
void PlaceTogether(std::vector<std::pair<std::wstring, RECT>>& boxes, POINT anchor, const std::vector<RECT>& placed,
                   const RECT& view)
{
    std::vector<RECT> block;
    for (const auto& b : boxes) block.push_back(b.second);
    LONG right = block.front().right, bottom = block.front().bottom;
    for (const RECT& b : block) {
        right = std::max(right, b.right);
        bottom = std::max(bottom, b.bottom);
    }
    const LONG left = block.front().left, top = block.front().top;
    const LONG mirrored = (anchor.x - (left - anchor.x)) - right, higher = top - bottom, lower = bottom - top;
    const std::vector<POINT> shifts = {{0, 0},      {mirrored, 0},      {0, higher},
                                       {mirrored, higher}, {0, lower}, {mirrored, lower}};
    const POINT d = FreeShift(block, shifts, placed, view).value_or(ShiftIntoView(block, view));
    for (auto& b : boxes) b.second = RECT{b.second.left + d.x, b.second.top + d.y, b.second.right + d.x,
                                          b.second.bottom + d.y};
}

}  // namespace

void CFeature::Draw(DC& dc, bool rebuildLabels)
{
    DrawShape(dc, rebuildLabels);
    std::vector<RECT> placed;
    DrawLabels(dc, placed);
}

namespace {

// The pens and the brush the shapes are drawn with, each made when first needed and
// kept for a whole picture: a picture of many features selects a pen only where the
// kind of shape changes, not twice for every feature. What the device context held
// before is selected back when they go.
class ShapeTools {
public:
    explicit ShapeTools(DC& dc) : dc_(dc) {}
    ShapeTools(const ShapeTools&) = delete;
    ShapeTools& operator=(const ShapeTools&) = delete;
    ~ShapeTools()
    {
        if (oldPen_) dc_.SelectObject(oldPen_);
        if (oldBrush_) dc_.SelectObject(oldBrush_);
        for (HGDIOBJ made : {surfacePen_, linePen_, pointPen_, surfaceBrush_})
            if (made) DeleteObject(made);
    }
    // The pen of the form's shapes, and for a surface its fill.
    void Use(int32_t form)
    {
        if (form == kFormSurface) {
            Pen(surfacePen_, RGB(51, 185, 255));
            if (!surfaceBrush_) {
                surfaceBrush_ = CreateSolidBrush(RGB(51, 185, 255));
                oldBrush_ = dc_.SelectObject(surfaceBrush_);
            }
        } else {
            Pen(form == kFormLine ? linePen_ : pointPen_, form == kFormLine ? RGB(0, 255, 0) : RGB(0, 0, 255));
        }
    }

private:
    void Pen(HPEN& pen, COLORREF color)
    {
        if (!pen) pen = CreatePen(PS_SOLID, 1, color);
        if (pen == selected_) return;
        HGDIOBJ before = dc_.SelectObject(pen);
        if (!oldPen_) oldPen_ = before;
        selected_ = pen;
    }
    DC& dc_;
    HPEN surfacePen_ = 0, linePen_ = 0, pointPen_ = 0, selected_ = 0;
    HBRUSH surfaceBrush_ = 0;
    HGDIOBJ oldPen_ = 0, oldBrush_ = 0;
};

void DrawShapeWith(CFeature& f, DC& dc, bool rebuildLabels, ShapeTools& tools)
{
    if (!f.display || !f.display->GetGraphPar()) return;
    const GraphPar& view = *f.display->GetGraphPar();
    LabelList& labels = f.labels;
    if (rebuildLabels) {
        labels.resize(f.vertices.size());
        size_t i = 0;
        for (const StoredVertex& v : f.vertices) {
            view.WorldToScreen(v.north, v.east, labels[i].x, labels[i].y);
            ++i;
        }
    }
    if (labels.empty()) return;
    const int x = labels[0].x, y = labels[0].y;
    tools.Use(f.attributes.form);
    switch (f.attributes.form) {
    case kFormSurface: {
        std::vector<POINT> pts;
        for (const VertexLabel& l : labels) pts.push_back(POINT{l.x, l.y});
        dc.Polygon(pts.data(), static_cast<int>(pts.size()));
        break;
    }
    case kFormLine: {
        dc.MoveToEx(x, y);
        // A step onto the same pixel draws nothing; zoomed out, most steps are.
        for (size_t i = 1; i < labels.size(); ++i)
            if (labels[i].x != labels[i - 1].x || labels[i].y != labels[i - 1].y) dc.LineTo(labels[i].x, labels[i].y);
        break;
    }
    default: {
        // The cross lies within 3 pixels of the point: wholly outside what the device context may
        // draw into it would draw nothing, and only the pen's place moves, where drawing leaves it.
        const RECT cross{x - 3, y - 3, x + 4, y + 4};
        if (!dc.RectVisible(&cross)) {
            dc.MoveToEx(x + 3, y - 3);
            break;
        }
        dc.MoveToEx(x - 3, y - 3);
        dc.LineTo(x + 3, y - 3);
        dc.LineTo(x + 3, y + 3);
        dc.LineTo(x - 3, y + 3);
        dc.LineTo(x - 3, y - 3);
        dc.LineTo(x + 3, y + 3);
        dc.MoveToEx(x - 3, y + 3);
        dc.LineTo(x + 3, y - 3);
        break;
    }
    }
}

}  // namespace

void CFeature::DrawShape(DC& dc, bool rebuildLabels)
{
    ShapeTools tools(dc);
    DrawShapeWith(*this, dc, rebuildLabels, tools);
}

void CFeature::DrawLabels(DC& dc, std::vector<RECT>& placed) const
{
    if (!display || labels.empty()) return;
    const int x = labels[0].x, y = labels[0].y;
    // Labels stand by their first vertex: with it out of view they would stand by nothing the surveyor
    // sees, and a map panned off many features would line its edges with them.
    const RECT view = ViewOf(*display);
    if (!LiesInside(RECT{x, y, x + 1, y + 1}, view)) return;
    std::vector<LabelRow> rows;
    COLORREF color = dc.GetTextColor();
    switch (attributes.form) {
    case kFormSurface:
        color = RGB(222, 88, 50);
        rows = {{attributes.name, x + 4, y - 8}, {PerimeterText(*this), x + 4, y + 12}, {AreaText(*this), x + 4, y + 32}};
        break;
    case kFormLine: rows = {{attributes.name, x + 4, y - 8}, {PerimeterText(*this), x + 4, y + 16}}; break;
    default:
        color = RGB(0, 0, 255);
        rows = {{attributes.name, x + 6, y - 8}};
        break;
    }
    HFONT font = CreateFont(kLabelFontHeight, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    HGDIOBJ oldFont = dc.SelectObject(font);
    auto boxes = LabelBoxes(dc, rows);
    if (!boxes.empty()) PlaceTogether(boxes, POINT{x, y}, placed, view);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc.SetTextColor(color);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto& [text, box] = boxes[i];
        // The length or area under a name left out would be read as another feature's.
        if (MeetsAny(box, placed)) {
            if (i == 0 && !attributes.name.empty()) break;
            continue;
        }
        RECT r = box;
        dc.DrawText(text.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        placed.push_back(box);
    }
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    DeleteObject(font);
}

void CFeature::DrawVertices(DC& dc) const
{
    if (!display || !display->GetGraphPar() || attributes.form == kFormPoint) return;
    const GraphPar& view = *display->GetGraphPar();
    HPEN pen = CreatePen(PS_DASH, 1, RGB(136, 0, 0));
    HGDIOBJ oldPen = dc.SelectObject(pen);
    for (const StoredVertex& v : vertices) {
        int x = 0, y = 0;
        view.WorldToScreen(v.north, v.east, x, y);
        dc.MoveToEx(x - 2, y - 2);
        dc.LineTo(x + 2, y + 2);
        dc.MoveToEx(x - 2, y + 2);
        dc.LineTo(x + 2, y - 2);
    }
    dc.SelectObject(oldPen);
    DeleteObject(pen);
}

bool CDataFileStore::DrawFeatures(DC& dc, const ElementFilterPar& filter)
{
    // Drawing never waits for a file being read: it shows what the store holds now.
    CFeature* current = current_;
    std::vector<CFeature*> drawn;
    drawn.reserve(features_.size());
    for (CFeature* f : features_)
        if (f && f != current && IsDrawn(*f, filter)) drawn.push_back(f);
    {
        ShapeTools tools(dc);
        for (CFeature* f : drawn) DrawShapeWith(*f, dc, true, tools);
        // The feature being collected lies on top, and its labels take their places first.
        if (current) DrawShapeWith(*current, dc, true, tools);
    }
    std::vector<RECT> placed;
    if (current) current->DrawLabels(dc, placed);
    for (CFeature* f : drawn) f->DrawLabels(dc, placed);
    return true;
}
