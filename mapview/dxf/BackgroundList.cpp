#include "mapview/dxf/BackgroundList.h"

#include "platform/base/DeviceFs.h"

void CBackgroundList::LoadFile(BackgroundFileItem item, HWND progressWindow)
{
    if (item.enabled == 0) return;
    std::wstring path = std::move(item.path);
    while (!path.empty() && (path.back() == L' ' || path.back() == L'\t')) path.pop_back();
    if (path.empty() || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
    auto drawing = std::make_unique<CDxfDrawing>();
    drawing->SetViewSettings(view_);
    const bool ok = drawing->Read(path, progressWindow);
    if (drawing->ProblemId() != 0) problems_.push_back(drawing->Problem());
    if (ok) drawings_.push_back(std::move(drawing));
}

void CBackgroundList::DrawAll(DC& dc, const RECT&) const
{
    for (const auto& d : drawings_) d->Draw(dc);
}

bool CBackgroundList::GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const
{
    DxfExtentUnion all;
    for (const auto& d : drawings_) {
        DxfExtent e;
        if (d->GetExtents(e.minNorth, e.maxNorth, e.minEast, e.maxEast)) all.Add(e);
    }
    if (!all.any) return false;
    minNorth = all.box.minNorth, maxNorth = all.box.maxNorth, minEast = all.box.minEast, maxEast = all.box.maxEast;
    return true;
}

void CBackgroundList::RemoveAll()
{
    for (auto& d : drawings_) d->Clear();
    drawings_.clear();
}

std::vector<std::wstring> CBackgroundList::TakeProblems()
{
    std::vector<std::wstring> out;
    out.swap(problems_);
    return out;
}
