#pragma once
// CMainDlg: Soiree's main window with its three lists, play controls, fields, menus and keys,
// and the scheduler and alarm windows it opens. Its members are defined in three files by job:
// main_dlg.cpp (lifetime and messages), main_dlg_commands.cpp, main_dlg_view.cpp.
#include <windows.h>

#include <memory>
#include <string>

#include "soiree/field_texts.h"
#include "soiree/party_engine.h"
#include "soiree/player_link.h"
#include "soiree/scheduler.h"
#include "soiree/std_services.h"
#include "win32common/dialog_object.h"
#include "soiree/win32/resource.h"
#include "soiree/win32/song_list_box.h"
#include "soiree/win32/win32_services.h"

class CSchedulerDlg;

class CMainDlg : public WindowSide {
 public:
  explicit CMainDlg(std::string start_dir);
  ~CMainDlg() override;
  // Creates the window (modeless; the program's message loop serves it).
  HWND create();
  HWND hwnd() const { return hwnd_; }
  HACCEL keys() const { return keys_; }
  HWND scheduler_window() const;
  HACCEL scheduler_keys() const { return scheduler_keys_; }

  // WindowSide
  void on_window(const std::function<void()>& work) override { run_on_window(work); }
  void enable(Ctl control, bool enabled) override;
  void set_caption(Ctl control, const std::string& text) override;
  void set_next_hint(const std::string& text) override;
  void set_title(const std::string& text) override;
  void start_blink(int timer) override;
  void stop_blink(int timer) override;
  void start_thread(std::function<void()> work) override { start_worker(std::move(work)); }
  void wait_serving(int ms) override { wait_serving_ms(ms); }
  void tell(const std::string& text) override;

 private:
  // The first control id of each list's row: main, support, played.
  static constexpr int kRowBase[3] = {IDC_ROW_MAIN, IDC_ROW_SUPPORT, IDC_ROW_PLAYED};
  static constexpr UINT_PTR kAlarmTimer = 1;
  static constexpr UINT_PTR kBlinkTimer0 = 100;  // + the number of the blinking button's timer
  // Posted by tell(): lParam a heap copy of the text, shown and freed by the window.
  static constexpr UINT kTellMessage = WM_APP + 3;

  // main_dlg.cpp: the window's life, its messages, the scheduler and alarm windows.
  friend INT_PTR CALLBACK dialog_object_proc<CMainDlg>(HWND, UINT, WPARAM, LPARAM);
  INT_PTR handle(UINT msg, WPARAM wparam, LPARAM lparam);
  void init();
  void add_tip(int id, const char* text);
  void alarm_dialog();
  void fire_alarm(int list, int action);
  void open_scheduler();
  void scheduler_closed();
  void exit();

  // main_dlg_commands.cpp: what the buttons, the lists' rows, the menus and the keys do.
  void command(int id, int code, HWND control);
  void row_command(int row, int what, int code);
  void more_options();
  void menu_command(int id);
  void key_command(int id);
  void select_list(int row, bool focus);
  void play_selected(bool move);
  void play_in(int row, bool move);

  // main_dlg_view.cpp: what the window shows (for the party engine, too: WindowSide above).
  int control_id(Ctl c) const;
  void blink(int timer);
  void title_for_row(int row);
  void update_time_field(int row, bool total);
  void update_alarm_field();
  void show_told(LPARAM text);

  SongList& list(int row) { return lists_[row]->model(); }
  SongList& played() { return lists_[2]->model(); }
  ListId selected_id() const { return static_cast<ListId>(selected_ + 1); }

  std::string start_dir_;
  HWND hwnd_ = nullptr;
  HWND tips_ = nullptr;
  HACCEL keys_ = nullptr;
  HACCEL scheduler_keys_ = nullptr;
  HICON icon_ = nullptr;
  Win32FileSystem files_;
  SystemClock clock_;
  Win32Transport transport_;
  Win32LinkUi link_ui_;
  CPlayerLink link_{transport_, link_ui_};
  std::unique_ptr<CSongListBox> lists_[3];
  PartyEngine party_;
  AlarmWatcher alarm_;
  std::unique_ptr<CSchedulerDlg> scheduler_;
  int selected_ = 0;  // 0 main, 1 support, 2 played
  std::string alarm_text_;
  std::string next_hint_storage_[2];
  bool exiting_ = false;
};
