// One open data file in memory: the paths of its ".sog" record file and of the
// backup copy, its features, the feature being collected, its coordinate
// system, its attribute templates and the epoch buffer of the vertex being
// measured.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/Feature.h"
#include "datastore/FileLines.h"
#include "datastore/FeatureList.h"
#include "datastore/PropertyTemplate.h"
#include "platform/base/FileStamp.h"
#include "geodesy/CoordSysParams.h"
#include "shell/settings/ParameterSet.h"

class DC;

// A large file can be read on a worker thread (StartLoad) while the program goes
// on. Until the read ends the store keeps what it held; every call except
// drawing first waits for the read and takes its result in, so no caller ever
// sees a file half read, and drawing shows what the store held before.
class CDataFileStore {
public:
    explicit CDataFileStore(const RecordPar* recordSettings = nullptr);
    // A read still going on is waited for and its result dropped.
    ~CDataFileStore();
    CDataFileStore(const CDataFileStore&) = delete;
    CDataFileStore& operator=(const CDataFileStore&) = delete;

    // The store takes the file as it stands now (its stamp): what it appends and
    // rewrites goes there, and a rewrite copies what it does not hold.
    void SetFilePath(const std::wstring& path);
    void SetBackupPath(const std::wstring& path) { backupPath_ = path; }
    const std::wstring& FilePath() const { return filePath_; }
    const std::wstring& BackupPath() const { return backupPath_; }

    int GetFeatureCount() const
    {
        Settle();
        return static_cast<int>(features_.size());
    }
    CFeature* GetFeature(int index) const;
    CFeature* CurrentFeature() const
    {
        Settle();
        return current_;
    }
    // The record dialog makes a feature found by id the current one.
    void SetCurrentFeature(CFeature* feature)
    {
        Settle();
        current_ = feature;
    }
    // The ended feature's vertices give back the room their growth left spare.
    void EndCurrentFeature()
    {
        Settle();
        if (current_) current_->vertices.shrink_to_fit();
        current_ = nullptr;
    }

    void RemoveAllFeatures();
    // The new feature becomes current; its id is the highest id held plus one,
    // so ids never repeat after a deletion or in a file with gaps.
    bool CreateFeature(const FeatureAttributes& attributes, CGraph* display);
    CFeature* FindFeatureById(int32_t id) const;
    // Before a screen changes a feature's attributes or vertices: its lines are
    // written anew by the next Save, in the places of those it has in the file.
    void NoteChange(CFeature* feature);
    bool DeleteFeature(CFeature* feature);
    // Gives a feature of this store another id. Ids change only here, so the
    // store's index of them stays true; false for a feature not in the store.
    bool SetFeatureId(CFeature* feature, int32_t id);

    // Append one whole text to the record file or to the backup copy.
    bool AppendText(const std::wstring& text);
    bool AppendTextToBackup(const std::wstring& text);

    void FilterFeatures(const ElementFilterPar& filter);
    // Draws the features the filter lets through and, on top, the feature being collected
    // (pelagor_datastore_draw): the shapes, then the labels, none over another. Always true.
    bool DrawFeatures(DC& dc, const ElementFilterPar& filter);
    bool GetExtent(const ElementFilterPar& filter, double& minNorth, double& minEast, double& maxNorth,
                   double& maxEast) const;
    // Whether the display filter lets a feature be drawn.
    static bool IsFilterOn(const ElementFilterPar& filter);
    bool IsDrawn(const CFeature& feature, const ElementFilterPar& filter) const;

