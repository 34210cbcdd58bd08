// Damaged forms beside those every kind is tried in: a NUL inside a data file's
// section word (the row is kept as it is and a rewrite gives it back byte for byte,
// never as a point), and a project's coordinate-system file of numbers no system
// has (1e308; NaN, infinities, a negative zero and a denormal), refused with a box.
#include <string>
#include <vector>

#include "geodesy/CoordSysFile.h"
#include "platform/base/Text.h"
#include "shell/app/MainFrame.h"
#include "tests/damaged/DamagedFiles.h"
#include "tests/damaged/DataFileVerdict.h"
#include "tests/damaged/ProgramInChild.h"

namespace {

const std::wstring kDataFile = kProjectFolder + L"\\Data\\PLProject.sog";
const std::wstring kPar = kProjectFolder + L"\\PLProject.par";

// The program's default project, with a program-wide system other than the project's.
void LayOut()
{
    StartProgram();
    StopProgram();
    CCoordSysFile kept;
    kept.Params().CorSysName = L"Kept";
    kept.Params().szdCenter = 111;
    kept.WriteCurrent();
    CCoordSysFile project;
    project.Params().CorSysName = L"Project";
    project.Params().szdCenter = 117;
    project.Write(kPar, 1);
}

// Line 3 of two corners, the second one's section word damaged by a NUL.
const std::string kLineRow =
    "3,[LINE],0,L1,30.5002000000,114.2502000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
    "07:10:09.00,1686,200120,\r\n";
const std::string kDamagedRow = std::string(
    "3,[LI\0NE],1,L1,30.5003000000,114.2503000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
    "07:11:09.00,1686,200180,",
    120);

std::string NulInTagCheck()
{
    CDataFileStore& store = Program().m_dataFile;
    std::string verdict;
    if (store.GetFeatureCount() != 3) verdict += std::to_string(store.GetFeatureCount()) + " records open, not 3\n";
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        if (f->attributes.id == 3 && (f->attributes.form != kFormLine || f->vertices.size() != 1))
            verdict += "line 3 is not a line of one corner\n";
    }
    // Every edit rewrites the file: the damaged row goes back as it was.
    if (!store.Save()) verdict += "the data file was not rewritten\n";
    const std::string saved = DeviceBytes(kDataFile);
    if (saved.find(kDamagedRow + "\r\n") == std::string::npos) verdict += "the damaged row was not kept byte for byte\n";
    if (saved.find("3,[POINT]") != std::string::npos) verdict += "a corner of line 3 became a point\n";
    return verdict;
}

std::string ParRefused()
{
    return ExpectSaidAbout(L"PLProject.par", TailOf(8400)) +
           (Program().m_coordSys.CorSysName == L"Kept" ? "" : "the system in force was not kept\n") +
           (Program().m_coordSys.szdCenter == 111 ? "" : "the kept system's central meridian changed\n");
}

// The project's system with each number of its file replaced in turn by `values`.
std::string ParWith(const std::vector<std::string>& values)
{
    std::string par = DeviceBytes(kPar);
    size_t next = 0;
    for (size_t at = par.find(".0000000000\r\n"); at != std::string::npos; at = par.find(".0000000000\r\n", at + 1)) {
        const size_t start = par.rfind(']', at) + 1;
        const std::string& value = values[next++ % values.size()];
        par.replace(start, at + 11 - start, value);
        at = start;
    }
    return par;
}

std::vector<DamagedRow> Rows()
{
    std::vector<DamagedRow> rows;
    const std::vector<std::wstring> startWrites = {kProjectFolder + L"\\PLProject.log", L"\\Application Data\\PelagorSystem",
                                                   L"\\Windows\\Registry.dat", L"\\Windows\\Locale.dat"};
    DamagedRow nul;
    nul.kind = "data_file";
    nul.form = "nul_in_section_word";
    nul.file = kDataFile;
    nul.bytes = [] { return SoundDataFile() + kLineRow + kDamagedRow + "\r\n"; };
    nul.prepare = LayOut;
    nul.read = [] {
        StartProgram();
        return NulInTagCheck();
    };
    nul.finish = StopProgram;
    nul.mayChange = startWrites;
    nul.mayChange.push_back(kDataFile);
    rows.push_back(nul);

    const struct {
        const char* form;
        std::vector<std::string> values;
    } pars[] = {
        {"values_of_1e308", {"1e308"}},
        {"nan_inf_negative_zero_denormal", {"nan", "inf", "-0", "4.9e-324", "-inf"}},
    };
    for (const auto& p : pars) {
        DamagedRow par;
        par.kind = "project_coordinate_system";
        par.form = p.form;
        par.file = kPar;
        par.prepare = LayOut;
        par.bytes = [values = p.values] { return ParWith(values); };
        par.read = [] {
            StartProgram();
            return ParRefused();
        };
        par.finish = StopProgram;
        par.mayChange = startWrites;
        rows.push_back(par);
    }
    return rows;
}

}  // namespace

INSTANTIATE_DAMAGED_ROWS(RoundTrip, Rows());
