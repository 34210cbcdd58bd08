// Builds a dialog template's controls inside a window (dialogs and form views).
#pragma once

#include "platform/ui/ResourceData.h"
#include "platform/ui/Wnd.h"

#include <map>
#include <memory>
#include <vector>

// Bitmaps by resource id from the active set (a new bitmap the caller deletes), or 0.
HBITMAP LoadResourceBitmap(UINT id);

// Creates every control of `data` as a child of `host`, `top` pixels below its
// top edge. Controls bound to members (DDX_Control) are created as those members;
// the others are created as objects kept in `owned`. False when a control cannot be made.
bool BuildTemplateControls(CWnd& host, const DialogTemplateData& data, int top, const std::map<int, CWnd*>& bound,
                           std::vector<std::unique_ptr<CWnd>>& owned);

// The members a window's DoDataExchange binds, by control id.
std::map<int, CWnd*> CollectBindings(CWnd& host);
