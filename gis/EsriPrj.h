#pragma once
// The one-line ESRI well-known text of a .prj file: written from a dataset's
// coordinate-system definition and parsed back positionally, so older texts
// written by the device keep reading.
#include <string>

namespace pelagor::gis {

class CFeatureClass;

// Geographic form when the geographic definition has a name, else projected.
const std::wstring& WriteEsriPrj(const CFeatureClass& dataset, std::wstring& out);

// Fills the dataset's definition; false (and no definition) when the text
// starts with neither GEOGCS nor PROJCS.
bool ParseEsriPrj(const std::wstring& text, CFeatureClass& dataset);

// "%.18f" without trailing zeros or a trailing point.
std::wstring FormatPrjNumber(double value);

}  // namespace pelagor::gis
