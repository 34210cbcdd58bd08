// String ids of the record dialogs.
#pragma once

#include "platform/base/WinTypes.h"

namespace record_text {
inline constexpr UINT kType = 158;
inline constexpr UINT kFeatureName = 159;
inline constexpr UINT kPoint = 160;
inline constexpr UINT kLine = 161;
inline constexpr UINT kSurface = 162;
inline constexpr UINT kCorLibFailed = 397;
inline constexpr UINT kAddTo = 545;
inline constexpr UINT kSmooth = 546;
inline constexpr UINT kSoon = 547;
inline constexpr UINT kCollecting = 548;
inline constexpr UINT kSoonRecollect = 549;
inline constexpr UINT kSmoothRecollect = 550;
inline constexpr UINT kCollectFinish = 551;
inline constexpr UINT kPause = 552;
inline constexpr UINT kOptionsSaved = 553;
inline constexpr UINT kClearOptions = 554;
inline constexpr UINT kAbsoluteness = 555;
inline constexpr UINT kSelectNoElement = 556;
inline constexpr UINT kStopAutoRecording = 585;
inline constexpr UINT kTitle = 588;
inline constexpr UINT kContent = 589;
inline constexpr UINT kProperty = 590;
inline constexpr UINT kClearAll = 591;
inline constexpr UINT kTemplatesSaved = 592;
inline constexpr UINT kEditButton = 593;
inline constexpr UINT kAddButton = 594;
// The program's own refusals and failures.
inline constexpr UINT kFieldBreak = 7600;       // comma or line break in a text
inline constexpr UINT kCreateFailed = 7601;     // the element could not be made
inline constexpr UINT kStoreFailed = 7602;      // the data file was not written: followed by why
inline constexpr UINT kUpdateNotFound = 7603;   // the element chosen for update is gone
inline constexpr UINT kEditReserved = 7604;     // "Edit..." is no property text
inline constexpr UINT kFileNotWritten = 7605;   // followed by the file's path
inline constexpr UINT kHeldKeptBeside = 7606;   // vertices the data file lacks: count, why, the copy
inline constexpr UINT kHeldLost = 7607;         // the same when no copy could be written: count, why
inline constexpr UINT kEmptyTitle = 8200;       // a template needs a title
}  // namespace record_text
