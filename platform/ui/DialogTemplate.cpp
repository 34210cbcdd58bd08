/*
 * Turns template items into live child windows and bitmap resources into bitmap handles. A
 * window's data exchange is first run to learn which control ids belong to members; that map then
 * tells the builder whether an item gets its window through a member or through a new object from
 * the run-time class list. Nothing is kept between calls: the map, the owned objects and the
 * bitmaps are all handed to the caller.
 */
#include "platform/ui/DialogTemplate.h"

#include "platform/base/Resources.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Static.h"

#include <cwchar>

HBITMAP LoadResourceBitmap(UINT id)
{
    const auto* data = static_cast<const BitmapData*>(FindResourceItem(RESOURCE_KIND_BITMAP, id));
    if (!data || data->width <= 0 || data->height <= 0)
        return 0;
    Surface s(data->width, data->height);
    for (int y = 0; y < data->height; ++y)
        for (int x = 0; x < data->width; ++x)
            s.Row(y)[x] = data->pixels[static_cast<size_t>(y) * data->width + x];
    return CreateBitmapFromSurface(s);
}

std::map<int, CWnd*> CollectBindings(CWnd& host)
{
    std::map<int, CWnd*> bound;
    // The callback records each id and control pair that DoDataExchange reports; an id reported
    // twice keeps the later control.
    CDataExchange dx(&host, [&](int id, CWnd& control) { bound[id] = &control; });
    // A failed exchange ends the collecting early, but the pairs recorded before it are still
    // returned.
    try {
        host.DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
    }
    return bound;
}

bool BuildTemplateControls(CWnd& host, const DialogTemplateData& data, int top, const std::map<int, CWnd*>& bound,
                           std::vector<std::unique_ptr<CWnd>>& owned)
{
    for (UINT i = 0; i < data.itemCount; ++i) {
        const DialogItemData& item = data.items[i];
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // The mapping comes before the shift because `top` is already in pixels and must not be
        // scaled.
        MapDialogRect(&r);
        r.top += top;
        r.bottom += top;
        CWnd* control = nullptr;
        // Items with a negative id are never looked up, so they always get an object of their own.
        auto it = item.id >= 0 ? bound.find(item.id) : bound.end();
        if (it != bound.end()) {
            control = it->second;
        } else {
            auto made = CreateControlObject(item.kind);
            if (!made)
                return false;
            control = made.get();
            // Ownership moves before the window is created, so an object whose creation fails
            // still belongs to the caller's list.
            owned.push_back(std::move(made));
        }
        // Other control classes use the same low style bits for their own purposes, so the class
        // name is tested too.
        const bool bitmap = (item.style & SS_TYPEMASK) == SS_BITMAP && std::wcscmp(item.kind, L"STATIC") == 0;
        if (!control->CreateEx(item.exStyle, item.kind, bitmap ? L"" : item.text, item.style, r, &host,
                               static_cast<UINT>(item.id)))
            return false;
        // A bitmap item's text is its resource number in decimal: "120" loads bitmap 120. The
        // window itself is created with an empty text.
        if (bitmap) {
            if (auto* s = dynamic_cast<CStatic*>(control))
                s->AdoptBitmap(LoadResourceBitmap(static_cast<UINT>(std::wcstoul(item.text, nullptr, 10))));
        }
        for (UINT k = 0; k < item.initItemCount; ++k) {
            if (auto* combo = dynamic_cast<CComboBox*>(control))
                combo->AddString(item.initItems[k]);
            else if (auto* list = dynamic_cast<CListBox*>(control))
                list->AddString(item.initItems[k]);
        }
    }
    return true;
}
