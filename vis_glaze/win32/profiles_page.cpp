// The Profiles page: the profiles beside the library, one loaded by a click.
#include "sheet_pages.h"

#include "resource.h"

namespace {

// Lists the profiles and loads the one clicked. The list is rebuilt from the files at each paint,
// with the selection carried over by name. Whenever the page is shown or hidden, the settings in
// memory are saved as the current ones, so edits from other pages are stored before a click
// replaces them. The two list helpers take the control's messages as parameters, which lets the
// profiles dialog use them for its combo box.
std::string list_text(HWND list, int index) { return entry_text(list, index, LB_GETTEXTLEN, LB_GETTEXT); }

}  // namespace

std::string entry_text(HWND control, int index, UINT length_message, UINT text_message) {
  const LRESULT n = SendMessageA(control, length_message, static_cast<WPARAM>(index), 0);
  // Both control types answer a bad index with a negative length; that, or a length above 1024,
  // gives an empty string.
  if (n < 0 || n > 1024) return {};
  // One byte more for the terminator the control writes: "Party" has length 5, needs 6 bytes and
  // is cut back to 5.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(control, text_message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

void fill_profile_list(HWND list, UINT reset, UINT add) {
  SendMessageA(list, reset, 0, 0);
  for (const std::string& name : listed_profiles()) SendMessageA(list, add, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

INT_PTR profiles_page(HWND d, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      fill_profile_list(GetDlgItem(d, IDC_PROFILE_LIST), LB_RESETCONTENT, LB_ADDSTRING);
      return TRUE;
    case WM_PAINT: {
      // The list follows the files whenever the page is drawn; the selection stays.
      HWND list = GetDlgItem(d, IDC_PROFILE_LIST);
      const int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
      // Kept as text, since the refill may move the entry to another index.
      const std::string keep = sel >= 0 ? list_text(list, sel) : std::string();
      fill_profile_list(list, LB_RESETCONTENT, LB_ADDSTRING);
      // Start index -1 searches from the top. Selecting by message sends no LBN_SELCHANGE, so a
      // repaint does not load the profile again.
      if (!keep.empty()) SendMessageA(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(keep.c_str()));
      return FALSE;
    }
    case WM_SHOWWINDOW:
      show_profile_error(save_named_profile(kCurrentSettings));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_PROFILE_LIST && (HIWORD(wp) == LBN_SELCHANGE || HIWORD(wp) == LBN_DBLCLK)) {
        HWND list = GetDlgItem(d, IDC_PROFILE_LIST);
        const int anchor = static_cast<int>(SendMessageA(list, LB_GETANCHORINDEX, 0, 0));
        const int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
        // With no current selection, the anchor item stands in for it.
        const int item = sel >= 0 ? sel : anchor;
        if (item >= 0) show_profile_error(load_named_profile(list_text(list, item)));
      }
      return TRUE;
    default: return FALSE;
  }
}
