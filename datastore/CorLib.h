// The coordinate library: the project's named points ("CorLib.dat" in its Data
// folder), one text line per point. Coordinates stay text until a point is used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/CorLibPoint.h"
#include "datastore/CorLibPoints.h"
#include "datastore/FileLines.h"
#include "platform/base/FileStamp.h"

// A navigation and stakeout target.
struct StakeTarget {
    std::wstring name;
    std::wstring code;
    int32_t nCoordKind = kCorLibPlane;  // 0 plane, 1 geodetic
    double north = 0, east = 0, height = 0;
    double latitude = 0, longitude = 0, ellHeight = 0;  // degrees, metres
    int32_t nShownIndex = -1;
};

class CCorLib {
public:
    // The folders of the open project; the library lives in the Data folder and
    // its display filter in the file "<config folder>CorLibFilter".
    CCorLib(std::wstring dataFolder, std::wstring configFolder);

    int32_t nImportFormat = 1;
    int32_t nImportSeparator = 0;  // 0 comma, 1 blank
    int32_t nImportAngleFormat = 0;
    int32_t nImportSource = kSourceInput;

    // The three lists share one pool of texts; a point is made when asked for.
    CorLibPointList m_LoadedShownPoints;
    CorLibPointList m_ShownPoints;
    CorLibPointList m_AllPoints;
    int32_t bSurvey = 1, bControl = 1, bInput = 1, bCalculate = 1, bStakeout = 1;

    std::wstring LibraryPath() const;
    std::wstring FilterPath() const;

    // A line is a point when it is whole and its numbers are ones a point can
    // have, as the add dialog takes them (no NaN, no infinity, no 1e308 for a
    // northing); any other line is kept byte for byte and written back so.
    bool Load();
    // Whole lines of the last Load whose numbers no point can have, and the
    // first one's line number (1 for the file's first line).
    size_t OutOfRangeLines() const { return outOfRangeLines_; }
    size_t FirstOutOfRangeLine() const { return firstOutOfRangeLine_; }
    // Reads a coordinate text file in the layout nImportFormat. Lines whose
    // coordinates are not numbers (a header, say), or numbers no point can have,
    // are skipped and counted.
    bool ImportTextFile(const std::wstring& path, int32_t source);
    int SkippedImportLines() const { return skippedImportLines_; }
    bool AppendPoint(const CorLibPoint& point);
    // Rewrites the file safely, only when a point was really changed: every line
    // keeps its place and its bytes, but for the lines of points changed (written
    // anew there) or deleted (left out); points added go at the end. Refused, the
    // file left as it is, when it is no longer what was read or written here
    // (LastSaveFoundFileChanged), or when a file there was never read.
    bool SaveAll();
    // Why the last write failed, naming the file ("" after a good one).
    const std::wstring& LastError() const { return lastError_; }
    bool LastSaveFoundFileChanged() const { return lastSaveChanged_; }
    // Whether every change since the library was read only adds points (none
    // changed or deleted): they can then go to the end of whatever the file holds.
    bool OnlyAdded() const;
    // Appends the points added since the library was read (OnlyAdded): the file
    // keeps what another program wrote meanwhile, and gains them.
    bool AppendAdded();
    // The points held and the lines kept that are held, into a new file beside
    // the library: "CorLib-edited.dat", numbered when taken. Its path, or "".
    std::wstring SaveCopyBeside();
    void AddPoint(CorLibPoint point);
    void ModifyPoint(const CorLibPoint& point);
    bool PassesDisplayFilter(const CorLibPoint& point) const;
    void ApplyDisplayFilter();
    // False when the filter file could not be written; *reason then says why and
    // *copy where the filter is kept instead ("" when nowhere).
    bool SaveDisplayFilter(std::wstring* reason = nullptr, std::wstring* copy = nullptr) const;
    bool LoadDisplayFilter();
    bool GetPoint(int index, CorLibPoint& out) const;
    bool GetShownPoint(int index, CorLibPoint& out) const;
    void RemoveAll();
    bool IsModified() const { return modified_; }
    // Points added, imported or removed by a screen: the next SaveAll writes.
    void MarkModified() { modified_ = true; }
    // Lines that were no whole point, kept as their bytes and written back so.
    std::vector<std::wstring> UnparsedLines() const;
    std::vector<std::string> UnparsedLineBytes() const;

    // Import angle notations: 0 dd.mmssss, 1 dd:mm:ss, 2 d, 3 seconds,
    // 4 with degree and minute signs, other: decimal degrees. Degrees result.
    static double ParseImportAngle(const std::wstring& text, int notation);

private:
    // Appends to the whole list and, when the display filter passes it, to the
    // shown list; returns whether it is shown.
    bool KeepPoint(const CorLibPoint& point);
    bool KeepRecord(uint32_t record, int32_t source);
    bool ShowsSource(int32_t source) const;
    bool ParseImportLine(const std::wstring& line, int32_t source, CorLibPoint& out) const;
    void UseNewPool();
    FileResult Rewrite(const std::wstring& path);

    std::wstring dataFolder_;
    std::wstring configFolder_;
    KeptLines unparsed_;  // a line too long for any point by its place in the file
    // The file as read or written here, and which points its point lines are:
    // the k-th is m_AllPoints[filePoints_[k]] (kGone: a point removed), or, with
    // no list, m_AllPoints[loadedFrom_ + k] for k below loadedCount_.
    FileStamp stamp_;
    TextForm form_;  // the file's encoding and line end, which what is written to it takes
    std::string Encoded(const std::wstring& text) const;
    static constexpr uint32_t kGone = UINT32_MAX;
    size_t loadedFrom_ = 0, loadedCount_ = 0;
    std::vector<uint32_t> filePoints_;
    std::vector<bool> changed_;  // by index in m_AllPoints: written anew
    std::wstring lastError_;
    bool lastSaveChanged_ = false;
    size_t FilePointCount() const { return filePoints_.empty() ? loadedCount_ : filePoints_.size(); }
    uint32_t FilePoint(size_t k) const
    {
        return filePoints_.empty() ? static_cast<uint32_t>(loadedFrom_ + k) : filePoints_[k];
    }
    int skippedImportLines_ = 0;
    size_t outOfRangeLines_ = 0;
    size_t firstOutOfRangeLine_ = 0;
    bool modified_ = false;
};

// The line of "CorLib.dat" for a point, CR LF included.
std::wstring FormatCorLibLine(const CorLibPoint& point);

StakeTarget CorLibPointToTarget(const CorLibPoint& point);
