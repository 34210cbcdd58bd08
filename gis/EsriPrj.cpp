/*
 * Turns a dataset's coordinate system into the one-line text of a .prj file and back. Writing
 * joins the nested parts in a fixed order; parsing walks the text once, forward only, with a
 * PrjScanner shared by the steps. The parser therefore depends on the order of the parts, and its
 * calls must follow the order in which the writer puts them out.
 */
#include "gis/EsriPrj.h"

#include "gis/FeatureClass.h"
#include "platform/base/Format.h"

namespace pelagor::gis {

std::wstring FormatPrjNumber(double value) {
    std::wstring s = FormatW(L"%.18f", value);
    // Zeros go only when there is a decimal point, and the point goes last, so whole numbers keep
    // their own zeros: 500000.000000000000000000 becomes 500000, and 0.500000000000000000 becomes
    // 0.5.
    if (s.find(L'.') != std::wstring::npos) {
        while (!s.empty() && s.back() == L'0') s.pop_back();
        if (!s.empty() && s.back() == L'.') s.pop_back();
    }
    return s;
}

namespace {

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

std::wstring GeogcsText(const GeographicCSDef& g) {
    return L"GEOGCS[" + Quote(g.name) + L",DATUM[" + Quote(g.datumName) + L",SPHEROID[" + Quote(g.spheroid.name) +
           L"," + FormatPrjNumber(g.spheroid.a) + L"," + FormatPrjNumber(g.spheroid.inverseFlattening) +
           L"]],PRIMEM[" + Quote(g.primeMeridian.name) + L"," + FormatPrjNumber(g.primeMeridian.value) +
           L"],UNIT[" + Quote(g.angularUnit.name) + L"," + FormatPrjNumber(g.angularUnit.value) + L"]]";
}

// Positional scanner: every step searches forward from the current position
// and leaves empty text (or 0) when its delimiter is missing.
class PrjScanner {
public:
    // Only a reference is kept, so the text must outlive the scanner.
    explicit PrjScanner(const std::wstring& text) : t_(text) {}

    std::wstring Quoted() {
        const size_t open = t_.find(L'"', pos_);
        if (open == std::wstring::npos) return End();
        const size_t close = t_.find(L'"', open + 1);
        if (close == std::wstring::npos) return End();
        pos_ = close + 1;
        return t_.substr(open + 1, close - open - 1);
    }

    // The number after the next `after` up to the following `upTo`.
    double Number(wchar_t after, wchar_t upTo) {
        const size_t start = t_.find(after, pos_);
        if (start == std::wstring::npos) {
            End();
            return 0.0;
        }
        size_t stop = t_.find(upTo, start + 1);
        if (stop == std::wstring::npos) stop = t_.size();
        // Stops on the delimiter, not past it, so that it can open the next number. In
        // "X",6378137,298.25] the second comma ends the axis and then starts the inverse
        // flattening.
        pos_ = stop;
        const std::wstring num = t_.substr(start + 1, stop - start - 1);
        return WcsToD(num.c_str(), nullptr);
    }

    // Stops at the start of the word, so a quote inside it opens the next Quoted. A miss leaves
    // the position alone, so another word can be tried from the same place.
    bool Seek(const std::wstring& word) {
        const size_t at = t_.find(word, pos_);
        if (at == std::wstring::npos) return false;
        pos_ = at;
        return true;
    }

private:
    // Moving to the end makes the later steps come up empty too, instead of picking up text that
    // belongs to another part.
    std::wstring End() {
        pos_ = t_.size();
        return {};
    }
    const std::wstring& t_;
    size_t pos_ = 0;
};

GeographicCSDef ParseGeographicBody(PrjScanner& s) {
    GeographicCSDef g;
    g.datumName = s.Quoted();
    g.spheroid.name = s.Quoted();
    g.spheroid.a = s.Number(L',', L',');
    g.spheroid.inverseFlattening = s.Number(L',', L']');
    // The text holds only the semi-major axis and the inverse flattening, so the semi-minor axis
    // is derived.
    g.spheroid.b = SemiMinorAxis(g.spheroid.a, g.spheroid.inverseFlattening);
    g.primeMeridian.name = s.Quoted();
    g.primeMeridian.value = s.Number(L',', L']');
    g.angularUnit.name = s.Quoted();
    g.angularUnit.value = s.Number(L',', L']');
    return g;
}

}  // namespace

const std::wstring& WriteEsriPrj(const CFeatureClass& dataset, std::wstring& out) {
    const GeographicCSDef& geo = dataset.GetGeographicCS();
    // A named geographic system takes precedence; the projected one is written only when that name
    // is empty.
    if (!geo.name.empty()) {
        out = GeogcsText(geo);
        return out;
    }
    const ProjectedCSDef& p = dataset.GetProjectedCS();
    out = L"PROJCS[" + Quote(p.name) + L"," + GeogcsText(p.geographic) + L",PROJECTION[" + Quote(p.projectionName) +
          L"],";
    for (const auto& par : p.parameters)
        out += L"PARAMETER[" + Quote(par.name) + L"," + FormatPrjNumber(par.value) + L"],";
    out += L"UNIT[" + Quote(p.linearUnit.name) + L"," + FormatPrjNumber(p.linearUnit.value) + L"]]";
    return out;
}

bool ParseEsriPrj(const std::wstring& text, CFeatureClass& dataset) {
    const std::wstring word = text.substr(0, 6);
    PrjScanner s(text);
    if (word == L"GEOGCS") {
        const std::wstring name = s.Quoted();
        GeographicCSDef g = ParseGeographicBody(s);
        g.name = name;
        dataset.SetGeographicCS(g);
        return true;
    }
    if (word != L"PROJCS") return false;
    ProjectedCSDef p;
    p.name = s.Quoted();
    const std::wstring geoName = s.Quoted();
    p.geographic = ParseGeographicBody(s);
    p.geographic.name = geoName;
    p.projectionName = s.Quoted();
    while (s.Seek(L"PARAMETER[\"")) {
        ProjParameter par;
        par.name = s.Quoted();
        par.value = s.Number(L',', L']');
        p.parameters.push_back(par);
    }
    // The angular unit was consumed with the geographic part, so the search from here finds the
    // linear one.
    if (s.Seek(L"UNIT[\"")) {
        p.linearUnit.name = s.Quoted();
        p.linearUnit.value = s.Number(L',', L']');
    }
    dataset.SetProjectedCS(p);
    return true;
}

}  // namespace pelagor::gis
