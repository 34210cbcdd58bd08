// Constants and records of the window and control layer: messages the core
// does not name, control styles, notification codes and their records, keys.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/core/Messages.h"
#include "platform/core/Window.h"
#include "platform/gdi/GdiTypes.h"

// Messages.
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// In Win32 the low word of wParam holds one of the SB_ scroll codes below, for this message and
// for WM_VSCROLL.
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
// The class library's own: first update of a view.
inline constexpr UINT WM_INITIALUPDATE = 0x0364;
// Sent to a control by its parent to offer a reflected message (WM_COMMAND,
// WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR*): wParam the original message, lParam a
// ReflectedMessage*. Nonzero means the control handled it.
inline constexpr UINT WM_PLATFORM_REFLECT = 0x03F1;

inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// A bit in the wParam of mouse messages, to be tested with &, since other keys and buttons may be
// down too.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// Scroll codes.
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
// In Win32 SB_THUMBTRACK comes repeatedly while the thumb is dragged and SB_THUMBPOSITION once
// when it is let go.
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_ENDSCROLL = 8;
// These three name a bar, not an action. They share the prefix and the numbers of the scroll codes
// (SB_HORZ and SB_LINEUP are both 0), so the two sets must not be mixed.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;

// Virtual keys.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
// VK_PRIOR is Page Up and VK_NEXT is Page Down.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;

// Window styles the core does not name.
inline constexpr DWORD WS_GROUP = 0x00020000;
// In Win32 a caption is WS_BORDER and WS_DLGFRAME together, so a test for one has to compare both
// bits.
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
// The same number as WS_GROUP. The WS_EX_ bits belong in the extended style and mean something
// else in the ordinary one.
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;

// Static.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
// The types below this mask are numbers, not flags: SS_ICON (3) has the bits of both SS_CENTER and
// SS_RIGHT. Mask the style first, then compare for equality.
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;

// Buttons.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
// As with statics, mask and compare: BS_AUTORADIOBUTTON (9) contains the bit of BS_DEFPUSHBUTTON
// (1), so a plain & would confuse them.
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
// Both side bits together, 0x0100 | 0x0200, so a centred button also passes a bare test for
// BS_LEFT. BS_VCENTER is built from BS_TOP and BS_BOTTOM in the same way.
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;
// Being 0, it equals the high word that a menu command has in a Win32 WM_COMMAND; there only
// lParam, the control's window, tells the two apart.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;

// Edit.
inline constexpr DWORD ES_LEFT = 0x0000;
// ES_LEFT is 0, so left alignment shows only as the absence of this bit and of ES_RIGHT.
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
// In Win32 EN_UPDATE is sent before the changed text is drawn and EN_CHANGE after it.
inline constexpr WORD EN_UPDATE = 0x0400;

// Combo box.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
// The value 3 is CBS_SIMPLE | CBS_DROPDOWN, so the kind is found by comparing the two low bits as
// a whole.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
// The value TextItems returns when a search finds nothing. Index 0 is a valid item, so compare
// with this and not with zero.
inline constexpr int CB_ERR = -1;

// List box.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
// LBN_SELCHANGE and LBN_DBLCLK have the same numbers as their CBN_ counterparts, so a handler
// needs the control's id as well as the code.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr int LB_ERR = -1;

// Notification records.
struct NMHDR {
    HWND hwndFrom = 0;
    uintptr_t idFrom = 0;
    UINT code = 0;
};
// Notification codes count down from unsigned zero and wrap round, which is well defined: NM_CLICK
// is 0xFFFFFFFE. Each kind of control starts at its own offset, which keeps the ranges apart.
inline constexpr UINT NM_FIRST = 0u;
inline constexpr UINT NM_CLICK = NM_FIRST - 2;
inline constexpr UINT NM_DBLCLK = NM_FIRST - 3;
inline constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
inline constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
inline constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

// List view.
inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
// The four views are the values 0 to 3 of a two-bit field: LVS_LIST has the bits of LVS_REPORT and
// LVS_SMALLICON, so mask before comparing.
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
// Equal to LVS_SINGLESEL. The LVS_EX_ bits form a separate set and must not be combined with the
// window style.
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_TRACKSELECT = 0x0008;
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
// Bits 12 to 15 of an item's state hold a state image number, not flags.
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Moves the number into those four bits: 2 becomes 0x2000. Only 0 to 15 fit; 16 would give
// 0x10000, outside LVIS_STATEIMAGEMASK.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
// Zero, so it sets no condition on the search.
inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;
// Wraps to 0xFFFFFF9C, which makes LVN_ITEMCHANGED 0xFFFFFF9B.
inline constexpr UINT LVN_FIRST = 0u - 100u;
inline constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
inline constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
inline constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
inline constexpr UINT LVN_GETDISPINFO = LVN_FIRST - 77;
struct NMLISTVIEW {
    // The header must stay the first member here and in the other notification records: a handler
    // receives an NMHDR pointer, looks at the code and casts to the full record.
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    // Comparing this with uOldState shows what changed: an item has just been selected when
    // LVIS_SELECTED is set here and clear there.
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    wchar_t* pszText = nullptr;
    int cchTextMax = 0;
    // Starts at -1 because 0 is a valid image index.
    int iImage = -1;
    LPARAM lParam = 0;
};
// LVN_GETDISPINFO: the owner of an owner-data list gives an item's text (copied into
// pszText, at most cchTextMax characters with the end, or pszText pointed at a string
// of its own that lives until its next answer) or its image.
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
// Repeats the members of NMLISTVIEW in the same order and adds the key flags at the end.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};

