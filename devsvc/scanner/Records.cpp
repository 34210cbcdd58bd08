/*
 * Turns raw scanner driver data into text: symbology ids into names, scan bytes into wide strings,
 * and setting records into setting names. The functions share no changing state, only a constant
 * table. Scan data keeps embedded zeros, whereas a setting name ends at its first one.
 */
#include "devsvc/scanner/Records.h"

#include "devsvc/common/WireText.h"

#include <algorithm>

namespace ovtsdk::scanner {
namespace {

struct Named {
    uint32_t id;
    const wchar_t* name;
};
// Ids have gaps (13, 18 and 20 are absent), so an entry's position is not its id and the lookup
// must compare ids.
const Named kNames[] = {
    {0, L"Unknown"}, {1, L"Code 39"}, {2, L"Codabar"}, {3, L"Code 128"},
    {4, L"D25 / Code 2 of 5 (Straight)"}, {5, L"IATA 25"}, {6, L"ITF / Interleaved 2 of 5"}, {7, L"Code 93"},
    {8, L"UPC A"}, {9, L"UPC E"}, {10, L"EAN 8"}, {11, L"EAN 13"}, {12, L"Code 11"}, {14, L"MSI / Plessey"},
    {15, L"EAN 128"}, {16, L"UPC E1"}, {17, L"PDF-417"}, {19, L"Code 39 Full Ascii"}, {21, L"Trioptic"},
    {22, L"Bookland"}, {23, L"Coupon Code"}, {25, L"ISBT-128"}, {26, L"Micro PDF"}, {27, L"Data Matrix"},
    {28, L"QR Code"}, {30, L"PostNET (US)"}, {31, L"PlaNET (US)"}, {32, L"Code 32"}, {33, L"ISBT-128 Concat"},
    {34, L"Japan Post"}, {35, L"Australian Post"}, {36, L"Dutch Post"}, {37, L"Maxicode"}, {38, L"Postbar (CA)"},
    {39, L"Royal Mail Post (UK)"}, {40, L"Macro PDF-417"}, {48, L"RSS-14"}, {49, L"RSS Limited"},
    {50, L"RSS Expanded"}, {51, L"Parameter (FNC3)"}, {55, L"Scanlet Webcode"}, {56, L"Cue CAT Code"},
    {72, L"UPC A + 2 (addendum)"}, {73, L"UPC E + 2 (addendum)"}, {74, L"EAN-8 + 2 (addendum)"},
    {75, L"EAN-13 + 2 (addendum)"}, {80, L"UPC E1 + 2 (addendum)"}, {81, L"Composite CC-A + EAN-128"},
    {82, L"Composite CC-A + EAN-13"}, {83, L"Composite CC-A + EAN-8"}, {84, L"Composite CC-A + RSS Expanded"},
    {85, L"Composite CC-A + RSS Limited"}, {86, L"Composite CC-A + RSS-14"}, {87, L"Composite CC-A + UPC-A"},
    {88, L"Composite CC-A + UPC-E"}, {89, L"Composite CC-C + EAN-128"}, {90, L"TLC-39"},
    {97, L"Composite CC-B + EAN-128"}, {98, L"Composite CC-B + EAN-13"}, {99, L"Composite CC-B + EAN-8"},
    {100, L"Composite CC-B + RSS Expanded"}, {101, L"Composite CC-B + RSS Limited"},
    {102, L"Composite CC-B + RSS-14"}, {103, L"Composite CC-B + UPC-A"}, {104, L"Composite CC-B + UPC-E"},
    {136, L"UPC A + 5 (addendum)"}, {137, L"UPC E + 5 (addendum)"}, {138, L"EAN-8 + 5 (addendum)"},
    {139, L"EAN-13 + 5 (addendum)"}, {144, L"UPC E1 + 5 (addendum)"}, {154, L"Macro Micro PDF"},
    {160, L"Undetermined UPC/EAN catch-all"}, {161, L"Korean Post"}, {162, L"2-D Aztec scanner"},
    {163, L"Matrix 2 of 5"}, {164, L"Telepen"}, {165, L"Codablock A"}, {166, L"Codablock F"}, {167, L"PosiCode"},
    {168, L"Code 16K"}, {169, L"Code 49"}, {170, L"EAN-UCC Composite"}, {171, L"Canadian Post"},
    {172, L"China Post"},
};

}  // namespace

const wchar_t* SymbologyName(uint32_t id)
{
    // Id 28 gives "QR Code"; id 13 is not listed and gives "Unknown", the same text as the listed
    // id 0. The result points to a string literal, so callers must not free it.
    auto it = std::find_if(std::begin(kNames), std::end(kNames), [&](const Named& n) { return n.id == id; });
    return it == std::end(kNames) ? L"Unknown" : it->name;
}

std::wstring DecodeScanData(const void* data, size_t size)
{
    std::wstring text;
    if (!data)
        return text;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t units = size / 2;
    text.reserve(units);
    // Low byte first: 41 00 becomes 0x0041. Joining single bytes means the data needs no
    // particular alignment.
    auto unit = [&](size_t i) { return static_cast<uint32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    for (size_t i = 0; i < units; i++) {
        // The test below checks i + 1 < units before it reads the next unit, so a high surrogate
        // at the very end is not read past.
        const uint32_t c = unit(i);
        // A surrogate pair is one character of a wide string here; a lone
        // surrogate, like any other unit, is kept as it came.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            // Bytes 3D D8 00 DE are the units D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra i++ then skips the low half, which would otherwise be added
            // again.
            text.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00)));
            i++;
        } else {
            text.push_back(static_cast<wchar_t>(c));
        }
    }
    // One zero at most is removed: "A" followed by two zeros keeps the first of them.
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

std::wstring DecodeSettingName(const uint8_t* record, size_t size)
{
    // The limit is one less than the 260 characters of a full record, which leaves room for the
    // terminator.
    return DecodeWideText(record, size, kSettingNameMax);
}

}  // namespace ovtsdk::scanner
