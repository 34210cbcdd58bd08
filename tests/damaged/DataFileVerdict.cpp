#include "tests/damaged/DataFileVerdict.h"

#include "platform/base/Text.h"
#include "shell/app/MainFrame.h"
#include "tests/damaged/ProgramInChild.h"

std::string SoundDataFile()
{
    return "1,[POINT],0,P1,30.5000000000,114.2500000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
           "07:08:09.00,1686,200000,\r\n"
           "2,[POINT],0,P2,30.5001000000,114.2501000000,21.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
           "07:09:09.00,1686,200060,\r\n";
}

std::string DataFileOpenedVerdict(Damage how, const std::wstring& name)
{
    const std::wstring tail = TailOf(8550);
    size_t times = 0;
    for (const std::wstring& text : Said()) times += text.find(tail) != std::wstring::npos;
    const int records = how == Damage::Truncated || how == Damage::LongLines ? 1 : 0;
    const bool quiet = records == 1 || how == Damage::Empty;
    std::string verdict;
    if (quiet && times > 0) verdict += "a file that opens quietly was said to hold nothing readable\n";
    if (!quiet) verdict += times > 1 ? "said " + std::to_string(times) + " times\n" : ExpectSaidAbout(name, tail);
    const CDataFileStore& store = Program().m_dataFile;
    if (store.FilePath().size() < name.size() || store.FilePath().compare(store.FilePath().size() - name.size(), name.size(), name) != 0)
        verdict += "the open data file is " + WideToUtf8(store.FilePath()) + "\n";
    if (store.GetFeatureCount() != records) verdict += std::to_string(store.GetFeatureCount()) + " records open\n";
    return verdict;
}
