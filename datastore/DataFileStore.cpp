#include "datastore/DataFileStore.h"

#include <algorithm>

#include "datastore/FileLines.h"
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
    byId_.clear();
    sharedIds_ = 0;
    highestId_ = 0;
    unparsed_.clear();
    unparsedEnds_.clear();
    nothingReadable_ = false;
    epochBuffer.Clear();
    current_ = nullptr;
}

CFeature* CDataFileStore::AddNewFeature(const FeatureAttributes& attributes, CGraph* display, int32_t id) {
    auto feature = std::make_unique<CFeature>();
    feature->attributes = attributes;
    feature->attributes.id = id;
    feature->display = display;
    features_.push_back(std::move(feature));
    IndexId(features_.back().get());
    return features_.back().get();
}

void CDataFileStore::IndexId(CFeature* feature) {
    const int32_t id = feature->attributes.id;
    IdEntry& entry = byId_[id];
    if (entry.count++ == 0)
        entry.feature = feature;
    else if (entry.count == 2)
        ++sharedIds_;
    if (features_.size() == 1 || id > highestId_) highestId_ = id;
}

// Called while the feature is still in the list.
void CDataFileStore::UnindexId(const CFeature* feature) {
    const int32_t id = feature->attributes.id;
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    IdEntry& entry = it->second;
    if (--entry.count == 0) {
        byId_.erase(it);
    } else {
        if (entry.count == 1) --sharedIds_;
        if (entry.feature == feature) {
            // The earliest other holder of the id takes its place.
            for (const auto& f : features_)
                if (f.get() != feature && f->attributes.id == id) {
                    entry.feature = f.get();
                    break;
                }
        }
    }
    if (id == highestId_ && !byId_.count(id)) {
        highestId_ = 0;
        bool first = true;
        for (const auto& f : features_) {
            if (f.get() == feature) continue;
            if (first || f->attributes.id > highestId_) highestId_ = f->attributes.id;
            first = false;
        }
    }
}

bool CDataFileStore::CreateFeature(const FeatureAttributes& attributes, CGraph* display) {
    const int32_t highest = features_.empty() ? 0 : std::max(highestId_, 0);
    EndCurrentFeature();  // a new feature ends the one before
    current_ = AddNewFeature(attributes, display, highest + 1);
    return true;
}

CFeature* CDataFileStore::FindFeatureById(int32_t id) const {
    if (sharedIds_ == 0) {
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second.feature;
    }
    return ScanForId(id);
}

// Of two features with the same id, the one in the last tenth of the list
// wins, otherwise the earlier one.
CFeature* CDataFileStore::ScanForId(int32_t id) const {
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
    UnindexId(feature);
    features_.erase(it);
    return true;
}

