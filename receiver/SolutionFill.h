// Fills the live solution record from the decoder after a new position block.
#pragma once

#include "receiver/BinDecoder.h"
#include "receiver/SolutionRecord.h"

// Sets validity, DOP, counts, type and text, UTC date and time (also copied to
// the local fields, which the caller then shifts by its time zone), position,
// GPS time, differential age and residual; takes the 12 channels when a channel
// block was decoded since the last fill (and clears that flag).
void FillSolutionFromDecoder(SolutionRecord& record, CBinDecoder& decoder, const StringLookup& lookup = {});

// Sets obsWeek and obsSeconds from the last raw observation block, if any.
void FillObservationTime(SolutionRecord& record, const CBinDecoder& decoder);
