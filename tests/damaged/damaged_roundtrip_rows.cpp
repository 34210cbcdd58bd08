// Damaged forms beside those every kind is tried in: a NUL inside a data file's
// section word (the row is kept as it is and a rewrite gives it back byte for byte,
// never as a point), a data file of one line of 300 MB between records (the records
// read, the line back byte for byte after a rewrite, the memory a few blocks), and a project's coordinate-system file of numbers no system
// has (1e308; NaN, infinities, a negative zero and a denormal), refused with a box.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"

#include "geodesy/CoordSysFile.h"
#include "platform/base/DeviceFs.h"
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

// One line of 300 MB between two records: made and checked a megabyte at a time.
constexpr size_t kLongLineChunk = 1 << 20;
constexpr size_t kLongLineChunks = 300;
// Reading holds a block (1 MB) and the longest line it holds (64 KB), the rewrite
// one block of the line it copies: a few megabytes, whatever the line's length.
constexpr uint64_t kLongLinePeak = 16ull << 20;

// Chunk k of the line: every byte but LF, CRs and NULs among them.
std::string LongLineChunk(size_t k)
{
    std::string chunk(kLongLineChunk, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) {
        const auto c = static_cast<char>((i * 7 + k * 13) % 256);
        chunk[i] = c == '\n' ? '\r' : c;
    }
    return chunk;
}

std::string RecordOf(int id)
{
    return std::to_string(id) +
           ",[POINT],0,P1,30.5000000000,114.2500000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
           "07:08:09.00,1686,200000,\r\n";
}

void WriteLongLineFile(const std::string& host)
{
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << RecordOf(1);
    for (size_t k = 0; k < kLongLineChunks; ++k) out << LongLineChunk(k);
    out << "\r\n" << RecordOf(2);
}

std::string LongLineCheck()
{
    CDataFileStore store;
    if (!store.Load(kDataFile, nullptr)) return "the data file was not read\n";
    std::string verdict;
    if (store.GetFeatureCount() != 2) verdict += std::to_string(store.GetFeatureCount()) + " records read, not 2\n";
    if (store.NothingReadable()) verdict += "the file is said to hold nothing readable\n";
    if (!store.Save()) return verdict + "the data file was not rewritten: " + WideToUtf8(store.LastWriteError()) + "\n";
    // Every line where it stood: the first record, the line as it was, the second record.
    std::ifstream in(*ResolveHostPath(kDataFile), std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (line + "\n" != RecordOf(1)) verdict += "the first record is not first as it was\n";
    std::string chunk(kLongLineChunk, '\0');
    for (size_t k = 0; k < kLongLineChunks; ++k) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!in || chunk != LongLineChunk(k))
            return verdict + "the line differs in its megabyte " + std::to_string(k) + "\n";
    }
    std::string rest((std::istreambuf_iterator<char>(in)), {});
    if (rest != "\r\n" + RecordOf(2)) verdict += "the second record does not follow the line as it did\n";
    return verdict;
}

// A point before and after the line, in an import file (Name,N,E,H,Code).
void WriteLongLineImport(const std::string& host)
{
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << "A,3000.5,500.25,10,X\r\n";
    for (size_t k = 0; k < kLongLineChunks; ++k) out << LongLineChunk(k);
    out << "\r\nB,3001,501,11,Y\r\n";
}

std::string LongLineImportCheck()
{
    CCorLib library(kProjectFolder + L"\\Data", kProjectFolder + L"\\Config\\");
    library.nImportFormat = 1;
    if (!library.ImportTextFile(L"\\Storage Card\\points.txt", 2)) return "the import file was not read\n";
    return library.m_AllPoints.size() == 2 ? "" : std::to_string(library.m_AllPoints.size()) + " points, not 2\n";
}

// The coordinate library with a point before and after the line.
const std::wstring kLibrary = kProjectFolder + L"\\Data\\CorLib.dat";
const std::string kLibraryPoints[] = {"P1,3000.5,500.25,10,X,0,2,\r\n", "P2,3001,501,11,Y,0,2,\r\n"};

void WriteLongLineLibrary(const std::string& host)
{
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << kLibraryPoints[0];
    for (size_t k = 0; k < kLongLineChunks; ++k) out << LongLineChunk(k);
    out << "\r\n" << kLibraryPoints[1];
}

std::string LongLineLibraryCheck()
{
    CCorLib library(kProjectFolder + L"\\Data", kProjectFolder + L"\\Config\\");
    if (!library.Load()) return "the library was not read\n";
    std::string verdict =
        library.m_AllPoints.size() == 2 ? "" : std::to_string(library.m_AllPoints.size()) + " points, not 2\n";
    library.MarkModified();
    if (!library.SaveAll()) return verdict + "the library was not rewritten\n";
    // Every line where it stood: a point, the line as it was, the other point.
    std::ifstream in(*ResolveHostPath(kLibrary), std::ios::binary);
    std::string first(kLibraryPoints[0].size(), '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    if (first != kLibraryPoints[0]) verdict += "the first point is not first as it was\n";
    std::string chunk(kLongLineChunk, '\0');
    for (size_t k = 0; k < kLongLineChunks; ++k) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!in || chunk != LongLineChunk(k))
            return verdict + "the line differs in its megabyte " + std::to_string(k) + "\n";
    }
    std::string rest((std::istreambuf_iterator<char>(in)), {});
    if (rest != "\r\n" + kLibraryPoints[1]) verdict += "the second point does not follow the line as it did\n";
    return verdict;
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

    // One line of 300 MB between two rows, read (and rewritten where the reader does) within a few blocks.
    const struct {
        const char* kind;
        const char* form;
        std::wstring file;
        void (*write)(const std::string&);
        std::string (*read)();
        bool rewritten;
    } longLines[] = {
        {"data_file", "one_line_of_300_mb_between_records", kDataFile, WriteLongLineFile, LongLineCheck, true},
        {"coordinate_import_file", "one_line_of_300_mb_between_points", L"\\Storage Card\\points.txt",
         WriteLongLineImport, LongLineImportCheck, false},
        {"coordinate_library", "one_line_of_300_mb_between_points", kLibrary, WriteLongLineLibrary,
         LongLineLibraryCheck, true},
    };
    for (const auto& l : longLines) {
        DamagedRow row;
        row.kind = l.kind;
        row.form = l.form;
        row.file = l.file;
        row.write = l.write;
        row.peakBytes = kLongLinePeak;
        row.read = l.read;
        if (l.rewritten) row.mayChange = {l.file};
        rows.push_back(row);
    }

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
