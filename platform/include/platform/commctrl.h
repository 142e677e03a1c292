// Property sheets of the common controls ("comctl32.dll"): the page and
// sheet records, the notifications a page receives, the frame's messages,
// and the library's version record.
#pragma once

#include <cstddef>

#include "platform/types.h"
#include "platform/ui_script.h"
#include "platform/user.h"

struct _PSP;
using HPROPSHEETPAGE = _PSP*;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);

// A page: the template of its dialog in hInstance, its procedure and the
// caller's lParam. The record grew over the versions; 72, 88, 96 and 104
// bytes are accepted (the fields past dwSize are not read).
struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    const void* pResource;
  };
  union {
    void* hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
  union {
    void* hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
static_assert(offsetof(PROPSHEETPAGEW, hInstance) == 8);
static_assert(offsetof(PROPSHEETPAGEW, pszTemplate) == 16);
static_assert(offsetof(PROPSHEETPAGEW, pszTitle) == 32);
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40);
static_assert(offsetof(PROPSHEETPAGEW, lParam) == 48);
static_assert(offsetof(PROPSHEETPAGEW, pcRefParent) == 64);
static_assert(offsetof(PROPSHEETPAGEW, hActCtx) == 88);
static_assert(sizeof(PROPSHEETPAGEW) == 104);
constexpr DWORD PROPSHEETPAGEW_V1_SIZE = 72;
constexpr DWORD PROPSHEETPAGEW_V2_SIZE = 88;
constexpr DWORD PROPSHEETPAGEW_V3_SIZE = 96;
constexpr DWORD PROPSHEETPAGEW_V4_SIZE = 104;

constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USEHICON = 0x00000002;
constexpr DWORD PSP_USEICONID = 0x00000004;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_RTLREADING = 0x00000010;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USEREFPARENT = 0x00000040;
constexpr DWORD PSP_USECALLBACK = 0x00000080;
constexpr DWORD PSP_PREMATURE = 0x00000400;
constexpr DWORD PSP_HIDEHEADER = 0x00000800;
constexpr DWORD PSP_USEHEADERTITLE = 0x00001000;
constexpr DWORD PSP_USEHEADERSUBTITLE = 0x00002000;
constexpr DWORD PSP_USEFUSIONCONTEXT = 0x00004000;

// pfnCallback messages.
constexpr UINT PSPCB_ADDREF = 0;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

using PFNPROPSHEETCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam);

// A sheet: its pages as records (PSH_PROPSHEETPAGE) or handles.
struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    void* hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  union {
    void* hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  void* hplWatermark;
  union {
    void* hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETHEADERW = PROPSHEETHEADERW*;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
static_assert(sizeof(PROPSHEETHEADERW) == 96);
static_assert(offsetof(PROPSHEETHEADERW, pszCaption) == 32);
static_assert(offsetof(PROPSHEETHEADERW, nPages) == 40);
static_assert(offsetof(PROPSHEETHEADERW, nStartPage) == 48);
static_assert(offsetof(PROPSHEETHEADERW, ppsp) == 56);
static_assert(offsetof(PROPSHEETHEADERW, pfnCallback) == 64);

constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_USEICONID = 0x00000004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_WIZARDHASFINISH = 0x00000010;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x00000040;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_MODELESS = 0x00000400;
constexpr DWORD PSH_RTLREADING = 0x00000800;
constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;

// pfnCallback messages of the sheet.
constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_PRECREATE = 2;

// Notifications to a page (WM_NOTIFY, lParam a PSHNOTIFY).
constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;     // -200
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;    // -201
constexpr UINT PSN_APPLY = PSN_FIRST - 2;         // -202
constexpr UINT PSN_RESET = PSN_FIRST - 3;         // -203
constexpr UINT PSN_HELP = PSN_FIRST - 5;          // -205
constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;       // -206
constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;       // -207
constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;     // -208
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;   // -209

// A page's answers to PSN_APPLY and PSN_KILLACTIVE (DWLP_MSGRESULT).
constexpr LONG_PTR PSNRET_NOERROR = 0;
constexpr LONG_PTR PSNRET_INVALID = 1;
constexpr LONG_PTR PSNRET_INVALID_NOCHANGEPAGE = 2;

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;
static_assert(sizeof(PSHNOTIFY) == 32);
static_assert(offsetof(PSHNOTIFY, lParam) == 24);

// Messages of the frame.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
constexpr UINT PSM_ADDPAGE = WM_USER + 103;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_SETCURSELID = WM_USER + 114;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_ISDIALOGMESSAGE = WM_USER + 117;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;

// PSM_PRESSBUTTON buttons.
constexpr WPARAM PSBTN_BACK = 0;
constexpr WPARAM PSBTN_NEXT = 1;
constexpr WPARAM PSBTN_FINISH = 2;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;

// Ids of the frame's own controls.
constexpr int IDD_PROPSHEET_TABCONTROL = 0x3020;
constexpr int IDD_PROPSHEET_APPLYNOW = 0x3021;

// The version record of DllGetVersion.
struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20);
constexpr DWORD DLLVER_PLATFORM_WINDOWS = 0x00000001;
constexpr DWORD DLLVER_PLATFORM_NT = 0x00000002;
using DLLGETVERSIONPROC = HRESULT (*)(DLLVERSIONINFO*);

extern "C" {
// Copies the record (sizes below 72: null, ERROR_INVALID_PARAMETER) and
// runs its PSPCB_ADDREF/PSPCB_CREATE callback as the sheet needs.
ZELT_PLATFORM_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
ZELT_PLATFORM_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);
// Runs a modal sheet: 1 after OK (or Apply), 0 after Cancel, -1 when the
// sheet cannot be shown (a header of the wrong size, no page, a missing
// template).
ZELT_PLATFORM_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph);
// comctl32.dll's version: 6.0, or 5.82 when the host fact
// "comctl32.version" says "5.82".
ZELT_PLATFORM_API HRESULT DllGetVersion(DLLVERSIONINFO* pdvi);
}

// ---- Host side ------------------------------------------------------------

// Script steps for the sheet the user looks at (the innermost running
// PropertySheetW of the thread): choosing the tab of page `index` as a
// user clicks it, and pressing OK, Cancel, Apply or Help (PSBTN_*) through
// the frame's own sequence, whatever the buttons' ids are now. A press
// without a sheet records a script error.
ZELT_PLATFORM_API HostUiStep HostSheetSelectPage(int index);
ZELT_PLATFORM_API HostUiStep HostSheetPressButton(WPARAM button);
// The record a page handle was created from (its own copy), for tests that
// look at the pages a driver built; null for no page.
ZELT_PLATFORM_API const PROPSHEETPAGEW* HostPropSheetPageRecord(HPROPSHEETPAGE page);
