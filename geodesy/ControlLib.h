#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geodesy/ControlLibOwner.h"
#include "geodesy/ControlPointPair.h"
#include "geodesy/Geodesy.h"

// The control-point library of the open project: its point pairs, one
// correction point, an engine of its own and the result blocks of the last
// solution. Saved as a ".cot" text file, one comma-separated line per pair
// and a last "[CORRECT]" line.
class CControlLib {
public:
    explicit CControlLib(ControlLibOwner* owner = nullptr);
    virtual ~CControlLib() = default;

    void SetOwner(ControlLibOwner* owner) { m_owner = owner; }
    void Clear();
    size_t AddPoint(const ControlPointPair& pair);
    void RemovePoint(size_t index);
    void RemoveAll() { m_pairs.clear(); }

    // mode 0 appends (creating a missing file), mode 1 replaces the file safely.
    int WriteFile(const std::wstring& path, int mode);
    static int ParseLine(std::wstring_view line, ControlPointPair& pair);
    // A library is a few hundred lines; a file near this size is not one and is not read.
    static constexpr uint64_t kMaxLibraryBytes = 64u << 20;
    // Appends the pairs read from a library or text file to those held.
    int Load(std::wstring path);
    int LoadProjectFile() { return Load(m_path); }
    // The same from a file's bytes already in memory.
    void LoadBytes(std::string_view bytes);
    int SaveAndLog();

    // The file's lines for the pairs and the correction point.
    std::string FileBytes() const;
    static std::wstring PairLine(const ControlPointPair& pair);

    // Residuals of every pair and the report lines; applyCurrentVertical adds
    // the current system's vertical block (only the single-point correction
    // keeps that block in what it installs).
    std::vector<std::wstring> ComputeReport(bool applyCurrentVertical);
    void ShowReport(bool applyCurrentVertical);

    int CalcSevenPar();
    int CalcPlaneAndHeightPar();
    int CalcCorrectPar();
    int CalcSinglePointCorrect();

    int32_t m_changed = 1;
    std::wstring m_path;
    std::vector<ControlPointPair> m_pairs;
    ControlPointPair m_correctPoint;
    ControlLibResultBlocks m_result;

    const CGeodesy& Engine() const { return m_engine; }

private:
    void SetUpEngine(const CoordSysParams& cs);
    bool MeasuredGrid(const ControlPointPair& p, double& north, double& east, double& h);
    bool AskInstall() const;
    int Install(CoordSysParams cs);

    ControlLibOwner* m_owner = nullptr;
    CGeodesy m_engine;
};