bool CDataFileStore::SetFeatureId(CFeature* feature, int32_t id) {
    if (!feature) return false;
    auto it = std::find_if(features_.begin(), features_.end(), [feature](const auto& f) { return f.get() == feature; });
    if (it == features_.end()) return false;
    UnindexId(feature);
    feature->attributes.id = id;
    // Back in the index at its place in the list: the earliest holder of an
    // id is the one the index names.
    IdEntry& entry = byId_[id];
    if (entry.count++ == 0) {
        entry.feature = feature;
    } else {
        if (entry.count == 2) ++sharedIds_;
        for (const auto& f : features_) {
            if (f.get() == feature) {
                entry.feature = feature;
                break;
            }
            if (f.get() == entry.feature) break;
        }
    }
    if (byId_.size() == 1 && entry.count == 1) highestId_ = id;
    else highestId_ = std::max(highestId_, id);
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
    // Read line by line, never the whole file at once: a large file would
    // otherwise be held as bytes and again as wide text. The store changes
    // only once the whole file was read.
    TextFileLines lines;
    if (!lines.Open(path)) return false;

    std::vector<std::unique_ptr<CFeature>> features;
    std::unordered_map<int32_t, IdEntry> byId;
    std::string unparsed;
    std::vector<size_t> unparsedEnds;
    int32_t highest = 0;
    CFeature* current = nullptr;
    bool anyText = false;  // a kept line that is more than blanks
    SogLineData data;
    auto take = [&](size_t rawLength, std::wstring_view line, std::string_view bytes) {
        if (lines.TooLong() || rawLength <= kShortestRecordLine || !ParseSogLine(line, data) ||
            data.record.gpsWeek < 1486) {
            const bool blank = lines.TooLong() ? IsBlankLine(bytes) : Trimmed(line).empty();
            if (lines.TooLong() || !blank) {
                unparsed.append(bytes);
                unparsedEnds.push_back(unparsed.size());
            }
            anyText = anyText || !blank;
            return;
        }
        if (!current || current->attributes.id != data.id || current->attributes.form != data.form) {
            // Ids are unique within a file read this way: the map is the search.
            IdEntry& entry = byId[data.id];
            if (!entry.feature) {
                auto feature = std::make_unique<CFeature>();
                feature->attributes = std::move(data.attributes);
                feature->attributes.id = data.id;
                feature->display = display;
                // Features of a file are mostly alike: room for as many vertices
                // as the one before spares growing vertex by vertex.
                feature->vertices.reserve(current ? std::max<size_t>(current->vertices.size(), 1) : 1);
                entry = {feature.get(), 1};
                if (features.empty() || data.id > highest) highest = data.id;
                features.push_back(std::move(feature));
            }
            current = entry.feature;
        }
        // Each line is one vertex; a later line for the same point index
        // replaces the earlier one (a re-measured corner).
        // Indices normally grow along a file, so the common case appends
        // without a search (long automatic lines would otherwise cost n^2).
        const int32_t index = PointIndexOf(data.record);
        const bool beyondLast = current->vertices.empty() || PointIndexOf(current->vertices.back()) < index;
        int at = beyondLast ? -1 : current->FindEpoch(index);
        if (at >= 0)
            current->vertices[static_cast<size_t>(at)] = std::move(data.record);
        else
            current->vertices.push_back(std::move(data.record));
    };

    while (lines.Next()) {
        const std::wstring_view raw = lines.Text();
        const std::wstring_view line = CutAtLineEnd(raw);
        // A CR ending the line counts toward its length; the bytes kept are the line's own.
        take(raw.size(), line, CutBytesAtLineEnd(lines.Bytes()));
    }
    // A last line without a line end is read by the same rule: only a whole
    // record counts, so a torn one stays unparsed, also after a rewrite.
    if (lines.TakeRest() && (lines.TooLong() || !Trimmed(lines.Text()).empty())) take(lines.Text().size(), lines.Text(), lines.Bytes());
    if (lines.Failed()) return false;

    filePath_ = path;
    RemoveAllFeatures();
    for (auto& f : features)
        if (f->vertices.capacity() > f->vertices.size()) f->vertices.shrink_to_fit();
    features_ = std::move(features);
    byId_ = std::move(byId);
    highestId_ = highest;
    unparsed_ = std::move(unparsed);
    unparsedEnds_ = std::move(unparsedEnds);
    nothingReadable_ = features_.empty() && anyText;
    current_ = nullptr;
    return true;
}

std::vector<std::wstring> CDataFileStore::UnparsedLines() const {
    return KeptLinesAsText(unparsed_, unparsedEnds_);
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
    // Written in blocks through the safe rewrite, never built whole: a large
    // file would otherwise be held as wide text and again as bytes.
    constexpr size_t kBlockChars = 128 * 1024;
    SafeFileWriter writer;
    FileResult result = writer.Begin(filePath_);
    std::wstring text;
    auto flush = [&] {
        if (result) writer.Write(WideToMb(text));
        text.clear();
    };
    for (const auto& f : features_) {
        for (const auto& v : f->vertices) {
            text += FormatSogLine(f->attributes, PointIndexOf(v), v);
            if (text.size() >= kBlockChars) flush();
        }
    }
    flush();
    // Lines that gave no vertex go back as they were read.
    if (result) WriteKeptLines(writer, unparsed_, unparsedEnds_);
    if (result) result = writer.Commit();
    if (!result) lastWriteError_ = result.message;
    lastWriteWarning_ = result.warning;
    return result.ok;
}
