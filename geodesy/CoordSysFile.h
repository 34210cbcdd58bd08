#pragma once

#include <string>
#include <string_view>

#include "geodesy/CoordSysParams.h"

class CParamFile;

// A coordinate system and its [key]value file. The same format serves the
// program-wide current file, each project's ".par" copy and the files the
// editor saves and loads.
class CCoordSysFile {
public:
    CCoordSysFile();
    virtual ~CCoordSysFile() = default;

    void SetDefaults();
    // create = 1 replaces the file safely; create = 0 appends to a file that
    // must already exist (the operation log's parameter listing). Returns 1
    // when every line reached the disk; LastError() then says why not.
    int Write(const std::wstring& path, int create);
    // Returns 1 when the file holds a whole coordinate system: every key the
    // writer emits, each wholly a number where numbers belong and within what a
    // real system can have (the entries' ranges), an ellipsoid and scales the
    // engine can use. Otherwise (missing, empty, cut short, garbage,
    // UTF-16 ...) returns 0, leaves the record as it was and says why in LastError().
    int Read(const std::wstring& path);
    // The same from a file's bytes already in memory.
    bool ReadBytes(std::string_view bytes);
    int WriteCurrent() { return Write(m_currentPath, 1); }
    // After a Write refused: the same rows in a copy beside `path` (KeepSettingsBeside);
    // the copy's path, "" when it could not be written either.
    std::wstring KeepBeside(const std::wstring& path) const;
    int ReadCurrent() { return Read(m_currentPath); }
    CoordSysParams Copy() const { return m_params; }

    CoordSysParams& Params() { return m_params; }
    const CoordSysParams& Params() const { return m_params; }
    const std::wstring& CurrentPath() const { return m_currentPath; }
    const std::wstring& LastError() const { return m_lastError; }

private:
    void WriteRows(CParamFile& file) const;
    std::wstring m_currentPath;
    CoordSysParams m_params;
    std::wstring m_lastError;
};
