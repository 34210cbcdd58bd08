#include "datastore/DataFileStore.h"

#include <algorithm>

#include "datastore/FileLines.h"
#include "datastore/SogLine.h"
#include "datastore/TextLines.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "platform/base/TextRows.h"

CFeature* CDataFileStore::GetFeature(int index) const {
    Settle();
    if (index < 0 || index >= GetFeatureCount()) return nullptr;
    return features_[static_cast<size_t>(index)];
}

void CDataFileStore::SetFilePath(const std::wstring& path) {
    // A read going on brings its own path and stamp.
    if (pending_ || (path == filePath_ && stamp_.known && readFailure_.empty())) {
        filePath_ = path;
        return;
    }
    // Another file holds none of the features' lines: a rewrite writes them all.
    if (path != filePath_) {
        for (CFeature* f : features_) {
            f->rewrite = true;
        }
        onFile_.clear();
        deleted_.clear();
    }
    filePath_ = path;
    readFailure_.clear();
    stamp_ = path.empty() ? FileStamp{} : StampFileNow(path);
    form_ = path.empty() ? TextForm{} : TextFormOf(path);
}

void CDataFileStore::RefuseWrites(const std::wstring& path, const std::wstring& reason) {
    Settle();
    filePath_ = path;
    readFailure_ = reason.empty() ? L"not read" : reason;
    stamp_ = FileStamp{};
}

void CDataFileStore::RemoveAllFeatures() {
    Settle();
    features_.Clear();
    onFile_.clear();
    deleted_.clear();
    unparsed_.Clear();
    nothingReadable_ = false;
    epochBuffer.Clear();
    current_ = nullptr;
}

bool CDataFileStore::CreateFeature(const FeatureAttributes& attributes, CGraph* display) {
    Settle();
    const int32_t highest = features_.empty() ? 0 : std::max(features_.HighestId(), 0);
    EndCurrentFeature();  // a new feature ends the one before
    FeatureAttributes copy = attributes;
    current_ = features_.Append(std::move(copy), highest + 1);
    current_->display = display;
    // Made here: its lines, once appended, are written anew in their places.
    current_->rewrite = true;
    return true;
}

CFeature* CDataFileStore::FindFeatureById(int32_t id) const {
    Settle();
    return features_.FindById(id);
}

void CDataFileStore::NoteChange(CFeature* feature) {
    Settle();
    if (!feature) return;
    if (!onFile_.count(feature)) onFile_.emplace(feature, std::make_shared<const FeatureAttributes>(feature->attributes));
    feature->rewrite = true;
}

const FeatureAttributes& CDataFileStore::OnFile(const CFeature& feature) const {
    const auto it = onFile_.find(&feature);
    return it != onFile_.end() ? *it->second : feature.attributes;
}

bool CDataFileStore::DeleteFeature(CFeature* feature) {
    Settle();
    const bool isCurrent = current_ == feature;
    std::shared_ptr<const FeatureAttributes> onFile;
    if (const auto it = feature ? onFile_.find(feature) : onFile_.end(); it != onFile_.end())
        onFile = it->second;
    else if (feature)
        onFile = std::make_shared<const FeatureAttributes>(feature->attributes);
    const int32_t id = feature ? feature->attributes.id : 0;
    if (!features_.Remove(feature)) return false;
    onFile_.erase(feature);  // its slot may hold another feature later
    deleted_.push_back(onFile);
    // Its lines the card refused are deleted with it.
    std::erase_if(held_, [&](const HeldLine& line) { return line.id == id && line.path == filePath_; });
    if (isCurrent) current_ = nullptr;
    return true;
}

bool CDataFileStore::SetFeatureId(CFeature* feature, int32_t id) {
    Settle();
    if (feature && feature->attributes.id != id && FindFeatureById(feature->attributes.id) == feature) NoteChange(feature);
    return features_.SetId(feature, id);
}

std::string CDataFileStore::Encoded(const std::wstring& text) const { return form_.Encode(text); }

bool CDataFileStore::AppendTo(const std::wstring& path, const std::string& bytes, FileStamp* stamp) {
    Settle();
    FileResult result = AppendRecord(path, bytes, stamp, stamp ? std::string_view(form_.lineEnd) : std::string_view("\r\n"));
    if (!result) lastWriteError_ = result.message;
    if (!result.warning.empty()) lastWriteWarning_ = result.warning;
    return result.ok;
}

