#pragma once
// CSchedulerDlg (the scheduler window with its schedule list and waiter), CScheduleTimeDlg and
// CAlarmDlg.
#include <windows.h>

#include <functional>
#include <memory>

#include "soiree/party_engine.h"
#include "soiree/player_link.h"
#include "soiree/scheduler.h"
#include "soiree/services.h"
#include "win32common/dialog_object.h"
#include "soiree/win32/song_list_box.h"

// What the scheduler works with: the main window's player, party, played list and services.
struct SchedulerContext {
  FileSystem& files;
  Clock& clock;
  PartyEngine& party;
  CPlayerLink& link;
  WindowSide& window;
  SongList& played;
  // The scheduler window has closed itself (the owner drops the object later).
  std::function<void()> closed;
};

class CSchedulerDlg : public ScheduleSide {
 public:
  explicit CSchedulerDlg(SchedulerContext context);
  ~CSchedulerDlg() override;
  bool create();
  HWND hwnd() const { return hwnd_; }
  // Asks first unless `ask` is false; ends chain and waiter, destroys the window. False when
  // the user said No.
  bool close(bool ask);

  std::unique_ptr<Progress> create_progress() override;
  void scheduler_to_front() override;
  Asker& asker() override { return asker_; }

 private:
  friend INT_PTR CALLBACK dialog_object_proc<CSchedulerDlg>(HWND, UINT, WPARAM, LPARAM);
  INT_PTR handle(UINT msg, WPARAM wparam, LPARAM lparam);
  void command(int id, int code);
  void edit_time();
  void add_tip(int id, const char* text);

  SchedulerContext ctx_;
  HWND hwnd_ = nullptr;
  HWND tips_ = nullptr;
  CSongListBox list_;
  BoxAsker asker_;
  ScheduleEngine engine_;
};

// The alarm dialog over `settings`; returns when closed.
void run_alarm_dialog(HWND owner, AlarmSettings& settings);
