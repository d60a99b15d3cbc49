// The configuration property sheet: its pages put together, its lifetime (modal when no module
// runs, modeless on the calling thread while one runs) and the keyboard hook of a modeless sheet.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "glaze_shell.h"
#include "resource.h"
#include "sheet_pages.h"
#include "win32common/entry_guard.h"

namespace {

// Pages share this bookkeeping: the sheet handle and the end of a modeless sheet.
void page_created(HWND page) {
  if (!glaze().sheet) glaze().sheet = GetParent(page);
}
void page_destroyed() {
  glaze().sheet = nullptr;
  stop_sheet_keys();
}

// A modeless sheet lives on the thread that called the configuration entry, whose message loop is
// the player's: it does not pass the sheet's keys through the dialog manager. This hook does, so
// Tab, the arrows, Enter, Escape and the mnemonics work as in any dialog; a key it has handled
// reaches the loop as a null message.
GLAZE_REALIGN LRESULT CALLBACK sheet_keys_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    HWND sheet = glaze().sheet;
    if (sheet && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
        (msg->hwnd == sheet || IsChild(sheet, msg->hwnd)) && PropSheet_IsDialogMessage(sheet, msg)) {
      *msg = MSG{};
      msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(glaze().sheet_keys, code, wp, lp);
}

void start_sheet_keys() {
  stop_sheet_keys();
  glaze().sheet_keys = SetWindowsHookExA(WH_GETMESSAGE, sheet_keys_hook, nullptr, GetCurrentThreadId());
}

// Ends a modeless sheet from its own thread once OK or Cancel has been handled.
void end_sheet_later(HWND page) {
  if (glaze().sheet_modeless) PostMessageA(page, kMsgCloseSheet, 0, 0);
}

// What every page does beside its own work: the sheet's bookkeeping, showing the settings again
// when it becomes the current page (another page may have changed them), and the end of a
// modeless sheet once OK or Cancel has been handled.
template <INT_PTR (*Page)(HWND, UINT, WPARAM, LPARAM), void (*Refill)(HWND) = nullptr>
GLAZE_REALIGN INT_PTR CALLBACK guarded_page(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  return guarded_value<INT_PTR>(FALSE, [&]() -> INT_PTR {
    switch (msg) {
      case WM_INITDIALOG: page_created(d); break;
      case kMsgCloseSheet: DestroyWindow(GetParent(d)); return TRUE;
      default: break;
    }
    const INT_PTR result = Page(d, msg, wp, lp);
    if (msg == WM_NOTIFY) {
      const UINT code = reinterpret_cast<const NMHDR*>(lp)->code;
      if (code == PSN_SETACTIVE && Refill) Refill(d);
      if (code == PSN_APPLY || code == PSN_RESET) end_sheet_later(d);
    }
    if (msg == WM_DESTROY) page_destroyed();
    return result;
  });
}

}  // namespace

void stop_sheet_keys() {
  if (glaze().sheet_keys) UnhookWindowsHookEx(glaze().sheet_keys);
  glaze().sheet_keys = nullptr;
}

void open_property_sheet(WinampVisModule* module, bool stereo) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  GlazeState& g = glaze();
  struct PageDef {
    int id;
    DLGPROC proc;
  };
  std::vector<PageDef> defs = {{IDD_ANALYZER, guarded_page<analyzer_page, analyzer_fill>},
                               {IDD_LEVEL, guarded_page<level_page, level_refill>},
                               {IDD_STYLE, guarded_page<style_page, style_fill>},
                               {IDD_COLOUR, guarded_page<colour_page, colour_draw>}};
  if (stereo) defs.push_back({IDD_STEREO, guarded_page<stereo_page, stereo_fill>});
  defs.push_back({IDD_PROFILES_PAGE, guarded_page<profiles_page>});
  std::vector<PROPSHEETPAGEA> pages(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    PROPSHEETPAGEA& p = pages[i];
    p = PROPSHEETPAGEA{};
    p.dwSize = sizeof p;
    p.hInstance = g.instance;
    p.pszTemplate = MAKEINTRESOURCEA(defs[i].id);
    p.pfnDlgProc = defs[i].proc;
  }
  const bool running = g.window != nullptr;
  g.sheet_modeless = running;
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE | PSH_NOAPPLYNOW | (running ? PSH_MODELESS : 0);
  h.hwndParent = running ? g.window : (module ? module->parent : nullptr);
  h.hInstance = g.instance;
  h.pszCaption = stereo ? kStereoTitle : kMonoTitle;
  h.nPages = static_cast<UINT>(pages.size());
  h.nStartPage = 0;
  h.ppsp = pages.data();
  const INT_PTR r = PropertySheetA(&h);
  if (running && r != 0 && r != -1) {
    g.sheet = reinterpret_cast<HWND>(r);
    start_sheet_keys();
  }
  if (!running) g.sheet = nullptr;
}