// Custom draw.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
// Equals 0x00010001, which still contains the CDDS_PREPAINT bit. Compare the whole stage, or an
// item stage is taken for that of the whole control.
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
// Added to an item stage: a subitem about to be painted is CDDS_ITEMPREPAINT | CDDS_SUBITEM,
// 0x00030001.
inline constexpr DWORD CDDS_SUBITEM = 0x00020000;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00;
inline constexpr LRESULT CDRF_NEWFONT = 0x02;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
// Deliberately the same value as CDRF_NOTIFYITEMDRAW; the stage being answered decides which is
// meant.
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    HDC hdc = 0;
    RECT rc;
    uintptr_t dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};
struct NMLVCUSTOMDRAW {
    // Begins with the general record, which begins with NMHDR, so one pointer can be read as any
    // of the three.
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iSubItem = 0;
};

// Tree view.
using HTREEITEM = uint32_t;
// The three special values lie far above the handles CTreeCtrl gives out, which count up from 1.
inline constexpr HTREEITEM TVI_ROOT = 0xFFFF0000u;
inline constexpr HTREEITEM TVI_FIRST = 0xFFFF0001u;
inline constexpr HTREEITEM TVI_LAST = 0xFFFF0002u;
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
// Both direction bits together, so it also serves as the mask that separates the direction from
// TVE_COLLAPSERESET.
inline constexpr UINT TVE_TOGGLE = 0x0003;
// A flag to add to TVE_COLLAPSE, giving 0x8001, and not a direction by itself.
inline constexpr UINT TVE_COLLAPSERESET = 0x8000;
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr UINT TVC_UNKNOWN = 0x0000;
inline constexpr UINT TVC_BYMOUSE = 0x0001;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002;
// Wraps to 0xFFFFFE70, well below the list view's codes; TVN_SELCHANGED is 0xFFFFFE6E.
inline constexpr UINT TVN_FIRST = 0u - 400u;
inline constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1;
inline constexpr UINT TVN_SELCHANGED = TVN_FIRST - 2;
inline constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 5;
inline constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 6;
struct TVITEMW {
    UINT mask = 0;
    HTREEITEM hItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPWSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    // CTreeCtrl fills this with 0 or 1, as a sign that there are children and not as their number.
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct NMTREEVIEW {
    NMHDR hdr;
    // A TVC_ cause for selection changes, but TVE_EXPAND or TVE_COLLAPSE for expansion; the two
    // sets overlap, so look at the code in `hdr` first.
    UINT action = 0;
    // CTreeCtrl fills this for selection changes only; for expansion it keeps its defaults.
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};

// Date and time picker.
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_SHOWNONE = 0x0002;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
// Includes the DTS_UPDOWN bit (0x0009 is 0x0008 | 0x0001), so a test for the time format must
// compare the whole value.
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
inline constexpr DWORD DTS_APPCANPARSE = 0x0010;
inline constexpr DWORD DTS_RIGHTALIGN = 0x0020;
inline constexpr UINT DTN_FIRST = 0u - 760u;
// Counts up from its base, unlike the list and tree view codes: minus 760 plus 1 is 0xFFFFFD09.
inline constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST + 1;

// Scroll bar.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

// Owner draw.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
// ODA_ bits go in itemAction and ODS_ bits in itemState. Their numbers overlap, ODA_SELECT being
// equal to ODS_GRAYED, so each must be tested on its own member.
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = 0;
    RECT rcItem;
    uintptr_t itemData = 0;
};

// A message offered back to the control it came from.
struct ReflectedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Kept apart from the answer to WM_PLATFORM_REFLECT, which only says whether the control
    // handled the message, so that 0 can also be a proper result.
    LRESULT result = 0;
};

// Dialog ids.
inline constexpr int IDC_STATIC = -1;

// Menus.
inline constexpr UINT MF_STRING = 0x0000;
// The zero flags stand for defaults and cannot be tested with &: an item is enabled when neither
// MF_GRAYED nor MF_DISABLED is set.
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
// Without this bit an item number is taken as a command id, since MF_BYCOMMAND is 0.
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
// In Win32 this makes the popup call return the chosen command's id, or 0 when nothing was chosen.
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// Frame and splitter ids.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
// The range holds 256 ids. MFC splitters number panes as 16 to a row, so row 1, column 2 is 0xE900
// + 16 + 2 = 0xE912.
inline constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
inline constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;
