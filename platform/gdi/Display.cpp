#include "platform/gdi/Display.h"

#include "platform/gdi/Png.h"

Display::Display() : screen_(std::make_shared<Surface>(kScreenWidth, kScreenHeight)) {}

bool Display::Screenshot(const std::string& path, const RECT* area) const { return WritePng(*screen_, path, area); }
