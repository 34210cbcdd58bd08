// Ids the program's frame shares with its resources and its views: view ids,
// menu commands, string ids, bitmaps and the frame's private messages.
#pragma once

#include "mapview/MapMessages.h"

#include "platform/base/WinTypes.h"
#include "receiver/ReceiverMessages.h"

// Views of the content frame.
inline constexpr int kViewMap = 11;
inline constexpr int kViewNewDataFile = 21;
inline constexpr int kViewDataFileManage = 26;
inline constexpr int kViewNavigation = 31;
inline constexpr int kViewSkyplot = 41;
inline constexpr int kViewRealtimeStatus = 44;
inline constexpr int kViewTerminal = 46;
inline constexpr int kViewAbout = 48;
inline constexpr int kViewOptions = 51;
inline constexpr int kViewToolFirst = 61;
inline constexpr int kViewToolLast = 66;

// Private messages.
inline constexpr UINT UM_SUBMENU = 0x720;
inline constexpr UINT UM_LINKSTATE = 0x728;
// UM_VIEWREFRESH, UM_MAPCOMMAND and UM_RECORDCOUNT: mapview/MapMessages.h.
inline constexpr UINT UM_ELAPSED = 0x72C;
inline constexpr UINT UM_LEVEL = 0x72D;
// A key event the keyboard hook saw: wParam the keyboard message, lParam the scan code.
inline constexpr UINT UM_HWKEY = 0x782;
// A second start asks the running program to come to the front.
inline constexpr UINT UM_ACTIVATE_INSTANCE = 0x7F0;
// Posted to the frame when a hardware key's screen may be waiting for the dialogs to close.
inline constexpr UINT UM_WAITING_KEY = 0x7F1;
// Posted to the frame by the worker reading the data file at start when the read has ended.
inline constexpr UINT UM_DATAFILEREAD = 0x7F2;

// UM_SUBMENU wParam values.
inline constexpr WPARAM kSubMenuSection = 1;
inline constexpr WPARAM kSubMenuTarget = 2;

// Main timer.
inline constexpr UINT kMainTimerId = 999;
inline constexpr UINT kMainTimerMs = 1000;

// Main menu of the status line and its commands.
inline constexpr UINT IDR_MAIN_MENU = 131;
inline constexpr UINT ID_MAIN_MAP = 32795;
inline constexpr UINT ID_MAIN_PROJECT = 32796;
inline constexpr UINT ID_MAIN_NAVIGATION = 32797;
inline constexpr UINT ID_MAIN_STATUS = 32798;
inline constexpr UINT ID_MAIN_SETUP = 32799;
inline constexpr UINT ID_MAIN_TOOL = 32900;
inline constexpr UINT ID_MAIN_EXIT = 32878;

// Pop-up menus of the sub-menu bar.
inline constexpr UINT IDR_MENU_STATUS = 130;
inline constexpr UINT IDR_MENU_MAP = 132;
inline constexpr UINT IDR_MENU_DATA = 133;
inline constexpr UINT IDR_MENU_NAV = 134;
inline constexpr UINT IDR_MENU_OPTION = 135;
inline constexpr UINT IDR_MENU_MAP_OPTION = 190;
inline constexpr UINT IDR_MENU_LAYER = 191;
inline constexpr UINT IDR_MENU_TOOL = 192;

// The application's own commands.
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT IDD_ABOUTBOX = 100;