    // The record file: read, append the current feature's newest vertex, rewrite.
    bool Load(const std::wstring& path, CGraph* display);
    // The same file read again (after a refused rewrite): as Load, but for the
    // feature being collected, which stays current, so a line under way goes on.
    bool ReadAgain(CGraph* display);
    // Reads the record file on a worker thread; the store keeps what it holds
    // until the read's result is taken in, on the calling thread, by the next
    // call that needs the store (or FinishLoad). `installed` then runs there
    // with whether the read succeeded; a failed read leaves the store as it was.
    // `prepare` runs on the worker after a good read, on the store read before
    // it is taken in: what would otherwise hold the calling thread once the
    // records are in (their grid coordinates). The worker also makes room for
    // every feature's screen places, so the first picture allocates none.
    bool StartLoad(const std::wstring& path, CGraph* display, std::function<void(bool ok)> installed,
                   std::function<void(CDataFileStore& read)> prepare = nullptr);
    // Whether a read started by StartLoad has not been taken in yet.
    bool LoadPending() const { return pending_ != nullptr; }
    // How much of the file a pending read has read, 0 to 100 (100 when none is pending).
    int LoadPercent() const;
    // Runs `done` on the worker once the read has ended, or at once on the
    // calling thread when it already has; nothing when no read is pending. A
    // window posting itself a message is what it is for. Every `done` given runs.
    void NotifyWhenRead(std::function<void()> done);
    // Waits for a pending read and takes its result in; true when none was
    // pending or it succeeded.
    bool FinishLoad();
    // Stops a pending read within a block and drops it: nothing of it is taken
    // in and `installed` is not run. For leaving the program.
    void CancelLoad();
    // Set on the store a worker reads into once its read is to stop: what
    // readies the records (their grid) gives up too.
    bool StopRequested() const { return stopRead_ && stopRead_->load(std::memory_order_relaxed); }
    // Why the last read failed (the system's words), "" after a good one.
    const std::wstring& LastReadError() const { return lastReadError_; }
    // The data file named could not be read: the store keeps the path to name
    // it, and writes nothing to it (neither a record nor a rewrite), since what
    // it holds is not that file's content.
    void RefuseWrites(const std::wstring& path, const std::wstring& reason);
    bool WritesRefused() const { return !readFailure_.empty(); }
    // Test hooks: run on the worker of every StartLoad before it reads, and
    // after each block it read (with the store it reads into).
    static inline std::function<void()> s_beforeBackgroundRead;
    static inline std::function<void(const CDataFileStore& read)> s_onBackgroundBlock;
    // Stores the current feature's newest vertex: its line goes to the record
    // file after every line still held. A line the file does not take is held
    // in order (and the feature noted for the next rewrite) until the card
    // takes it: at the next store, at WriteHeldVertices or by a rewrite.
    bool AppendCurrentFeature(bool append);
    // Appends the held lines, in order, each to the file it belongs to; stops
    // at the first the card refuses (LastWriteError says why). True when none
    // is held any more.
    bool WriteHeldVertices();
    // How many stored vertices the file lacks (all features, all files).
    size_t HeldVertexCount() const { return held_.size(); }
    // The vertices of a feature that its record file holds: what the screens count.
    int32_t VerticesInFile(const CFeature& feature) const;
    // The held lines, into a new file beside the data file ("<name>-held.sog",
    // numbered when taken); then none is held. Its path, or "" when it could
    // not be written either (LastWriteError says why).
    std::wstring KeepHeldBeside();
    // Rewrites the data file: every line keeps its place and its bytes, but for
    // the lines of features changed or deleted here, written anew in their places
    // (or left out); vertices not in the file go at its end. Refused, the file
    // left as it is, when it is no longer what this store read or wrote
    // (LastSaveFoundFileChanged).
    bool Save();
    bool LastSaveFoundFileChanged() const { return lastSaveChanged_; }
    // What this store holds (its records, and the kept lines it holds), into a
    // new file beside the data file: "<name>-edited.sog", numbered when taken.
    // Its path, or "" when it could not be written (LastWriteError says why).
    std::wstring SaveCopyBeside();
    // Lines of the record file that gave no vertex; kept and written back so
    // that a rewrite never loses what the surveyor stored.
    std::vector<std::wstring> UnparsedLines() const;
    std::vector<std::string> UnparsedLineBytes() const;
    // Whether the file last read holds text but not one line of it gave a record:
    // it opens empty with its lines kept, which the surveyor must be told, unlike
    // a fresh file of nothing or of blank lines.
    bool NothingReadable() const
    {
        Settle();
        return nothingReadable_;
    }
    // How many lines of the file last read gave no record (kept as they are).
    size_t UnparsedLineCount() const
    {
        Settle();
        return unparsed_.Count();
    }
    // Why the last write failed, for the caller's "Warning" box.
    const std::wstring& LastWriteError() const { return lastWriteError_; }
    // Set when the last store or rewrite succeeded but something about it
    // needs saying (a failed sync, a backup copy that could not be written).
    const std::wstring& LastWriteWarning() const { return lastWriteWarning_; }

    CoordSysParams coordSys;
    PropertyTemplateList templates;
    EpochBuffer epochBuffer;

private:
    struct PendingRead;
    // What every call but drawing does first: a finished or running read is taken in.
    void Settle() const
    {
        if (pending_) const_cast<CDataFileStore*>(this)->FinishLoad();
    }
    void Install(CDataFileStore& read, CGraph* display);
    bool AppendTo(const std::wstring& path, const std::string& bytes, FileStamp* stamp);
    std::string Encoded(const std::wstring& text) const;
    FileResult Rewrite();

    std::wstring filePath_;
    std::wstring backupPath_;
    // Found by id without searching the whole list, so that reading a file of
    // many points and storing into a large file stay quick.
    FeatureList features_;
    CFeature* current_ = nullptr;
    // A line too long for any record is kept by its place in the file.
    KeptLines unparsed_;
    bool nothingReadable_ = false;
    std::wstring lastWriteError_;
    std::wstring lastWriteWarning_;
    std::unique_ptr<PendingRead> pending_;
    // Where a read on a worker says how far it is (the pending read's).
    std::atomic<int>* readPercent_ = nullptr;
    // The file as read and appended to here, so that a rewrite never goes over
    // what another program wrote since.
    FileStamp stamp_;
    TextForm form_;  // the file's encoding and line end, which what is written to it takes
    bool lastSaveChanged_ = false;
    std::wstring readFailure_;
    std::wstring lastReadError_;
    const std::atomic<bool>* stopRead_ = nullptr;
    // Features deleted since the file was read: their lines go at the next rewrite.
    std::vector<std::shared_ptr<const FeatureAttributes>> deleted_;
    // Vertex lines stored while the card took nothing, in the order stored.
    struct HeldLine {
        std::wstring path;  // the record file it belongs to
        int32_t id = 0;     // its feature's
        bool added = false; // a vertex the features hold beyond the file's (not a re-measured one)
        std::string bytes;  // as the file takes it
        std::wstring text;  // as written, for a read of the file again
        // Not among the features: the file read again holds its feature as
        // another program left it, so the line will stand there as it is.
        bool apart = false;
    };
    std::vector<HeldLine> held_;
    bool AppendHeld(const HeldLine& line);
    // After a rewrite that held the features' vertices: the lines it wrote go,
    // those apart are appended.
    void DropHeldOf(const std::wstring& path);
    // The file read again while lines of it are held: they go into the features
    // read, as the reader takes lines at the file's end.
    void TakeHeldIntoRead(CGraph* display);
    // What the lines in the file of a feature changed since carry (NoteChange),
    // kept here rather than in every feature: few features ever change.
    std::unordered_map<const CFeature*, std::shared_ptr<const FeatureAttributes>> onFile_;
    const FeatureAttributes& OnFile(const CFeature& feature) const;
};