bool CDataFileStore::AppendText(const std::wstring& text) {
    Settle();
    // What this store holds is not that file's content: a record there would
    // stand beside lines nobody read, and the library would copy a point of no file.
    if (!readFailure_.empty()) {
        lastWriteError_ = filePath_ + L": " + readFailure_ + L"; nothing is written to it";
        return false;
    }
    if (filePath_.empty()) {
        lastWriteError_ = L"no data file is open";
        return false;
    }
    return AppendTo(filePath_, Encoded(text), &stamp_);
}

bool CDataFileStore::AppendTextToBackup(const std::wstring& text) { return AppendTo(backupPath_, WideToMb(text), nullptr); }

bool CDataFileStore::IsFilterOn(const ElementFilterPar& f) {
    return f.bByType || f.bByRecordStatus || f.bByRecentNum || f.bByName || f.bByRemark;
}

bool CDataFileStore::IsDrawn(const CFeature& feature, const ElementFilterPar& filter) const {
    return !IsFilterOn(filter) || feature.shown == filter.bShowFilter;
}

void CDataFileStore::FilterFeatures(const ElementFilterPar& filter) {
    Settle();
    const int n = GetFeatureCount();
    int recentStart = 0;
    if (filter.bByRecentNum && filter.nRecentNum > 0) recentStart = std::max(n - filter.nRecentNum, 0);
    const std::wstring name = ToUpper(filter.strName);
    const std::wstring remark = ToUpper(filter.strRemark);
    for (int i = 0; i < n; ++i) {
        CFeature& f = *features_[static_cast<size_t>(i)];
        // A rule's test runs only when the rule is on: names are not made upper case for nothing.
        auto rule = [&f](bool enabled, auto passes) {
            if (!enabled) return true;
            const bool through = passes();
            f.shown = through ? 1 : 0;
            return through;
        };
        const bool hasVertices = !f.vertices.empty();
        rule(filter.bByType, [&] { return f.attributes.form == filter.nType; }) &&
            rule(filter.bByRecordStatus, [&] { return filter.nRecordStatus != 0 ? !hasVertices : hasVertices; }) &&
            rule(filter.bByRecentNum, [&] { return i >= recentStart; }) &&
            rule(filter.bByName && !name.empty(),
                 [&] { return ToUpper(f.attributes.name.Wide()).find(name) != std::wstring::npos; }) &&
            rule(filter.bByRemark && !remark.empty(),
                 [&] { return ToUpper(f.attributes.remark.Wide()).find(remark) != std::wstring::npos; });
    }
}

