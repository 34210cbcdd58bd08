/*
 * Shows the name and value pairs gathered beforehand by AddProperty as a two-column list, filled
 * once when the dialog opens.
 */
#include "mapview/screens/GraphPropertyDlg.h"

#include "mapview/screens/MapDialogPlace.h"
#include "platform/base/Resources.h"
#include "platform/ui/DataExchange.h"

namespace {
constexpr UINT kStrFieldHeader = 7108, kStrValueHeader = 7109;
}  // namespace

void CGraphPropertyDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kList, list_); }

BOOL CGraphPropertyDlg::OnInitDialog()
{
    PlaceOverTheMap(*this);
    CDialog::OnInitDialog();
    list_.InsertColumn(0, LoadStringW(kStrFieldHeader), LVCFMT_LEFT, 100);
    list_.InsertColumn(1, LoadStringW(kStrValueHeader), LVCFMT_LEFT, 200);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    // Pairs keep the order in which they were added. The base call above has already bound list_
    // through DoDataExchange, so rows can go in.
    for (const PropertyPair& p : pairs_) {
        const int row = list_.InsertItem(list_.GetItemCount(), p.name);
        list_.SetItemText(row, 1, p.value);
    }
    return TRUE;
}
