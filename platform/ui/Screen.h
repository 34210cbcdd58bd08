// The handheld's screen as the window layer sees it: the display back end that
// shows it, the stacking of top-level windows, repainting of uncovered areas,
// window DCs over the screen surface, and screenshots.
#pragma once

#include "platform/gdi/DC.h"
#include "platform/gdi/Display.h"

#include <memory>
#include <string>
#include <vector>

// Headless unless a back end was installed.
Display& ScreenDisplay();
// Installs a back end (e.g. SdlDisplay); the screen is repainted onto it.
void SetScreenDisplay(std::unique_ptr<Display> display);
std::shared_ptr<Surface> ScreenSurface();

// A DC over a window's client area: clipped to what of it lies inside its
// parents, and to `clip` (client coordinates) when given. Delete with DeleteDC.
HDC CreateWindowDC(HWND hwnd, const RECT* clip = nullptr);
// The part of a window's client area inside all its parents, in screen coordinates.
RECT VisibleScreenRect(HWND hwnd);

// Top-level windows of the window layer, bottom first.
void RegisterTopLevel(HWND hwnd);
void UnregisterTopLevel(HWND hwnd);
std::vector<HWND> TopLevelWindows();
// Fills the area with the desktop and asks every top-level window over it to repaint.
void RepaintScreenArea(const RECT& screenRect);
// After a window painted `screenRect`: windows stacked above it that overlap repaint.
void RepaintAbove(HWND hwnd, const RECT& screenRect);

// PNG of the screen or of a window's rectangle.
bool ScreenshotScreen(const std::string& path);
bool ScreenshotWindow(HWND hwnd, const std::string& path);
// Shows what changed on the back end.
void PresentScreen();
