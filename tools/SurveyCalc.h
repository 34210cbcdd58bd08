// Plane surveying arithmetic of the calculator pages, on grid north/east
// coordinates in metres. Degenerate input gives a status, never a NaN.
#pragma once

struct GridPoint {
    double north = 0;
    double east = 0;
};

enum class CalcStatus {
    Ok,
    ParallelLines,   // the two lines never cross (or lie on each other)
    ZeroLengthLine,        // a line (the first of two) whose start equals its end
    ZeroLengthSecondLine,  // the second line's start equals its end
};

// Where the infinite line a1-a2 crosses the infinite line b1-b2.
CalcStatus IntersectLines(GridPoint a1, GridPoint a2, GridPoint b1, GridPoint b2, GridPoint& crossing);

// How far p lies off the line through a and b (never negative), and the turn
// in degrees from the direction a->b to the direction b->p, clockwise
// positive, in (-180, 180]. A point on the line's end has no direction of
// its own: it takes the azimuth 360 (so the angle is 180 less the azimuth
// from b to a) and the distance 0.
CalcStatus OffsetFromLine(GridPoint a, GridPoint b, GridPoint p, double& angleDegrees, double& distance);

// The point at `distance` along the azimuth (radians, clockwise from north).
GridPoint PolarPoint(GridPoint from, double azimuthRadians, double distance);
