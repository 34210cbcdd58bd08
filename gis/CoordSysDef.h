#pragma once
// Coordinate-system definitions a dataset may carry (from or for its .prj).
#include <string>
#include <vector>

namespace pelagor::gis {

struct NamedValue {
    std::wstring name;
    double value = 0.0;
};

struct SpheroidDef {
    std::wstring name;
    double a = 0.0;
    double b = 0.0;
    double inverseFlattening = 0.0;
};

struct GeographicCSDef {
    std::wstring name;
    NamedValue angularUnit;
    NamedValue primeMeridian;
    std::wstring datumName;
    SpheroidDef spheroid;
};

using ProjParameter = NamedValue;

struct ProjectedCSDef {
    std::wstring name;
    GeographicCSDef geographic;
    std::wstring projectionName;
    std::vector<ProjParameter> parameters;
    NamedValue linearUnit;
};

// Semi-minor axis from a and 1/f; 1/f of 0 (or not finite) means a sphere.
double SemiMinorAxis(double a, double inverseFlattening);

}  // namespace pelagor::gis