// Commands that switch views (the main frame's).
inline constexpr UINT ID_STATUS_SKYPLOT = 32782;
inline constexpr UINT ID_STATUS_SATINFO = 32783;
inline constexpr UINT ID_STATUS_INTERNAL = 32784;
inline constexpr UINT ID_STATUS_EXTERNAL = 32785;
inline constexpr UINT ID_STATUS_POSITION = 32786;
inline constexpr UINT ID_STATUS_TIME = 32788;
inline constexpr UINT ID_STATUS_ABOUT = 32789;
inline constexpr UINT ID_DATA_FILE = 32833;
inline constexpr UINT ID_DATA_MANAGE = 32836;
inline constexpr UINT ID_TOOL_CONVERT = 32906;
inline constexpr UINT ID_TOOL_OFFSET_POINT = 32907;
inline constexpr UINT ID_TOOL_OFFSET_ANGLE = 32908;
inline constexpr UINT ID_TOOL_INTERSECTION = 32905;
inline constexpr UINT ID_TOOL_LOCALIZATION = 32909;
inline constexpr UINT ID_TOOL_CORRECTION = 32912;
inline constexpr UINT ID_TOOL_CORLIB = 32914;
inline constexpr UINT ID_CONNECT_EXTERNAL = 32848;
inline constexpr UINT ID_DISCONNECT_EXTERNAL = 32849;

// Storing points.
inline constexpr UINT ID_DATA_SAVE = 33055;

// Project commands.
inline constexpr UINT ID_NEW_PROJECT = 33048;
inline constexpr UINT ID_OPEN_PROJECT = 33047;
inline constexpr UINT ID_PROJECT_INFO = 33050;

// Controls of the status line.
inline constexpr int IDC_TOP_MENU = 1000;
inline constexpr int IDC_TOP_STATE_ICON = 1151;
inline constexpr int IDC_TOP_STATUS = 1153;
inline constexpr int IDC_TOP_RESIDUAL = 1152;
inline constexpr int IDC_TOP_SATS = 1270;
inline constexpr int IDC_TOP_ELAPSED = 1154;
inline constexpr int IDC_TOP_COUNT = 1156;
inline constexpr int IDC_TOP_LINK = 1157;
inline constexpr int IDC_TOP_ICON1 = 1086;
inline constexpr int IDC_TOP_ICON2 = 1155;

// Controls of the sub-menu bar.
inline constexpr int IDC_SUB_STATUS = 1011;
inline constexpr int IDC_SUB_SETUP = 1015;
inline constexpr int IDC_SUB_PROJECT = 1013;
inline constexpr int IDC_SUB_MAP = 1021;
inline constexpr int IDC_SUB_NAV = 1029;
inline constexpr int IDC_SUB_COLLECT = 1031;
inline constexpr int IDC_SUB_UPDATE = 1033;
inline constexpr int IDC_SUB_MAP_OPTION = 1035;
inline constexpr int IDC_SUB_LAYER = 1036;
inline constexpr int IDC_SUB_TOOL = 1041;
inline constexpr int IDC_SUB_TARGET = 1290;

// Strings.
inline constexpr UINT IDS_SOCKET_INIT_FAILED = 104;
inline constexpr UINT IDS_TIP = 164;
inline constexpr UINT IDS_ERROR = 180;
inline constexpr UINT IDS_DISCONNECTED = 192;
inline constexpr UINT IDS_DATA_FILE_EXISTS = 603;
inline constexpr UINT IDS_EXPANSION_UART = 196;
inline constexpr UINT IDS_FAILED = 202;
inline constexpr UINT IDS_CREATE_DATA_FILE = 203;
inline constexpr UINT IDS_OPEN_DATA_FILE = 519;
inline constexpr UINT IDS_NONE = 362;
inline constexpr UINT IDS_DISCONNECT = 363;
inline constexpr UINT IDS_PORT_CLOSED = 369;
inline constexpr UINT IDS_CONFIRM_EXIT = 370;
inline constexpr UINT IDS_TARGET = 510;

// Bitmaps of the status line.
inline constexpr UINT IDB_STATE_NONE = 184;
inline constexpr UINT IDB_STATE_DIFF = 183;
inline constexpr UINT IDB_DECOR1 = 185;
inline constexpr UINT IDB_DECOR2 = 186;

// The orderly exit's code.
inline constexpr int kExitCode = 18;