bool CDataFileStore::GetExtent(const ElementFilterPar& filter, double& minNorth, double& minEast, double& maxNorth,
                               double& maxEast) const {
    Settle();
    minNorth = minEast = maxNorth = maxEast = 0.0;
    bool seen = false;
    auto take = [&](const StoredVertex& r) {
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
    for (const CFeature* f : features_) {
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
    Settle();  // a read still going on would otherwise be taken in over this one
    // Read line by line, never the whole file at once: a large file would
    // otherwise be held as bytes and again as wide text, and a line too long
    // for any record is kept by its place, not held. The store changes only
    // once the whole file was read.
    TextFileLines lines;
    lines.StopWhen(stopRead_);
    if (stopRead_ && s_onBackgroundBlock) lines.OnEachBlock([this, hook = s_onBackgroundBlock] { hook(*this); });
    if (!lines.Open(path)) {
        lastReadError_ = lines.Error();
        return false;
    }
    lines.KeepLongLinesInPlace();

    FeatureList features;
    KeptLines unparsed;
    CFeature* current = nullptr;
    bool reserved = false;
    bool anyText = false;  // a kept line that is more than blanks
    SogLineData data;
    // A line that gives no vertex, kept as its bytes.
    auto keep = [&](std::string_view bytes) {
        unparsed.Keep(bytes);
        anyText = true;
    };
    auto take = [&] {
        if (lines.TooLong()) {
            unparsed.KeepPlace(path, lines.Place());
            anyText = anyText || !lines.Blank();
            return;
        }
        const std::string_view bytes = SogRowBytes(lines);
        if (!ReadSogRow(lines, data)) {
            if (!lines.Blank()) keep(bytes);
            return;
        }
        if (!reserved) {
            // Lines of a file are mostly alike: the first tells about how
            // many features the file can hold (a point per line at most).
            features.Reserve(static_cast<size_t>(lines.FileSize() / std::max<size_t>(lines.Bytes().size() * 3 / 4, 1)) + 1);
            reserved = true;
        }
        bool created = false;
        if (!current || current->attributes.id != data.id || current->attributes.form != data.form) {
            // Ids are unique within a file read this way: the list is the search.
            CFeature* found = features.FindById(data.id);
            // A row of a feature of another kind (a line's corner tagged as a
            // point) would change kind at the next rewrite: it stays as it stands.
            if (found && found->attributes.form != data.form) return keep(bytes);
            if (!found) {
                created = true;
                const size_t before = current ? std::max<size_t>(current->vertices.size(), 1) : 1;
                found = features.Append(std::move(data.attributes), data.id);
                found->display = display;
                // Features of a file are mostly alike: room for as many vertices
                // as the one before spares growing vertex by vertex.
                found->vertices.reserve(before);
            }
            current = found;
        }
        // Every row of a feature carries the feature's name, remark, antenna
        // height and properties; one that differs would lose its own at the
        // next rewrite, so it stays as it stands.
        const FeatureAttributes& held = current->attributes;
        if (!created && (held.name != data.attributes.name || held.remark != data.attributes.remark ||
                         held.antennaHeight != data.attributes.antennaHeight ||
                         held.extProperties != data.attributes.extProperties))
            return keep(bytes);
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

    size_t counted = 0;
    while (lines.Next()) {
        if (readPercent_ && ++counted % 4096 == 0 && lines.FileSize() > 0)
            readPercent_->store(static_cast<int>(lines.Offset() * 100 / lines.FileSize()));
        take();
    }
    // A last line without a line end is read by the same rule: only a whole
    // record counts, so a torn one stays unparsed, also after a rewrite.
    if (lines.TakeRest()) take();
    if (lines.Failed()) {
        lastReadError_ = lines.Error();
        return false;
    }

    RemoveAllFeatures();
    filePath_ = path;
    readFailure_.clear();
    lastReadError_.clear();
    stamp_ = StampOf(lines.Content());
    form_.utf8 = lines.Utf8();
    form_.lineEnd = lines.FirstLineEnd().empty() ? "\r\n" : std::string(lines.FirstLineEnd());
    for (CFeature* f : features) f->vertices.shrink_to_fit();
    features.TrimReserve();
    features_ = std::move(features);
    unparsed_ = std::move(unparsed);
    nothingReadable_ = features_.empty() && anyText;
    current_ = nullptr;
    TakeHeldIntoRead(display);
    return true;
}

bool CDataFileStore::ReadAgain(CGraph* display) {
    Settle();
    std::unique_ptr<const FeatureAttributes> collected;
    if (current_) collected = std::make_unique<const FeatureAttributes>(current_->attributes);
    if (!Load(filePath_, display)) return false;
    if (!collected) return true;
    CFeature* f = features_.FindById(collected->id);
    if (!f) {
        // None of its vertices reached the file yet.
        f = features_.Append(FeatureAttributes(*collected), collected->id);
        f->display = display;
        f->rewrite = true;
    }
    // A feature another program gave other attributes meanwhile is not this one.
    const FeatureAttributes& a = f->attributes;
    if (a.form == collected->form && a.name == collected->name && a.remark == collected->remark &&
        a.antennaHeight == collected->antennaHeight && a.extProperties == collected->extProperties)
        current_ = f;
    return true;
}

std::vector<std::wstring> CDataFileStore::UnparsedLines() const {
    Settle();
    return unparsed_.AsText();
}

std::vector<std::string> CDataFileStore::UnparsedLineBytes() const {
    Settle();
    return unparsed_.AsBytes();
}

namespace {
// The vertex and antenna height in memory become what the record line holds (its
// position, height and antenna to the line's decimals), so that the record reads
// the same in the run that stored it as after a restart. The grid place stays.
void TakeWhatTheLineHolds(CFeature& f, const std::wstring& line) {
    SogLineData stored;
    const std::wstring_view text(line.data(), line.size() >= 2 ? line.size() - 2 : 0);  // without CR LF
    if (f.vertices.empty() || !ParseSogLine(text, stored)) return;
    StoredVertex& v = f.vertices.back();
    stored.record.north = v.north;
    stored.record.east = v.east;
    stored.record.up = v.up;
    v = stored.record;
    f.attributes.antennaHeight = stored.attributes.antennaHeight;
}
}  // namespace

bool CDataFileStore::AppendCurrentFeature(bool append) {
    Settle();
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
        const std::wstring line = FormatSogLine(f.attributes, pointIndex, average);
        TakeWhatTheLineHolds(f, line);
        // Lines held from before go first, so that the file keeps the order of
        // storing; the new one waits behind any the card still refuses.
        ok = WriteHeldVertices() && AppendText(line);
        if (!ok) {
            held_.push_back(HeldLine{filePath_, f.attributes.id, append, Encoded(line), line});
            f.rewrite = true;
        }
    }
    if (ok && !backupFailure.empty() && lastWriteWarning_.empty()) lastWriteWarning_ = backupFailure;
    epochBuffer.Clear();
    return ok;
}

bool CDataFileStore::AppendHeld(const HeldLine& line) {
    if (line.path == filePath_) {
        if (!readFailure_.empty()) {
            lastWriteError_ = filePath_ + L": " + readFailure_ + L"; nothing is written to it";
            return false;
        }
        return AppendTo(filePath_, line.bytes, &stamp_);
    }
    // A file left since (another one opened): its lines still go there.
    return AppendTo(line.path, line.bytes, nullptr);
}

bool CDataFileStore::WriteHeldVertices() {
    Settle();
    size_t written = 0;
    while (written < held_.size() && AppendHeld(held_[written])) ++written;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(written));
    return held_.empty();
}

int32_t CDataFileStore::VerticesInFile(const CFeature& feature) const {
    Settle();
    int32_t lacking = 0;
    for (const HeldLine& line : held_)
        if (line.added && !line.apart && line.id == feature.attributes.id && line.path == filePath_) ++lacking;
    return std::max(static_cast<int32_t>(feature.vertices.size()) - lacking, 0);
}

void CDataFileStore::DropHeldOf(const std::wstring& path) {
    std::erase_if(held_, [&](const HeldLine& line) { return line.path == path && !line.apart; });
    // Refused again, they stay held for the next store, the line's end or the exit.
    if (!held_.empty()) WriteHeldVertices();
}

void CDataFileStore::TakeHeldIntoRead(CGraph* display) {
    for (HeldLine& line : held_) {
        if (line.path != filePath_) continue;
        line.apart = true;
        line.added = false;
        SogLineData data;
        const std::wstring_view text(line.text.data(), line.text.size() >= 2 ? line.text.size() - 2 : 0);
        if (!ParseSogLine(text, data)) continue;
        CFeature* f = features_.FindById(data.id);
        if (!f) {
            f = features_.Append(std::move(data.attributes), data.id);
            f->display = display;
        } else {
            // A row that carries other attributes than its feature's stays as it stands.
            const FeatureAttributes& a = f->attributes;
            if (a.form != data.form || a.name != data.attributes.name || a.remark != data.attributes.remark ||
                a.antennaHeight != data.attributes.antennaHeight || a.extProperties != data.attributes.extProperties)
                continue;
        }
        // A later line for the same point index replaces the earlier one.
        const int at = f->FindEpoch(PointIndexOf(data.record));
        if (at >= 0) {
            f->vertices[static_cast<size_t>(at)] = data.record;
        } else {
            f->vertices.push_back(data.record);
            line.added = true;
        }
        // Not in the file yet: a rewrite writes it.
        f->rewrite = true;
        line.apart = false;
    }
}

std::wstring CDataFileStore::KeepHeldBeside() {
    Settle();
    if (held_.empty()) return {};
    const std::wstring& path = held_.front().path;
    std::wstring copy = FreeNameBeside(path, L"-held", L".sog");
    SafeFileWriter writer;
    FileResult result = writer.Begin(copy);
    if (result) {
        for (const HeldLine& line : held_) writer.Write(line.bytes);
        // Never over a file that came meanwhile.
        writer.ReplaceOnlyIfSize(false, 0);
        result = writer.Commit();
    }
    if (!result) {
        lastWriteError_ = result.message;
        return {};
    }
    held_.clear();
    return copy;
}
