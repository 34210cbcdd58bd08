// Texts a screen shows in the other language's script because they must read
// exactly so, each with the screen it belongs to and the reason.
#pragma once

#include "ScreenLanguage.h"

const std::vector<PrescribedLiteral>& PrescribedLiterals();
