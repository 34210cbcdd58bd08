// Texts the record screens show for an element: its length in metres or
// kilometres, its area, and the image of its form in the record lists.
#pragma once

#include "datastore/Feature.h"
#include "platform/gdi/GdiTypes.h"

#include <optional>
#include <string>

// "%.3fm", or "%.3fkm" from 1000 m on; nothing when the element has no length.
std::optional<std::wstring> ElementLengthText(const CFeature& feature);
// "%.3fm2"; nothing when the element has no area.
std::optional<std::wstring> ElementAreaText(const CFeature& feature);

// The three form images (point, line, surface), 12 pixels wide; null when the bitmap is missing.
HIMAGELIST CreateElementFormImages();

// Row colours of the record lists.
inline constexpr COLORREF kRecordNormalColor = 0x00FF0000;
inline constexpr COLORREF kRecordWarningColor = 0x004065FF;
