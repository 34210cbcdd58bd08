#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
    void RemoveAll()
    {
        m_pairs.clear();
        m_filedResiduals.clear();
    }

    // mode 0 appends (creating a missing file), mode 1 replaces the file safely:
    // the project's library only while it still holds what was read or written
    // here. A refused replacement keeps the library beside the file (SaveCopyBeside)
    // and says so; the file stays as another program left it. Within an Action,
    // the first refusal is the only one: the action's later rewrites go to the
    // same copy and say nothing more.
    int WriteFile(const std::wstring& path, int mode);
    // The library as this program holds it, into a new file beside `path`:
    // "<name>-edited.cot", numbered when taken. Its path, or "" when it could not be written.
    std::wstring SaveCopyBeside(const std::wstring& path) const;
    static int ParseLine(std::wstring_view line, ControlPointPair& pair);
    // A library is a few hundred lines; a file near this size is not one and is not read.
    static constexpr uint64_t kMaxLibraryBytes = 64u << 20;
    // Appends the pairs read from a library or text file to those held.
    int Load(std::wstring path);
    int LoadProjectFile() { return Load(m_path); }
    // The same for a file the user chose: a pair held already (the same names and
    // coordinates) is not added again, so the library's own file read twice, or a
    // file sharing some of its pairs, doubles none. A pair of a held name but with
    // other coordinates is added.
    int Import(std::wstring path);
    // The same from a file's bytes already in memory.
    void LoadBytes(std::string_view bytes);
    int SaveAndLog();

    // One user action on the library (a button pressed on a page), however many
    // times it writes the library: while one is open, a rewrite of the library's
    // file that was refused is said once, and the action's later rewrites do not
    // try the file again but bring what this program holds into the copy kept
    // beside it. Actions nest; the outermost one ends this.
    class Action {
    public:
        explicit Action(CControlLib& lib);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        CControlLib& m_lib;
    };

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
    // The residuals a solution the user cancelled wrote into the pairs stay on
    // the screen, not in the file: the file keeps those it held before, pair by
    // pair in order (empty: each pair's own). An installed solution ends this.
    std::vector<std::pair<double, double>> m_filedResiduals;
    std::vector<std::pair<double, double>> Residuals() const;
    void SolutionCancelled(std::vector<std::pair<double, double>> before);

    int Read(std::wstring path, bool skipHeld);
    void TakeBytes(std::string_view bytes, bool skipHeld);
    // The open actions; once a rewrite of the library's file was refused in them
    // (the file: the project may change while a box is up), the copy it went to
    // (empty: none could be written) takes the later ones.
    int m_actions = 0;
    std::wstring m_refusedFile;
    std::wstring m_keptIn;
    // The project's library is there but could not be read (too large, unreadable):
    // it is not written over while it is there.
    bool m_unread = false;

    void SetUpEngine(const CoordSysParams& cs);
    bool MeasuredGrid(const ControlPointPair& p, double& north, double& east, double& h);
    bool AskInstall() const;
    int Install(CoordSysParams cs);

    ControlLibOwner* m_owner = nullptr;
    CGeodesy m_engine;
};
