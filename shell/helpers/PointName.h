#pragma once
#include <string>

// The name of the point stored after `name`: the last letter advances (A1B -> A1C),
// or the trailing number counts up keeping its width (P009 -> P010, P999 -> P1000),
// or "0" is appended when there is no number (PT -> PT0). A trailing '#' stays last.
std::wstring NextPointName(const std::wstring& name);
