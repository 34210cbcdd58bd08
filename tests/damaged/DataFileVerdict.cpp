/*
 * Judges the opening of a damaged data file by two things: the messages said and the records left
 * in the store. The form decides how many records must survive, and each mismatch adds a line to
 * the verdict.
 */
#include "tests/damaged/DataFileVerdict.h"

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "shell/app/MainFrame.h"
#include "tests/damaged/ProgramInChild.h"

std::string SoundDataFile()
{
    // Both lines have the same length, so the middle byte opens the second one. Damaged then cuts
    // halfway through that line, leaving one record and one torn line.
    return "1,[POINT],0,P1,30.5000000000,114.2500000000,20.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
           "07:08:09.00,1686,200000,\r\n"
           "2,[POINT],0,P2,30.5001000000,114.2501000000,21.000,1.800,,9,Fixed,4,1.20,0.80,1.00,1,0.0100,2012-05-06 "
           "07:09:09.00,1686,200060,\r\n";
}

std::string DataFileOpenedVerdict(Damage how, const std::wstring& name)
{
    // Nothing readable, or (a torn or overlong line beside a record) one line kept unread.
    const std::wstring tail = TailOf(8550), oneKept = FormatW(TailOf(8551).c_str(), 1);
    size_t times = 0, keptTimes = 0;
    for (const std::wstring& text : Said()) {
        times += text.find(tail) != std::wstring::npos;
        keptTimes += text.find(oneKept) != std::wstring::npos;
    }
    const int records = how == Damage::Truncated || how == Damage::LongLines ? 1 : 0;
    const bool quiet = records == 1 || how == Damage::Empty;
    std::string verdict;
    if (quiet && times > 0) verdict += "a file with a record or nothing at all was said to hold nothing readable\n";
    // ExpectSaidAbout covers the message being absent or not naming the file; a repeated one is
    // caught by the count.
    if (!quiet) verdict += times > 1 ? "said " + std::to_string(times) + " times\n" : ExpectSaidAbout(name, tail);
    if (records == 1)
        verdict += keptTimes > 1 ? "the kept line said " + std::to_string(keptTimes) + " times\n" : ExpectSaidAbout(name, oneKept);
    else if (keptTimes > 0)
        verdict += "a file without a record was said to have a line kept\n";
    const CDataFileStore& store = Program().m_dataFile;
    // The size is checked first, since the subtraction would wrap for a path shorter than the
    // name.
    if (store.FilePath().size() < name.size() || store.FilePath().compare(store.FilePath().size() - name.size(), name.size(), name) != 0)
        verdict += "the open data file is " + WideToUtf8(store.FilePath()) + "\n";
    if (store.GetFeatureCount() != records) verdict += std::to_string(store.GetFeatureCount()) + " records open\n";
    return verdict;
}
