// The standard controls of the host's window system: class names, control
// styles, notification codes, the control messages and their records.
// Included at the end of platform/user.h (which holds the records and the
// owner-draw and scroll constants they share with the window system); the
// procedures live in platform/src/user/controls/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user.h"

// ---- Class names -------------------------------------------------------------
// Class names compare without regard to case; GetClassNameW answers these.

inline constexpr const WCHAR* WC_BUTTONW = u"Button";
// The u prefix makes these char16_t literals, so the initialisers compile only while WCHAR is
// char16_t. An L literal would fail wherever wchar_t is wider than 16 bits.
inline constexpr const WCHAR* WC_STATICW = u"Static";
inline constexpr const WCHAR* WC_EDITW = u"Edit";
inline constexpr const WCHAR* WC_COMBOBOXW = u"ComboBox";
inline constexpr const WCHAR* WC_LISTBOXW = u"ListBox";
inline constexpr const WCHAR* WC_SCROLLBARW = u"ScrollBar";
// The drop-down list of a combo box: a popup list box owned by the combo.
inline constexpr const WCHAR* WC_COMBOLBOXW = u"ComboLBox";
// For this constant and the three after it the macro-style name and the class string differ.
// Window creation and class-name comparisons need the string.
inline constexpr const WCHAR* TRACKBAR_CLASSW = u"msctls_trackbar32";
inline constexpr const WCHAR* WC_TABCONTROLW = u"SysTabControl32";
inline constexpr const WCHAR* WC_TREEVIEWW = u"SysTreeView32";
inline constexpr const WCHAR* WC_LISTVIEWW = u"SysListView32";

// ---- Buttons -----------------------------------------------------------------

constexpr DWORD BS_PUSHBUTTON = 0x0;
// The values up to BS_OWNERDRAW are numbers in the low four bits, not flags. BS_AUTOCHECKBOX (3)
// has the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2), so testing a single bit picks the
// wrong kind.
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_USERBUTTON = 0x8;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_PUSHBOX = 0xA;
constexpr DWORD BS_OWNERDRAW = 0xB;
// Mask the style with this, then compare for equality. A style of 0x50012009 gives 0x9,
// BS_AUTORADIOBUTTON, whatever BS_MULTILINE and the WS_ bits above say.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_LEFTTEXT = 0x20;
// Zero, so it cannot be tested with &. A button shows text when both BS_ICON and BS_BITMAP are
// clear.
constexpr DWORD BS_TEXT = 0x0;
constexpr DWORD BS_ICON = 0x40;
constexpr DWORD BS_BITMAP = 0x80;
constexpr DWORD BS_LEFT = 0x100;
constexpr DWORD BS_RIGHT = 0x200;
// Both horizontal bits together: 0x100 | 0x200 = 0x300. Compare (style & BS_CENTER) with each
// value, because a lone BS_LEFT test is also true for a centred button.
constexpr DWORD BS_CENTER = 0x300;
constexpr DWORD BS_TOP = 0x400;
constexpr DWORD BS_BOTTOM = 0x800;
// Built like BS_CENTER, from BS_TOP | BS_BOTTOM (0x400 | 0x800), so it needs the same masked
// comparison.
constexpr DWORD BS_VCENTER = 0xC00;
constexpr DWORD BS_PUSHLIKE = 0x1000;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_NOTIFY = 0x4000;
constexpr DWORD BS_FLAT = 0x8000;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;

// (The BST_ check states are in platform/user.h.)
constexpr WORD BN_CLICKED = 0;
// Notification codes are WORDs because they travel in the high word of WM_COMMAND's wParam, with
// the control's id in the low word. The same number means different things for different classes:
// 1 is BN_PAINT, STN_DBLCLK, LBN_SELCHANGE and CBN_SELCHANGE. Work out which control sent it
// before reading the code.
constexpr WORD BN_PAINT = 1;
constexpr WORD BN_DOUBLECLICKED = 5;
// Same value as BN_DOUBLECLICKED, so one switch cannot have a case for both.
constexpr WORD BN_DBLCLK = BN_DOUBLECLICKED;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// ---- Statics -----------------------------------------------------------------

