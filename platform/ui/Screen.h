// The handheld's screen as the window layer sees it: the display back end that
// shows it, the stacking of top-level windows, repainting of uncovered areas,
// window DCs over the screen surface, and screenshots. Windows draw straight
// into the one screen surface; the back end is shown only when every paint is
// done.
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
// parents, and to `clip` (client coordinates) when given. Whatever it draws
// where a window stacked in front of its own stands is undone when it is
// released, so nothing behind ever paints over a window in front (the pixels
// there are kept aside and put back). Release with ReleaseWindowDC.
HDC CreateWindowDC(HWND hwnd, const RECT* clip = nullptr);
void ReleaseWindowDC(HDC dc);
// The part of a window's client area inside all its parents, in screen coordinates.
RECT VisibleScreenRect(HWND hwnd);

// Top-level windows of the window layer, bottom first.
void RegisterTopLevel(HWND hwnd);
void UnregisterTopLevel(HWND hwnd);
std::vector<HWND> TopLevelWindows();
// What a window left: the desktop where no window stands, and every top-level
// window standing in the area paints its part of it again.
void RepaintScreenArea(const RECT& screenRect);
// Paints a window and its children now if they wait for a paint (a dialog
// painted whole before anything else runs).
void PaintWindowNow(HWND hwnd);

// PNG of the screen or of a window's rectangle.
bool ScreenshotScreen(const std::string& path);
bool ScreenshotWindow(HWND hwnd, const std::string& path);
// Shows on the back end what was drawn since it last showed. Runs whenever the
// loops of the thread that installed the back end run out of work, so the
// person never sees a window half painted.
void PresentScreenChanges();
// Shows the whole screen now.
void PresentScreen();
