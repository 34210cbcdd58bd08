/*
 * Holds one constant table of texts that are right as they stand, each row with its reason in
 * words, and hands out a reference to it. The table is built on the first call and lives until the
 * program ends, so callers may keep the reference.
 */
#include "PrescribedLiterals.h"

const std::vector<PrescribedLiteral>& PrescribedLiterals()
{
    constexpr LANGID zh = LANG_ID_CHINESE, en = LANG_ID_ENGLISH;
    // Rows are filled by position: language, two numbers that place the text, the text, the
    // reason. A `nullptr` text names no single string; its reason speaks of a whole list, such as
    // the ellipsoids or the access points. Three rows have kStringTable as the first number, with
    // a string's number after it. The Chinese text in the English row is written as escapes, so it
    // doesn't depend on the source file's encoding.
    static const std::vector<PrescribedLiteral> table = {
        // Chinese screens.
        {zh, 100, 0, L"Pelagor Ver 1.0", "the program's name and version line, shown alike in both languages"},
        {zh, 116, 0, L"Pelagor Ver 1.0", "the About page's version line, shown alike in both languages"},
        {zh, 110, 0, L"ReceiveIns", "the receiver information page is a placeholder whose only label is this name"},
        {zh, 157, 0, L"Data File Manage",
         "the data-file manager page is a placeholder whose label is the same text in both resource sets"},
        {zh, 0, 0, L"xyh", "the plane coordinate kind is named by its letters on every screen, beside LLH and XYZ"},
        {zh, 167, 1323, L"Vesk", "the name a coordinate system carries until the surveyor names it"},
        {zh, 179, 1115, nullptr,
         "the fixed ellipsoid table names its ellipsoids by their international names; only the first two rows "
         "and the user-defined row are translated"},
        {zh, 193, 1068, L"AutoCAD DXF", "export formats are named by their file formats' own designations"},
        {zh, 193, 1068, L"TERQ dat", "export formats are named by their file formats' own designations"},
        {zh, 193, 1068, L"Shape shp", "export formats are named by their file formats' own designations"},
        {zh, 193, 1068, L"CSV(", "export formats are named by their file formats' own designations"},
        {zh, 208, 1007, L"PanAm", "SBAS satellites are named by their own names"},
        {zh, 208, 1007, L"Anik", "SBAS satellites are named by their own names"},
        {zh, 208, 1007, L"Artemis", "SBAS satellites are named by their own names"},
        {zh, 175, 1107, nullptr, "access-point names are the carriers' identifiers, sent to the modem as they read"},
        {zh, kStringTable, 105, L"Arial", "a font's face name, never shown"},
        {zh, kStringTable, 340, L"Arial", "a font's face name, never shown"},
        // English screens.
        {en, 173, 1109, L"\u4E0D\u53D1\u9001",
         "the interval list's first entry (do not send) is the same Chinese text in both languages"},
    };
    return table;
}
