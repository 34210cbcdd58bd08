// One open data file in memory: the paths of its ".sog" record file and of the
// backup copy, its features, the feature being collected, its coordinate
// system, its attribute templates and the epoch buffer of the vertex being
// measured.
#pragma once
#include <string>
#include <vector>

#include "datastore/Feature.h"
#include "datastore/FileLines.h"
#include "datastore/FeatureList.h"
#include "datastore/PropertyTemplate.h"
#include "geodesy/CoordSysParams.h"
#include "shell/settings/ParameterSet.h"

class DC;

class CDataFileStore {
public:
    explicit CDataFileStore(const RecordPar* recordSettings = nullptr) : epochBuffer(recordSettings) {}
    CDataFileStore(const CDataFileStore&) = delete;
    CDataFileStore& operator=(const CDataFileStore&) = delete;

    void SetFilePath(const std::wstring& path) { filePath_ = path; }
    void SetBackupPath(const std::wstring& path) { backupPath_ = path; }
    const std::wstring& FilePath() const { return filePath_; }
    const std::wstring& BackupPath() const { return backupPath_; }

    int GetFeatureCount() const { return static_cast<int>(features_.size()); }
    CFeature* GetFeature(int index) const;
    CFeature* CurrentFeature() const { return current_; }
    // The record dialog makes a feature found by id the current one.
    void SetCurrentFeature(CFeature* feature) { current_ = feature; }
    // The ended feature's vertices give back the room their growth left spare.
    void EndCurrentFeature()
    {
        if (current_) current_->vertices.shrink_to_fit();
        current_ = nullptr;
    }

    void RemoveAllFeatures();
    // The new feature becomes current; its id is the highest id held plus one,
    // so ids never repeat after a deletion or in a file with gaps.
    bool CreateFeature(const FeatureAttributes& attributes, CGraph* display);
    CFeature* FindFeatureById(int32_t id) const;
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
    bool AppendCurrentFeature(bool append);
    bool Save();
    // Lines of the record file that gave no vertex; kept and written back so
    // that a rewrite never loses what the surveyor stored.
    std::vector<std::wstring> UnparsedLines() const;
    std::vector<std::string> UnparsedLineBytes() const;
    // Whether the file last read holds text but not one line of it gave a record:
    // it opens empty with its lines kept, which the surveyor must be told, unlike
    // a fresh file of nothing or of blank lines.
    bool NothingReadable() const { return nothingReadable_; }
    // Why the last write failed, for the caller's "Warning" box.
    const std::wstring& LastWriteError() const { return lastWriteError_; }
    // Set when the last store or rewrite succeeded but something about it
    // needs saying (a failed sync, a backup copy that could not be written).
    const std::wstring& LastWriteWarning() const { return lastWriteWarning_; }

    CoordSysParams coordSys;
    PropertyTemplateList templates;
    EpochBuffer epochBuffer;

private:
    bool AppendTo(const std::wstring& path, const std::wstring& text);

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
};
