// The data file's rewrite. It goes through the file as it lies on disk, line by
// line, and copies every line as it stands, in its place, except the lines of
// features changed or deleted here: those are written anew where they stood (a
// feature's vertex where its last line stood) or left out. So a rewrite changes
// only the lines it means to change, whatever the file holds beside them, and a
// file another program changed since it was read is never written over.
#include "datastore/DataFileStore.h"

#include <unordered_map>

#include "datastore/FileLines.h"
#include "datastore/SogLine.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "platform/base/TextRows.h"

namespace {

// The copy beside the file is written out a block at a time, never built whole.
constexpr size_t kFlushBytes = 1 << 20;

// A feature whose lines in the file are rewritten or left out: what those lines
// carry, and the feature they now stand for (none: deleted).
struct Rewritten {
    const FeatureAttributes* onFile;
    CFeature* feature;
    size_t first;  // where its vertices' marks begin among all marks (whether a line is out)
};

// The id a row begins with, when it begins with one.
bool LeadingId(std::string_view bytes, int32_t& id)
{
    const size_t comma = bytes.find(',');
    if (comma == std::string_view::npos || comma == 0 || comma > 11)
        return false;
    int64_t value = 0;
    size_t i = 0;
    const bool negative = bytes[0] == '-';
    if (negative)
        i = 1;
    if (i == comma)
        return false;
    for (; i < comma; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
        value = value * 10 + (bytes[i] - '0');
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    id = static_cast<int32_t>(value);
    return true;
}

bool SameCarried(const FeatureAttributes& a, const SogLineData& row)
{
    const FeatureAttributes& b = row.attributes;
    return a.form == row.form && a.name == b.name && a.remark == b.remark && a.antennaHeight == b.antennaHeight &&
           a.extProperties == b.extProperties;
}

FileResult Failure(const std::wstring& path, DWORD error, const std::wstring& why)
{
    FileResult r;
    r.ok = false;
    r.error = error;
    r.message = path + L": " + why;
    return r;
}

}  // namespace

FileResult CDataFileStore::Rewrite()
{
    if (filePath_.empty())
        return Failure(L"", ERROR_PATH_NOT_FOUND, LoadStringOr(8635, L"no data file is open"));
    if (!readFailure_.empty())
        return Failure(filePath_, ERROR_READ_FAULT,
                       FormatW(LoadStringOr(8637, L"%s; nothing is written to it").c_str(), readFailure_.c_str()));
    if (!stamp_.known)
        return Failure(filePath_, ERROR_READ_FAULT, LoadStringOr(8636, L"it could not be read; it was not rewritten"));
    if (!FileSizeAsStamped(filePath_, stamp_))
        return ChangedSinceRead(filePath_);

    // The features whose rows are not copied, by the id their rows carry. A
    // file not there yet has no rows: its lines are all made anew, in order,
    // with nothing to note.
    std::unordered_multimap<int32_t, size_t> byId;
    std::vector<Rewritten> rewritten;
    size_t marks = 0;
    if (stamp_.exists) {
        for (CFeature* f : features_) {
            if (!f->rewrite)
                continue;
            const FeatureAttributes* onFile = &OnFile(*f);
            byId.emplace(onFile->id, rewritten.size());
            rewritten.push_back(Rewritten{onFile, f, marks});
            marks += f->vertices.size();
        }
        for (const auto& gone : deleted_) {
            byId.emplace(gone->id, rewritten.size());
            rewritten.push_back(Rewritten{gone.get(), nullptr, marks});
        }
    }
    std::vector<char> lineOut(marks, 0);  // per vertex: its line is out
    auto written = [&](const Rewritten& r, size_t at) -> char& { return lineOut[r.first + at]; };
    // Which of them a row stands for: its id, kind and attributes are what the
    // feature's rows carried when the file was read (as the reader took them).
    SogLineData row;
    auto standsFor = [&](const TextFileLines& lines) -> Rewritten* {
        int32_t id = 0;
        if (byId.empty() || lines.TooLong() || !LeadingId(lines.BytesAfterMark(), id) || byId.count(id) == 0)
            return nullptr;
        if (!ReadSogRow(lines, row))
            return nullptr;
        const auto [from, to] = byId.equal_range(id);
        for (auto it = from; it != to; ++it)
            if (SameCarried(*rewritten[it->second].onFile, row))
                return &rewritten[it->second];
        return nullptr;
    };
    auto key = [&](const Rewritten* r, int32_t index) {
        return (static_cast<uint64_t>(r - rewritten.data()) << 32) | static_cast<uint32_t>(index);
    };

    // Where each vertex of a rewritten feature has its last row.
    std::unordered_map<uint64_t, uint64_t> lastRow;
    if (stamp_.exists && !rewritten.empty()) {
        TextFileLines lines;
        if (!lines.Open(filePath_))
            return Failure(filePath_, ERROR_READ_FAULT, lines.Error());
        lines.KeepLongLinesInPlace();
        uint64_t ordinal = 0;
        auto note = [&] {
            if (Rewritten* r = standsFor(lines))
                lastRow[key(r, PointIndexOf(row.record))] = ordinal;
            ++ordinal;
        };
        while (lines.Next())
            note();
        if (lines.TakeRest())
            note();
        if (lines.Failed())
            return Failure(filePath_, ERROR_READ_FAULT, lines.Error());
    }

    SafeFileWriter writer;
    FileResult result = writer.Begin(filePath_);
    if (!result)
        return result;
    LineRewrite out(writer, filePath_);
    SogLineWriter lineWriter(form_);
    std::string line;
    // `over`: the vertex's row in the file, whose fields left as they were keep their bytes.
    auto putVertex = [&](Rewritten& r, size_t at, const TextFileLines* over = nullptr) {
        const StoredVertex& v = r.feature->vertices[at];
        if (over) {
            const std::wstring wide = FormatSogLine(r.feature->attributes, PointIndexOf(v), v);
            out.Put(form_.EncodeOver(wide, FormatSogLine(row.attributes, PointIndexOf(row.record), row.record),
                                     SogRowBytes(*over).substr(over->Mark().size())));
        } else {
            line.clear();
            lineWriter.Append(line, r.feature->attributes, PointIndexOf(v), v);
            out.Put(line);
        }
        written(r, at) = 1;
    };
    // A vertex the file holds, with those beside it in the feature that it does
    // not (vertices put in between), so that the feature reads back in its order.
    auto inFile = [&](const Rewritten& r, size_t at) {
        return lastRow.count(key(&r, PointIndexOf(r.feature->vertices[at]))) > 0;
    };
    auto putAround = [&](Rewritten& r, size_t at, const TextFileLines& over) {
        for (size_t before = 0; before < at; ++before)
            if (!written(r, before) && !inFile(r, before)) putVertex(r, before);
        putVertex(r, at, &over);
        for (size_t after = at + 1; after < r.feature->vertices.size() && !inFile(r, after); ++after) putVertex(r, after);
    };

    if (stamp_.exists) {
        TextFileLines lines;
        if (!lines.Open(filePath_))
            return Failure(filePath_, ERROR_READ_FAULT, lines.Error());
        lines.KeepLongLinesInPlace();
        uint64_t ordinal = 0;
        auto copy = [&] {
            Rewritten* r = standsFor(lines);
            const uint64_t here = ordinal++;
            if (!r)
                return void(result = out.Copy(lines));
            // A row of a changed feature: its vertex, written anew where its last
            // row stood; an earlier row of the vertex and a row of a vertex or
            // feature deleted are left out. The file's mark stays.
            out.Put(lines.Mark());
            const int32_t index = PointIndexOf(row.record);
            const auto last = lastRow.find(key(r, index));
            const int at = r->feature ? r->feature->FindEpoch(index) : -1;
            if (at >= 0 && last != lastRow.end() && last->second == here && !written(*r, static_cast<size_t>(at)))
                putAround(*r, static_cast<size_t>(at), lines);
        };
        while (result && lines.Next())
            copy();
        if (result && lines.TakeRest())
            copy();
        if (result && lines.Failed())
            result = Failure(filePath_, ERROR_READ_FAULT, lines.Error());
        // What was read now must be what this store read or wrote, byte for byte.
        if (result && !(lines.Content() == stamp_.content))
            result = ChangedSinceRead(filePath_);
        if (!result)
            return result;
    }
    // Vertices the file does not hold (a store made here, an append that
    // failed) go at its end, feature after feature.
    if (!stamp_.exists)
        for (const CFeature* f : features_) {
            if (!f->rewrite)
                continue;
            for (const StoredVertex& v : f->vertices) {
                line.clear();
                lineWriter.Append(line, f->attributes, PointIndexOf(v), v);
                out.Put(line);
            }
        }
    for (Rewritten& r : rewritten) {
        if (!r.feature)
            continue;
        for (size_t at = 0; at < r.feature->vertices.size(); ++at) {
            if (written(r, at))
                continue;
            if (out.EndsInsideALine())
                out.Put(form_.lineEnd);
            putVertex(r, at);
        }
    }
    out.Flush();
    writer.ReplaceOnlyIfSize(stamp_.exists, stamp_.content.Length());
    result = writer.Commit();
    if (!result)
        return result;
    stamp_ = StampOf(writer.Written());
    unparsed_.Moved(filePath_, out.PlacedAt());
    for (CFeature* f : features_) {
        f->rewrite = false;
    }
    onFile_.clear();
    deleted_.clear();
    return result;
}

bool CDataFileStore::Save()
{
    Settle();
    lastSaveChanged_ = false;
    lastWriteWarning_.clear();
    const FileResult result = Rewrite();
    if (!result) {
        lastWriteError_ = result.message;
        lastSaveChanged_ = result.error == ERROR_FILE_INVALID;
        return false;
    }
    lastWriteWarning_ = result.warning;
    // The rewrite holds every vertex the appends could not write.
    DropHeldOf(filePath_);
    return true;
}

std::wstring CDataFileStore::SaveCopyBeside()
{
    Settle();
    const std::wstring& path = filePath_;
    std::wstring copy = FreeNameBeside(path, L"-edited", L".sog");

    SafeFileWriter writer;
    FileResult result = writer.Begin(copy);
    if (result) {
        // Every line ends as the data file ends its lines.
        SogLineWriter lineWriter(form_);
        std::string bytes;
        bytes.reserve(kFlushBytes + 4096);
        if (form_.utf8)
            bytes += kUtf8ByteOrderMark;
        for (const CFeature* f : features_)
            for (const auto& v : f->vertices) {
                lineWriter.Append(bytes, f->attributes, PointIndexOf(v), v);
                if (bytes.size() >= kFlushBytes) {
                    writer.Write(bytes);
                    bytes.clear();
                }
            }
        writer.Write(bytes);
        unparsed_.WriteHeldTo(writer);
        // Never over a file that came meanwhile.
        writer.ReplaceOnlyIfSize(false, 0);
        result = writer.Commit();
    }
    if (!result) {
        lastWriteError_ = result.message;
        return {};
    }
    return copy;
}
