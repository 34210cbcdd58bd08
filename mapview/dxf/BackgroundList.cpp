/*
 * Keeps the loaded background drawings and draws and measures them as one. On a reload the
 * drawings move to a waiting list, LoadFile takes back those whose file is unchanged, and the rest
 * are freed at the end. Problems found while reading queue up until the caller takes them.
 */
#include "mapview/dxf/BackgroundList.h"

#include <sys/stat.h>

#include "platform/base/DeviceFs.h"
#include "platform/base/StringUtil.h"

bool CBackgroundList::StampOf(const std::wstring& path, Stamp& stamp)
{
    const auto host = ResolveHostPath(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0) return false;
    stamp = Stamp{static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                  static_cast<int64_t>(st.st_mtim.tv_nsec)};
    return true;
}

void CBackgroundList::LoadFile(BackgroundFileItem item, HWND progressWindow)
{
    if (item.enabled == 0) return;
    std::wstring path = std::move(item.path);
    while (!path.empty() && (path.back() == L' ' || path.back() == L'\t')) path.pop_back();
    if (path.empty() || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
    // The upper-case path is the key, so spellings that differ only in case match.
    Loaded loaded{nullptr, ToUpper(path), {}};
    const bool stamped = StampOf(path, loaded.stamp);
    if (stamped) {
        for (auto it = previous_.begin(); it != previous_.end(); ++it) {
            // A drawing read under other view settings is not taken back, even if its file is
            // unchanged.
            if (it->key != loaded.key || !(it->stamp == loaded.stamp) || it->drawing->ViewSettings() != view_)
                continue;
            drawings_.push_back(std::move(*it));
            previous_.erase(it);
            return;
        }
    }
    auto drawing = std::make_unique<CDxfDrawing>();
    drawing->SetViewSettings(view_);
    const bool ok = drawing->Read(path, progressWindow);
    if (drawing->ProblemId() != 0) {
        // Said once for each version of the file, however often the list is loaded.
        auto said = said_.find(loaded.key);
        // Without a stamp, versions can't be told apart, so the problem is reported on each load.
        if (!stamped || said == said_.end() || !(said->second == loaded.stamp)) problems_.push_back(drawing->Problem());
        if (stamped) said_[loaded.key] = loaded.stamp;
    }
    loaded.drawing = std::move(drawing);
    // After a failed read the drawing is freed with loaded; its problem is already queued.
    if (ok) drawings_.push_back(std::move(loaded));
}

void CBackgroundList::BeginReload()
{
    // Appends, so drawings still waiting from an unfinished reload are kept.
    for (Loaded& d : drawings_) previous_.push_back(std::move(d));
    drawings_.clear();
}

void CBackgroundList::EndReload()
{
    for (Loaded& d : previous_) d.drawing->Clear();
    previous_.clear();
}

void CBackgroundList::DrawAll(DC& dc, const RECT&) const
{
    for (const auto& d : drawings_) d.drawing->Draw(dc);
}

bool CBackgroundList::GetExtents(double& minNorth, double& maxNorth, double& minEast, double& maxEast) const
{
    DxfExtentUnion all;
    for (const auto& d : drawings_) {
        DxfExtent e;
        if (d.drawing->GetExtents(e.minNorth, e.maxNorth, e.minEast, e.maxEast)) all.Add(e);
    }
    // With nothing to measure, the caller's four values stay untouched.
    if (!all.any) return false;
    minNorth = all.box.minNorth, maxNorth = all.box.maxNorth, minEast = all.box.minEast, maxEast = all.box.maxEast;
    return true;
}

void CBackgroundList::RemoveAll()
{
    BeginReload();
    EndReload();
    // The next load may report the same file version again.
    said_.clear();
}

std::vector<std::wstring> CBackgroundList::TakeProblems()
{
    std::vector<std::wstring> out;
    out.swap(problems_);
    return out;
}
