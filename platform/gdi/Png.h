// PNG files of surfaces (screenshots, golden pictures of tests), through libpng.
#pragma once

#include "platform/gdi/Surface.h"

#include <string>

// Writes the surface, or the part of it inside `area`, as an 8-bit RGB PNG.
bool WritePng(const Surface& surface, const std::string& path, const RECT* area = nullptr);
// Reads any PNG libpng understands into a colour surface (alpha is dropped).
// Fails on malformed files and on pictures larger than a surface may be.
bool ReadPng(const std::string& path, Surface& out);