constexpr DWORD SS_LEFT = 0x0;
// Static kinds are numbers too, held in the low five bits: SS_ICON (3) is not SS_CENTER combined
// with SS_RIGHT.
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BLACKRECT = 0x4;
constexpr DWORD SS_GRAYRECT = 0x5;
constexpr DWORD SS_WHITERECT = 0x6;
constexpr DWORD SS_BLACKFRAME = 0x7;
constexpr DWORD SS_GRAYFRAME = 0x8;
constexpr DWORD SS_WHITEFRAME = 0x9;
constexpr DWORD SS_SIMPLE = 0xB;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_OWNERDRAW = 0xD;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_ETCHEDHORZ = 0x10;
constexpr DWORD SS_ETCHEDVERT = 0x11;
constexpr DWORD SS_ETCHEDFRAME = 0x12;
// Five bits wide, unlike the four of BS_TYPEMASK, because the etched kinds start at 0x10. With a
// 0xF mask SS_ETCHEDFRAME (0x12) would come out as 2, SS_RIGHT.
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_NOTIFY = 0x100;
constexpr DWORD SS_CENTERIMAGE = 0x200;
constexpr DWORD SS_REALSIZECONTROL = 0x40;
constexpr DWORD SS_SUNKEN = 0x1000;

constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
// The image kind goes in wParam of STM_SETIMAGE and BM_SETIMAGE and tells the control what sort of
// handle lParam holds. Zero means a bitmap here, not "no image".
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

constexpr WORD STN_CLICKED = 0;
constexpr WORD STN_DBLCLK = 1;

// ---- Edits -------------------------------------------------------------------

constexpr DWORD ES_LEFT = 0x0;
// Alignment takes the two lowest bits and ES_LEFT is zero, so left alignment is the case where
// neither ES_CENTER nor ES_RIGHT is set.
constexpr DWORD ES_CENTER = 0x1;
constexpr DWORD ES_RIGHT = 0x2;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_UPPERCASE = 0x8;
constexpr DWORD ES_LOWERCASE = 0x10;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_NOHIDESEL = 0x100;
constexpr DWORD ES_OEMCONVERT = 0x400;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// A second name for EM_LIMITTEXT. A window procedure handles both with one case, and a second case
// label would not compile.
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Edit codes start at 0x0100, so they do not collide with the small numbers the other control
// classes use in WM_COMMAND.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;

// ---- List boxes --------------------------------------------------------------

constexpr DWORD LBS_NOTIFY = 0x0001;
// Unlike the button and static kinds, the list box styles are separate bits and can be combined
// and tested one by one.
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_NODATA = 0x2000;
constexpr DWORD LBS_NOSEL = 0x4000;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
// This message carries no buffer size. Ask LB_GETTEXTLEN first and allow one more character for
// the terminating null, or the copy can run past the buffer.
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

constexpr LRESULT LB_OKAY = 0;
// Row 0 is a valid answer to messages such as LB_GETCURSEL and LB_FINDSTRING, so test the result
// against LB_ERR and not against zero. Keep it in a signed type, or a check for a negative value
// stops working.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// The cast wraps -2 to 0xFFFE (65534). Compare it with a code held as a WORD: against a plain int
// of -2 the test is false, because the WORD promotes to 65534.
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// ---- Combo boxes -------------------------------------------------------------

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
// The combo kind is a number in the low two bits, and this one equals CBS_SIMPLE | CBS_DROPDOWN (1
// | 2 = 3). Compare (style & 3) for equality, since testing CBS_DROPDOWN alone also matches a
// drop-down list.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
// Combo styles do not share the list box values: sorting is 0x0100 here but 0x0002 in LBS_SORT,
// and 0x0100 in a list box is LBS_NOINTEGRALHEIGHT. Translate them one by one when a combo's style
// is carried over to its list.
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
// As with LB_GETTEXT, no buffer size is passed: size the buffer from CB_GETLBTEXTLEN plus one for
// the terminating null.
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETTOPINDEX = 0x015B;
constexpr UINT CB_SETTOPINDEX = 0x015C;

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// Wraps to 0xFFFF. It matches neither LBN_ERRSPACE (0xFFFE) nor the message result CB_ERRSPACE
// (-2), so the three cannot stand in for each other.
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
// The focus codes are one lower than the list box ones: 3 is CBN_SETFOCUS here but LBN_SELCANCEL
// there, and 4 is CBN_KILLFOCUS here but LBN_SETFOCUS there.
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// ---- Scroll bars -------------------------------------------------------------
// (SCROLLINFO, the SB_ codes, SIF_ and ESB_ are in platform/user.h.)

constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_TOPALIGN = 0x0002;
// Shares 0x0002 with SBS_TOPALIGN, and the next two share 0x0004 in the same way. SBS_VERT decides
// which meaning applies, so read the direction first.
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;

constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// ---- Track bars --------------------------------------------------------------

constexpr DWORD TBS_AUTOTICKS = 0x0001;
// The vertical bit is 0x0002 here, while SBS_VERT is 0x0001. Passing the scroll bar's bit to a
// track bar would turn on TBS_AUTOTICKS instead.
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
// Same bit as TBS_TOP: it means the left side on a vertical bar and the top on a horizontal one.
// TBS_BOTTOM and TBS_RIGHT are zero, the case with this bit clear.
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_NOTHUMB = 0x0080;

// Track bar messages start at 0x0400 (WM_USER), a range where each window class gives the numbers
// its own meaning. Send them only to a window known to be a track bar.
constexpr UINT TBM_GETPOS = 0x0400;
constexpr UINT TBM_GETRANGEMIN = 0x0401;
constexpr UINT TBM_GETRANGEMAX = 0x0402;
constexpr UINT TBM_SETPOS = 0x0405;
// Both ends are packed into lParam, the minimum in the low word and the maximum in the high word:
// 0 to 100 is 0x00640000. Ends that do not fit in 16 bits need TBM_SETRANGEMIN and
// TBM_SETRANGEMAX.
constexpr UINT TBM_SETRANGE = 0x0406;
constexpr UINT TBM_SETRANGEMIN = 0x0407;
constexpr UINT TBM_SETRANGEMAX = 0x0408;
constexpr UINT TBM_SETPAGESIZE = 0x0415;
constexpr UINT TBM_GETPAGESIZE = 0x0416;
constexpr UINT TBM_SETLINESIZE = 0x0417;
constexpr UINT TBM_GETLINESIZE = 0x0418;
constexpr UINT TBM_GETTHUMBRECT = 0x0419;
constexpr UINT TBM_GETCHANNELRECT = 0x041A;

// Track-bar codes of WM_HSCROLL / WM_VSCROLL (the scroll codes' values).
constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
// For this code and TB_THUMBTRACK the position comes in the high word of wParam, which holds only
// 16 bits. For the other codes, ask the bar with TBM_GETPOS.
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// ---- Tab controls ------------------------------------------------------------

constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// Tab messages are offsets from 0x1300, tree view ones from 0x1100 and list view ones from 0x1000,
// so the three sets stay apart.
constexpr UINT TCM_GETITEMCOUNT = 0x1304;
constexpr UINT TCM_DELETEITEM = 0x1308;
constexpr UINT TCM_DELETEALLITEMS = 0x1309;
constexpr UINT TCM_GETITEMRECT = 0x130A;
constexpr UINT TCM_GETCURSEL = 0x130B;
constexpr UINT TCM_SETCURSEL = 0x130C;
constexpr UINT TCM_ADJUSTRECT = 0x1328;
constexpr UINT TCM_GETROWCOUNT = 0x132C;
constexpr UINT TCM_GETITEMW = 0x133C;
constexpr UINT TCM_SETITEMW = 0x133D;
constexpr UINT TCM_INSERTITEMW = 0x133E;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_RTLREADING = 0x0004;
// The mask bits differ between controls: the parameter is 0x0008 here but 0x0004 in TVIF_PARAM and
// LVIF_PARAM, where 0x0008 stands for the state. Use the prefix that belongs to the record being
// filled.
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

// WM_NOTIFY codes (NMHDR.code) of a tab control.
constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
// The codes count down from TCN_FIRST in unsigned arithmetic, so this is 0xFFFFFDD9. NMHDR.code is
// a UINT as well; compare the two as unsigned values.
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;    // -551
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;  // -552: a non-zero answer keeps the tab

// ---- Tree views --------------------------------------------------------------

