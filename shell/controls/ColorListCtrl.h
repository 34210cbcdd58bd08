// CColorListCtrl: a report list whose rows may have their own text colour. The
// colours belong to row indices, not to items: inserting or deleting rows does
// not move them (callers recolour). An owner-data list's rows may take their
// colour from the owner instead, asked when a row is drawn or its colour read.
#pragma once

#include "platform/ui/ListCtrl.h"

#include <functional>
#include <unordered_map>

class CColorListCtrl : public CListCtrl {
public:
    // Stores the colour for the index, redraws that row and updates the window.
    void SetItemColor(int index, COLORREF color);
    // The colour of an index, or false when it has none.
    bool GetItemColor(int index, COLORREF& color) const;
    // Asked for the colour of an index that has none stored; false: no colour.
    void SetColorSource(std::function<bool(int index, COLORREF& color)> source) { m_source = std::move(source); }

protected:
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::unordered_map<int32_t, COLORREF> m_colors;
    std::function<bool(int, COLORREF&)> m_source;
};
