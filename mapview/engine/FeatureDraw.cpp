// How the collected features draw themselves on the map, through the map's view.
#include "datastore/DataFileStore.h"
#include "datastore/Feature.h"
#include "mapview/engine/Graph.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace {

constexpr UINT IDS_PERIMETER = 474;
constexpr UINT IDS_AREA = 475;

void Label(DC& dc, const std::wstring& text, int left, int top)
{
    if (text.empty()) return;
    RECT box{left, top, left + 100, top + 20};
    dc.DrawText(text.c_str(), -1, &box, DT_VCENTER);
}

std::wstring PerimeterText(const CFeature& f)
{
    double length = 0;
    return f.Length(length) ? FormatW(L"%s:%.2fm", LoadStringW(IDS_PERIMETER).c_str(), length) : std::wstring();
}

}  // namespace

void CFeature::Draw(DC& dc, bool rebuildLabels)
{
    if (!display || !display->GetGraphPar()) return;
    const GraphPar& view = *display->GetGraphPar();
    if (rebuildLabels) {
        labels.clear();
        labels.reserve(vertices.size());
        for (const SolutionRecord& v : vertices) {
            VertexLabel label;
            view.WorldToScreen(v.north, v.east, label.x, label.y);
            labels.push_back(label);
        }
    }
    if (labels.empty()) return;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    HFONT font = CreateFont(28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    HGDIOBJ oldFont = dc.SelectObject(font);
    const int x = labels[0].x, y = labels[0].y;
    switch (attributes.form) {
    case kFormSurface: {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(51, 185, 255));
        HBRUSH brush = CreateSolidBrush(RGB(51, 185, 255));
        HGDIOBJ oldPen = dc.SelectObject(pen), oldBrush = dc.SelectObject(brush);
        std::vector<POINT> pts;
        for (const VertexLabel& l : labels) pts.push_back(POINT{l.x, l.y});
        dc.Polygon(pts.data(), static_cast<int>(pts.size()));
        const COLORREF oldText = dc.SetTextColor(RGB(222, 88, 50));
        Label(dc, attributes.name, x + 4, y - 8);
        Label(dc, PerimeterText(*this), x + 4, y + 12);
        double area = 0;
        if (Area(area)) Label(dc, FormatW(L"%s:%.2fm2", LoadStringW(IDS_AREA).c_str(), area), x + 4, y + 32);
        dc.SetTextColor(oldText);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        break;
    }
    case kFormLine: {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
        HGDIOBJ oldPen = dc.SelectObject(pen);
        dc.MoveToEx(x, y);
        // A step onto the same pixel draws nothing; zoomed out, most steps are.
        for (size_t i = 1; i < labels.size(); ++i)
            if (labels[i].x != labels[i - 1].x || labels[i].y != labels[i - 1].y) dc.LineTo(labels[i].x, labels[i].y);
        Label(dc, attributes.name, x + 4, y - 8);
        Label(dc, PerimeterText(*this), x + 4, y + 16);
        dc.SelectObject(oldPen);
        DeleteObject(pen);
        break;
    }
    default: {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HGDIOBJ oldPen = dc.SelectObject(pen);
        const COLORREF oldText = dc.SetTextColor(RGB(0, 0, 255));
        dc.MoveToEx(x - 3, y - 3);
        dc.LineTo(x + 3, y - 3);
        dc.LineTo(x + 3, y + 3);
        dc.LineTo(x - 3, y + 3);
        dc.LineTo(x - 3, y - 3);
        dc.LineTo(x + 3, y + 3);
        dc.MoveToEx(x - 3, y + 3);
        dc.LineTo(x + 3, y - 3);
        RECT box{x + 6, y - 8, x + 106, y + 12};
        dc.DrawText(attributes.name.c_str(), -1, &box, DT_VCENTER);
        dc.SetTextColor(oldText);
        dc.SelectObject(oldPen);
        DeleteObject(pen);
        break;
    }
    }
    dc.SelectObject(oldFont);
    DeleteObject(font);
    dc.SetBkMode(oldMode);
}

void CFeature::DrawVertices(DC& dc) const
{
    if (!display || !display->GetGraphPar() || attributes.form == kFormPoint) return;
    const GraphPar& view = *display->GetGraphPar();
    HPEN pen = CreatePen(PS_DASH, 1, RGB(136, 0, 0));
    HGDIOBJ oldPen = dc.SelectObject(pen);
    for (const SolutionRecord& v : vertices) {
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
    for (int i = 0; i < GetFeatureCount(); ++i)
        if (CFeature* f = GetFeature(i); f && IsDrawn(*f, filter)) f->Draw(dc, true);
    return true;
}