// (HTREEITEM, TVITEMW, TVITEMEXW and TVINSERTSTRUCTW are in platform/user.h.)
inline HTREEITEM TreeSpecialItem(intptr_t value) {
  // The value is already pointer-wide and signed when it arrives, so the sign fills the upper
  // half: -0x10000 becomes 0xFFFFFFFFFFFF0000 with 64-bit pointers. Going through a 32-bit
  // unsigned type would lose those upper bits, and the handle would no longer match.
  return reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(value));
}
// A macro that calls the function, because a reinterpret_cast is not allowed in a constant
// expression; none of these four can initialise a constexpr. They are marker values, not items,
// and must not be dereferenced. TVI_ROOT stands in for a parent.
#define TVI_ROOT TreeSpecialItem(-0x10000)
// This and the next two count up by one from TVI_ROOT and go in the insert-after member of
// TVINSERTSTRUCTW, where they name a place among the siblings instead of an existing item.
#define TVI_FIRST TreeSpecialItem(-0x0FFFF)
#define TVI_LAST TreeSpecialItem(-0x0FFFE)
#define TVI_SORT TreeSpecialItem(-0x0FFFD)

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

constexpr UINT TVM_DELETEITEM = 0x1101;
constexpr UINT TVM_EXPAND = 0x1102;
// The item is passed inside the rectangle: the caller writes the HTREEITEM over the start of the
// RECT that lParam points to. With 8-byte handles that covers left and top. The answer overwrites
// it, so store the handle again before each call.
constexpr UINT TVM_GETITEMRECT = 0x1104;
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETINDENT = 0x1106;
constexpr UINT TVM_SETINDENT = 0x1107;
// wParam takes one TVGN_ relation and lParam the item to start from. TVM_SELECTITEM uses the same
// numbers, with TVGN_CARET to move the selection.
constexpr UINT TVM_GETNEXTITEM = 0x110A;
constexpr UINT TVM_SELECTITEM = 0x110B;
constexpr UINT TVM_GETVISIBLECOUNT = 0x1110;
constexpr UINT TVM_INSERTITEMW = 0x1132;
constexpr UINT TVM_GETITEMW = 0x113E;
constexpr UINT TVM_SETITEMW = 0x113F;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;

constexpr UINT TVGN_ROOT = 0x0000;
// These are numbers, not flags: TVGN_PARENT (3) is not TVGN_NEXT combined with TVGN_PREVIOUS.
// Compare them for equality.
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_CARET = 0x0009;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND (1 | 2 = 3). Code that tests TVE_EXPAND with & also catches a
// toggle, so compare the whole two-bit value.
constexpr UINT TVE_TOGGLE = 0x0003;

constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;  // -451

constexpr DWORD ERROR_NO_SCROLLBARS = 1447;

// ---- Functions ---------------------------------------------------------------

extern "C" {
// Scroll bars. The host's windows have no frame scroll bars: only SB_CTL
// (a SCROLLBAR control) works; the others fail with ERROR_NO_SCROLLBARS.
ZELT_PLATFORM_API int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
// The caller sets cbSize and fMask before the call; fMask picks the members that are filled in,
// and the others keep what they held.
ZELT_PLATFORM_API BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
ZELT_PLATFORM_API int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
// Zero is also a real position. To tell it from a failure, clear the last error before the call
// and read it afterwards.
ZELT_PLATFORM_API int GetScrollPos(HWND hWnd, int nBar);
ZELT_PLATFORM_API BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
ZELT_PLATFORM_API BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);
ZELT_PLATFORM_API BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
// Sends SBM_ENABLE_ARROWS. Non-zero when the arrows changed; 0 when they already
// were in that state, or for another bar (ERROR_NO_SCROLLBARS) or a bad
// window (ERROR_INVALID_WINDOW_HANDLE).
ZELT_PLATFORM_API BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
}

// ---- List views ---------------------------------------------------------------
// The report view of SysListView32: rows with a text, a parameter and a
// state, under columns with a title and a width. A row's selection that
// changes (by the user or by LVM_SETITEMSTATE) sends LVN_ITEMCHANGED to the
// parent; with LVS_OWNERDRAWFIXED each row is drawn by the parent through
// one WM_DRAWITEM per row and paint.

constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
// Not the list box bit: LBS_OWNERDRAWFIXED is 0x0010.
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;

