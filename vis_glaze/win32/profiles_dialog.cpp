// The profiles dialog: load, save and delete a profile by name.
#include "sheet_pages.h"

#include "common/ascii_case.h"
#include "resource.h"
#include "win32common/entry_guard.h"

namespace {

// Loads, saves or deletes the profile named in the combo box's edit field. The typed text, cut to
// 63 characters by the buffer here, is looked up among the list entries, and the file work is left
// to the named profile functions. Loading accepts the beginning of a name and closes the dialog,
// while saving and deleting want the whole name and keep it open. After a save or a confirmed
// delete the property sheet is repainted, which makes its Profiles page read the list again.
std::string combo_text(HWND d) {
  char buf[64] = {};
  GetDlgItemTextA(d, IDC_PROFILE_COMBO, buf, sizeof buf);
  return buf;
}

std::string combo_item(HWND combo, int index) { return entry_text(combo, index, CB_GETLBTEXTLEN, CB_GETLBTEXT); }

// Exact (case-insensitive) entry, else the first beginning with the text; -1 when none.
int find_entry(HWND combo, const std::string& text, bool prefix_too) {
  // The exact pass covers the whole list before any prefix counts: with "Party Night" before
  // "Party", the text "party" finds the second entry.
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (equal_ignoring_case(combo_item(combo, i), text)) return i;
  if (!prefix_too) return -1;
  for (int i = 0; i < count; ++i) {
    const std::string item = combo_item(combo, i);
    // The length test keeps shorter entries out. An empty text would match the first entry, so
    // callers leave it out beforehand.
    if (item.size() >= text.size() && equal_ignoring_case(item.substr(0, text.size()), text)) return i;
  }
  return -1;
}

// The invalidation includes child windows, so it reaches the Profiles page, whose WM_PAINT handler
// refills its list.
void repaint_sheet() {
  if (glaze().sheet) RedrawWindow(glaze().sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Shown in place of deleting the current settings. The answer to the yes or no question is
// ignored.
void joke(HWND owner) {
  switch (A().random().next() % 3) {
    case 0:
      MessageBoxA(owner, "Danger, Will Robinson! Danger!\n\nThe current settings stay where they are.",
                  "Current Settings", MB_OK | MB_ICONWARNING);
      break;
    case 1:
      MessageBoxA(owner, "Resistance is futile.\n\nDo you still wish to resist?", "Current Settings",
                  MB_YESNO | MB_ICONQUESTION);
      break;
    default:
      MessageBoxA(owner, "Missed it by that much.\n\nThe current settings cannot be deleted.", "Current Settings",
                  MB_OK | MB_ICONINFORMATION);
      break;
  }
}

INT_PTR profiles_dialog(HWND d, UINT msg, WPARAM wp, LPARAM) {
  HWND combo = GetDlgItem(d, IDC_PROFILE_COMBO);
  switch (msg) {
    case WM_INITDIALOG:
      SendMessageA(combo, CB_LIMITTEXT, kMaxProfileName, 0);
      fill_profile_list(combo, CB_RESETCONTENT, CB_ADDSTRING);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      // A double click on a list entry does the same as the Load button.
      const bool load = id == IDC_PROFILE_LOAD || (id == IDC_PROFILE_COMBO && HIWORD(wp) == CBN_DBLCLK);
      if (load) {
        const std::string text = combo_text(d);
        if (!text.empty()) {
          // A prefix is enough here: "def" loads "Default Red & Yellow" if no earlier entry begins
          // that way.
          const int i = find_entry(combo, text, true);
          if (i >= 0) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            const std::string name = combo_item(combo, i);
            // A successful load is also saved as the current settings, so that they match what is
            // now in memory. A failed load leaves that profile unwritten.
            const int r = load_named_profile(name);
            if (r != 0) show_profile_error(r);
            else show_profile_error(save_named_profile(kCurrentSettings));
          }
        }
        // Closes the dialog even when the text was empty, matched nothing or failed to load.
        EndDialog(d, IDC_PROFILE_LOAD);
        return TRUE;
      }
      if (id == IDC_PROFILE_SAVE && HIWORD(wp) == BN_CLICKED) {
        const std::string text = combo_text(d);
        if (!text.empty()) {
          // The lookup ignores case, so a known name typed with other capitals adds no second
          // entry.
          if (find_entry(combo, text, false) < 0) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
          show_profile_error(save_named_profile(text));
          repaint_sheet();
        }
        return TRUE;
      }
      if (id == IDC_PROFILE_DELETE && HIWORD(wp) == BN_CLICKED) {
        const std::string text = combo_text(d);
        // Whole names only, so that an abbreviation cannot delete a profile.
        const int i = text.empty() ? -1 : find_entry(combo, text, false);
        if (i >= 0) {
          // The entry's own spelling: the files know the profile only by it, so a name typed
          // with other capitals deletes the profile the list shows instead of nothing.
          const std::string name = combo_item(combo, i);
          const std::string question = "Are you Sure you want to delete the profile:\n" + name;
          if (MessageBoxA(d, question.c_str(), "Confirm Delete", MB_YESNO | MB_ICONWARNING) == IDYES) {
            // The name is the entry's own spelling, so "current settings" typed in small letters
            // is caught by this exact comparison too.
            if (name == kCurrentSettings) joke(d);
            else delete_named_profile(name);
            SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
            repaint_sheet();
          }
        }
        return TRUE;
      }
      if (id == IDC_PROFILE_CLOSE || id == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE: EndDialog(d, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// Called by the system, hence the realigned stack. If the guarded call fails, FALSE reports the
// message as not handled.
GLAZE_REALIGN INT_PTR CALLBACK profiles_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  return guarded_value<INT_PTR>(FALSE, [&] { return profiles_dialog(dialog, msg, wparam, lparam); });
}
