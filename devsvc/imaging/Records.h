// Sizes of the imager driver's text answers (read with ovtsdk::DecodeWideText).
#pragma once

#include <cstddef>

namespace ovtsdk::imaging {
inline constexpr size_t kFriendlyNameBytes = 260;
inline constexpr size_t kFileNameBytes = 522;
inline constexpr size_t kFileNameMax = 260;  // characters read of a file-name answer
}  // namespace ovtsdk::imaging
