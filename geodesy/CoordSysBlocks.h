#pragma once

#include "geodesy/CoordSysParams.h"
#include "geodesy/Geodesy.h"

// The correction blocks of a coordinate system in the engine's form and back.
CGeodesy::SevenPar SevenParOf(const CoordSysParams& cs);
CGeodesy::PlanePar PlaneParOf(const CoordSysParams& cs);
CGeodesy::FitPar FitParOf(const CoordSysParams& cs);
CGeodesy::CorrectPar CorrectParOf(const CoordSysParams& cs);
void PutSevenPar(CoordSysParams& cs, const CGeodesy::SevenPar& s);
void PutPlanePar(CoordSysParams& cs, const CGeodesy::PlanePar& p);
void PutFitPar(CoordSysParams& cs, const CGeodesy::FitPar& f);
void PutCorrectPar(CoordSysParams& cs, const CGeodesy::CorrectPar& c);
// All five correction blocks off; their values stay.
void SwitchOffBlocks(CoordSysParams& cs);
