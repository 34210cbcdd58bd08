// Field rules shared by every NMEA sentence the program builds (the caster
// upload and the NMEA output port).
#pragma once

// Whole degrees and minutes of |value|, the minutes rounded to the printed
// decimals first so that a rounded 60 carries into the degrees.
void NmeaDegreesMinutes(double value, int decimals, int& degrees, double& minutes);

// GGA fix quality of a solution type: 0 none, 1 autonomous, 2 differential,
// 4 carrier-phase fixed.
int NmeaGgaQuality(int solutionType);
