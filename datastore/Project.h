// The open project: a folder grouping one job's data files, its coordinate
// system, control points, backgrounds, attribute templates, map settings and
// operation log. The project decides where things live and writes the project
// file and the log; the other files belong to their owners, reached through
// ProjectHost (the main frame).
#pragma once
#include <cstdint>
#include <string>

#include "datastore/ProjectLock.h"
#include "datastore/PropertyTemplate.h"
#include "geodesy/ControlLib.h"
#include "geodesy/CoordSysFile.h"

class CParamFile;

struct ProjectInfo {
    std::wstring strFullPathName;
    int32_t nYear = 2009, nMonth = 1, nDay = 1, nHour = 0, nMinute = 0;
    double dSecond = 0.0;
    std::wstring strOperate;
    std::wstring strRemark;
    std::wstring strDataFileName;
};

// What the project asks of the program around it when it is created or opened.
class ProjectHost {
public:
    virtual ~ProjectHost() = default;
    // Creates or opens the named data file of the project's Data folder.
    virtual bool NewDataFile(const std::wstring& name) = 0;
    virtual bool OpenDataFile(const std::wstring& name) = 0;
    // Why the data file last opened could not be read ("" when it could).
    virtual std::wstring DataFileReadError() { return {}; }
    // Installs a coordinate system in the coordinate engine.
    virtual void InstallCoordSys(const CoordSysParams& params) = 0;
    // Remembers and saves the last project's full path.
    virtual void SaveLastProject(const std::wstring& path) = 0;
    // The main frame's option list and the path of its text file.
    virtual PropertyTemplate& OptionList() = 0;
    virtual void SetOptionListPath(const std::wstring& path) = 0;
    // Points the map-view settings at their file; load reads them too.
    virtual void SetGraphParPath(const std::wstring& path, bool load) = 0;
    // Tells the map view that the project changed.
    virtual void RefreshMapForProject() = 0;
    // Reads the parameter set from the project's Config folder.
    virtual void LoadParameters() = 0;
    // Reads the raster image list and the background set.
    virtual void LoadBackgroundLists(const std::wstring& imageListFile, const std::wstring& backgroundSetFile) = 0;
};

class CProject {
public:
    explicit CProject(ProjectHost* host = nullptr);
    void SetHost(ProjectHost* host) { host_ = host; }

    // Lays out a new project and opens it. Creating and opening either switch
    // to the project and its data file or fail as a whole, leaving the open
    // project (if any) in place: a folder, the coordinate-system file, the
    // project file or the data file that cannot be made or read, or a project
    // that another program has open. A project file found damaged in a project
    // folder (one with its Data folder) is mended first (MendProjectFile),
    // whichever project it is.
    bool Create(ProjectInfo info);
    bool Open(const std::wstring& path);
    bool OpenDefault(const std::wstring& path);
    // Whether the project file reads whole: every line ended, its full path and
    // its data file named.
    static bool IsWholeProjectFile(const std::wstring& path);
    // Whether the file is there but not whole: a damaged project file, which
    // Open mends before it opens the project.
    static bool IsDamagedProjectFile(const std::wstring& file);
    bool SaveInfo(const std::wstring& path);
    // Rewrites the open project's file (strFullPathName) after a change: a refusal
    // keeps the rows beside it and says so, and where, in a "Warning" box.
    bool StoreInfo();
    bool LoadInfo(const std::wstring& path);
    // Appends a dated line to the operation log; a failure is said in a "Warning" box.
    bool WriteLog(const std::wstring& text);
    static bool SplitProjectPath(const std::wstring& path, std::wstring& folder, std::wstring& name);
    void Reset();
    // True after an Open that found the project's coordinate-system file missing or
    // not whole: the system in force was kept (and said so), and the file must not be
    // written over until the user confirms a system.
    bool CoordSysKept() const { return coordSysKept_; }

    CControlLib controlLib;
    ProjectInfo info;
    CCoordSysFile coordSysFile;
    PropertyTemplateList templates;
    std::wstring strLogFile, strName, strFolder, strDataFolder, strBackupFolder, strConfigFolder;
    std::wstring strImageListFile, strBackgroundSetFile, strTemplateFile;

private:
    void WriteInfo(CParamFile& file) const;
    // What a failed switch puts back.
    struct Snapshot {
        ProjectInfo info;
        CCoordSysFile coordSysFile;
        std::wstring strLogFile, strName, strFolder, strDataFolder, strBackupFolder, strConfigFolder;
    };
    Snapshot Save() const;
    void Restore(const Snapshot& previous);
    void SetFolders(const std::wstring& folder, const std::wstring& name);
    bool MakeFolder(const std::wstring& folder);
    // Locks the project folder for this program; false (with the message shown)
    // when another program has it open.
    bool LockProject(const std::wstring& folder, ProjectLock& taken);
    void RemoveLeftTemporaries() const;
    // The damaged project file is kept beside it ("<file>.damaged"), a new one
    // written from what could be read (naming the project's data file) and the
    // mend said in a Warning box that names both. False, with the file as it
    // was, when it could not be set aside or the new one not written.
    static bool MendProjectFile(const std::wstring& path, const std::wstring& folder, const std::wstring& name);
    // The system a project takes when its own file cannot be read whole: the open
    // project's, or at start-up the program-wide current one (the defaults without it).
    CoordSysParams SystemInForce(const Snapshot& previous) const;
    static void WarnCoordSysNotRead(const std::wstring& path);
    // At the start: the project's data file, no longer there, made anew (empty)
    // and opened, and said in a Warning box that names it. False when the
    // program is already running, the file is there or it could not be made.
    bool MadeGoneDataFileAnew(bool starting);

    ProjectHost* host_;
    ProjectLock lock_;
    bool coordSysKept_ = false;
    // The creation time as the project file wrote it, and what it read as: a
    // save writes the text back as it was while the time is unchanged.
    std::wstring createdText_;
    ProjectInfo createdRead_;
};

// "Dec 20 2010": the program's build date, as the coordinate-system files carry it.
std::wstring BuildDateText();
