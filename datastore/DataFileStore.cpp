#include "datastore/DataFileStore.h"

#include <algorithm>

#include "datastore/SogLine.h"
#include "datastore/TextLines.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"

namespace {
// Shorter lines cannot hold a record (the line end counts).
constexpr size_t kShortestRecordLine = 10;
}  // namespace

CFeature* CDataFileStore::GetFeature(int index) const {
    if (index < 0 || index >= GetFeatureCount()) return nullptr;
    return features_[static_cast<size_t>(index)].get();
}

void CDataFileStore::RemoveAllFeatures() {
    features_.clear();
    features_.shrink_to_fit();
    unparsed_.clear();
    epochBuffer.Clear();
    current_ = nullptr;
}

CFeature* CDataFileStore::AddNewFeature(const FeatureAttributes& attributes, CGraph* display, int32_t id) {
    auto feature = std::make_unique<CFeature>();
    feature->attributes = attributes;
    feature->attributes.id = id;
    feature->display = display;
    features_.push_back(std::move(feature));
    return features_.back().get();
}

bool CDataFileStore::CreateFeature(const FeatureAttributes& attributes, CGraph* display) {
    int32_t highest = 0;
    for (const auto& f : features_) highest = std::max(highest, f->attributes.id);
    EndCurrentFeature();  // a new feature ends the one before
    current_ = AddNewFeature(attributes, display, highest + 1);
    return true;
}

CFeature* CDataFileStore::FindFeatureById(int32_t id) const {
    const int n = GetFeatureCount();
    const int tenth = static_cast<int>(n * 0.1 + 0.5);
    // Recent features are the likely ones: look at the last tenth first.
    for (int i = std::max(n - tenth, 0); i < n; ++i)
        if (features_[static_cast<size_t>(i)]->attributes.id == id) return features_[static_cast<size_t>(i)].get();
    for (int i = 0; i < n; ++i)
        if (features_[static_cast<size_t>(i)]->attributes.id == id) return features_[static_cast<size_t>(i)].get();
    return nullptr;
}

bool CDataFileStore::DeleteFeature(CFeature* feature) {
    if (!feature) return false;
    auto it = std::find_if(features_.begin(), features_.end(), [feature](const auto& f) { return f.get() == feature; });
    if (it == features_.end()) return false;
    if (current_ == feature) current_ = nullptr;
    features_.erase(it);
    return true;
}

bool CDataFileStore::AppendTo(const std::wstring& path, const std::wstring& text) {
    FileResult result = AppendRecord(path, WideToMb(text));
    if (!result) lastWriteError_ = result.message;
    if (!result.warning.empty()) lastWriteWarning_ = result.warning;
    return result.ok;
}

bool CDataFileStore::AppendText(const std::wstring& text) { return AppendTo(filePath_, text); }
bool CDataFileStore::AppendTextToBackup(const std::wstring& text) { return AppendTo(backupPath_, text); }

bool CDataFileStore::IsFilterOn(const ElementFilterPar& f) {
    return f.bByType || f.bByRecordStatus || f.bByRecentNum || f.bByName || f.bByRemark;
}

bool CDataFileStore::IsDrawn(const CFeature& feature, const ElementFilterPar& filter) const {
    return !IsFilterOn(filter) || feature.shown == filter.bShowFilter;
}

void CDataFileStore::FilterFeatures(const ElementFilterPar& filter) {
    const int n = GetFeatureCount();
    int recentStart = 0;
    if (filter.bByRecentNum && filter.nRecentNum > 0) recentStart = std::max(n - filter.nRecentNum, 0);
    const std::wstring name = ToUpper(filter.strName);
    const std::wstring remark = ToUpper(filter.strRemark);
    for (int i = 0; i < n; ++i) {
        CFeature& f = *features_[static_cast<size_t>(i)];
        auto rule = [&f](bool enabled, bool passes) {
            if (!enabled) return true;
            f.shown = passes ? 1 : 0;
            return passes;
        };
        const bool hasVertices = !f.vertices.empty();
        rule(filter.bByType, f.attributes.form == filter.nType) &&
            rule(filter.bByRecordStatus, filter.nRecordStatus != 0 ? !hasVertices : hasVertices) &&
            rule(filter.bByRecentNum, i >= recentStart) &&
            rule(filter.bByName && !name.empty(), ToUpper(f.attributes.name).find(name) != std::wstring::npos) &&
            rule(filter.bByRemark && !remark.empty(), ToUpper(f.attributes.remark).find(remark) != std::wstring::npos);
    }
}