// Arrives as CtlType in the DRAWITEMSTRUCT, so a parent with several owner-drawn controls can tell
// a list view row from a list box or combo item.
constexpr UINT ODT_LISTVIEW = 102;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;

constexpr UINT LVM_GETITEMCOUNT = 0x1004;
constexpr UINT LVM_DELETEITEM = 0x1008;
constexpr UINT LVM_DELETEALLITEMS = 0x1009;
// The search begins after the row given in wParam, so start with -1 to include row 0. To walk the
// selected rows, pass LVNI_SELECTED, feed each answer back in and stop at -1.
constexpr UINT LVM_GETNEXTITEM = 0x100C;
constexpr UINT LVM_GETITEMRECT = 0x100E;
constexpr UINT LVM_DELETECOLUMN = 0x101C;
constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
constexpr UINT LVM_SETCOLUMNWIDTH = 0x101E;
// Only the bits set in stateMask change. With state 0 and stateMask LVIS_SELECTED the row loses
// its selection but keeps LVIS_FOCUSED.
constexpr UINT LVM_SETITEMSTATE = 0x102B;
constexpr UINT LVM_GETITEMSTATE = 0x102C;
constexpr UINT LVM_GETITEMW = 0x104B;
constexpr UINT LVM_SETITEMW = 0x104C;
constexpr UINT LVM_INSERTITEMW = 0x104D;
constexpr UINT LVM_INSERTCOLUMNW = 0x1061;

// Wraps to 0xFFFFFF9B and is compared with NMHDR.code as an unsigned value.
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);

// One record serves for setting and for asking. The LVIF_ bits in mask say which members count, so
// a member whose bit is clear need not hold anything meaningful.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  // When setting, this is the text to take. When asking, it is the caller's own buffer, and
  // cchTextMax must give its size in characters, not bytes.
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};
// These checks pin the 64-bit layout. The five 4-byte members end at 20, and padding moves pszText
// to 24; iGroup ends at 84 and the tail is padded to 88. A reordered member or a build with 4-byte
// pointers stops here instead of misreading records.
static_assert(sizeof(LVITEMW) == 88);
static_assert(offsetof(LVITEMW, pszText) == 24);
static_assert(offsetof(LVITEMW, lParam) == 40);
static_assert(offsetof(LVITEMW, puColumns) == 64);

// Works by mask like LVITEMW, but with the LVCF_ bits, whose values differ: text is 0x0004 here
// and 0x0001 in LVIF_TEXT.
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};
// Three 4-byte members end at 12, so pszText is padded to 16. cxIdeal ends at 52, and 8-byte
// alignment rounds the size up to 56.
static_assert(sizeof(LVCOLUMNW) == 56);
static_assert(offsetof(LVCOLUMNW, pszText) == 16);
static_assert(offsetof(LVCOLUMNW, iSubItem) == 28);

// NMHDR comes first, so the lParam of WM_NOTIFY can be read as an NMHDR and then, once its code
// shows a list view notification, as this record.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare the old and new states to see what happened. Old 0 and new 3 means the row gained
  // LVIS_FOCUSED and LVIS_SELECTED; LVIS_SELECTED in uOldState alone means it was deselected.
  UINT uNewState;
  UINT uOldState;
  // Holds LVIF_ bits, not LVIS_ ones: check for LVIF_STATE here before reading the two states.
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
// The header takes 24 bytes, its code being padded to 8. ptAction ends at 52, so lParam moves to
// 56 and the record ends at 64.
static_assert(sizeof(NMLISTVIEW) == 64);
static_assert(offsetof(NMLISTVIEW, iItem) == 24);
static_assert(offsetof(NMLISTVIEW, uChanged) == 40);
static_assert(offsetof(NMLISTVIEW, lParam) == 56);

// ---- Host side ---------------------------------------------------------------

// Registers the standard control classes as system classes (once per
// process); the window system calls it when it starts.
ZELT_PLATFORM_API void HostRegisterStandardControls();

// For the scripted user: the screen point at the middle of row `index` of
// a list box, or of a combo box's list while it is dropped down, scrolling
// the row into view first. False for another window, a closed combo or a
// row that does not exist.
ZELT_PLATFORM_API bool HostListRowPoint(HWND control, int index, POINT* screen);