bool CDataFileStore::GetExtent(const ElementFilterPar& filter, double& minNorth, double& minEast, double& maxNorth,
                               double& maxEast) const {
    minNorth = minEast = maxNorth = maxEast = 0.0;
    bool seen = false;
    auto take = [&](const SolutionRecord& r) {
        if (!seen) {
            minNorth = maxNorth = r.north;
            minEast = maxEast = r.east;
            seen = true;
            return;
        }
        minNorth = std::min(minNorth, r.north);
        maxNorth = std::max(maxNorth, r.north);
        minEast = std::min(minEast, r.east);
        maxEast = std::max(maxEast, r.east);
    };
    for (const auto& f : features_) {
        if (!IsDrawn(*f, filter) || f->vertices.empty()) continue;
        const int32_t form = f->attributes.form;
        if (form == kFormPoint) {
            take(f->vertices.front());
        } else if (form == kFormLine || form == kFormSurface) {
            for (const auto& v : f->vertices) take(v);
        }
    }
    return seen;
}

bool CDataFileStore::Load(const std::wstring& path, CGraph* display) {
    if (path.empty()) return false;
    std::wstring text;
    if (!ReadTextFile(path, text)) return false;

    filePath_ = path;
    RemoveAllFeatures();

    CFeature* current = nullptr;
    auto take = [&](size_t rawLength, std::wstring_view line) {
        SogLineData data;
        if (rawLength <= kShortestRecordLine || !ParseSogLine(line, data) || data.record.gpsWeek < 1486) {
            if (!Trimmed(line).empty()) unparsed_.emplace_back(line);
            return;
        }
        if (!current || current->attributes.id != data.id || current->attributes.form != data.form) {
            current = FindFeatureById(data.id);
            if (!current) current = AddNewFeature(data.attributes, display, data.id);
        }
        // Each line is one vertex; a later line for the same point index
        // replaces the earlier one (a re-measured corner).
        // Indices normally grow along a file, so the common case appends
        // without a search (long automatic lines would otherwise cost n^2).
        const int32_t index = PointIndexOf(data.record);
        const bool beyondLast = current->vertices.empty() || PointIndexOf(current->vertices.back()) < index;
        int at = beyondLast ? -1 : current->FindEpoch(index);
        if (at >= 0)
            current->vertices[static_cast<size_t>(at)] = data.record;
        else
            current->vertices.push_back(data.record);
    };

    TextLineCutter cutter(text);
    std::wstring_view raw;
    while (cutter.Next(raw)) {
        std::wstring_view line = CutAtLineEnd(raw);
        take(raw.size(), line);  // a CR ending the line counts toward its length
    }
    // A last line without a line end is read by the same rule: only a whole
    // record counts, so a torn one stays unparsed, also after a rewrite.
    std::wstring_view rest = cutter.Rest();
    if (!Trimmed(rest).empty()) take(rest.size(), rest);
    for (auto& f : features_) f->vertices.shrink_to_fit();
    current_ = nullptr;
    return true;
}

bool CDataFileStore::AppendCurrentFeature(bool append) {
    if (!current_) return false;
    CFeature& f = *current_;
    const int32_t count = static_cast<int32_t>(f.vertices.size());
    const int32_t pointIndex = append ? count : std::max(count - 1, 0);

    // The result says whether the record file holds the vertex; a backup copy
    // that could not be written is only a warning, the record being stored.
    lastWriteWarning_.clear();
    std::wstring backupFailure;
    for (const auto& epoch : epochBuffer.Epochs())
        if (!AppendTextToBackup(FormatSogLine(f.attributes, pointIndex, epoch))) backupFailure = lastWriteError_;

    bool ok = true;
    SolutionRecord average;
    if (epochBuffer.AverageSolution(average)) {
        SetPointIndex(average, pointIndex);
        f.PutVertex(average, append);
        ok = AppendText(FormatSogLine(f.attributes, pointIndex, average));
    }
    if (ok && !backupFailure.empty() && lastWriteWarning_.empty()) lastWriteWarning_ = backupFailure;
    epochBuffer.Clear();
    return ok;
}

bool CDataFileStore::Save() {
    std::wstring text;
    for (const auto& f : features_)
        for (const auto& v : f->vertices) text += FormatSogLine(f->attributes, PointIndexOf(v), v);
    for (const auto& line : unparsed_) text += line + L"\r\n";
    FileResult result = SafeWriteFile(filePath_, WideToMb(text));
    if (!result) lastWriteError_ = result.message;
    lastWriteWarning_ = result.warning;
    return result.ok;
}
