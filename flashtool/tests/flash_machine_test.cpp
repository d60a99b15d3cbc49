#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "flashtool/modem_checks.h"
#include "hex_fixture.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

// The two images differ in length and content, so an upload of the wrong one, or of one image
// twice, fails the comparison.
const std::string kBootHex = make_intel_hex(6000, 1);
const std::string kMainHex = make_intel_hex(40000, 2);

// COM1 missing, COM2 the modem, COM3 silent, COM4 missing.
void one_modem_on_com2(FlashRig& rig) {
  // The modem and window arrays count from 0, so index 1 is COM2, while the machine's functions
  // take port numbers: present(1) is COM1. A missing port and a silent one differ in the log, as
  // the next list shows.
  rig.bank.modems[0].exists = false;
  rig.bank.modems[2].silent = true;
  rig.bank.modems[3].exists = false;
}

// The start most tests share: one modem on COM2 (the rest of the rig set as the test made it),
// a payload of `trailer` with the boot image given and the main image, the scan run: FLASH! is next.
void scan_with_one_modem(FlashRig& rig, const PayloadTrailer& trailer = standard_trailer(),
                         const std::string& boot_hex = kBootHex) {
  one_modem_on_com2(rig);
  rig.pack(trailer, boot_hex, kMainHex);
  rig.start_and_scan();
}

// The result includes `first` itself. When the line was never logged the result is empty, so a
// comparison with a non-empty list fails instead of reading past the end.
Lines after(const Lines& log, const std::string& first) {
  auto it = std::find(log.begin(), log.end(), first);
  return Lines(it, log.end());
}

// The missing ports COM1 and COM4 add no line, whereas the silent COM3 does. The name in the
// greeting comes from the trailer's maker text.
const Lines kScanLog = {
    "Orvane Tallis flash utility initialized...",
    "Device present on COM2.",
    "No device present on COM3.",
    "Press the FLASH! button to begin flashing the currently selected modem.",
};

// The number in brackets tells the stages apart, (1) for boot and (2) for main; the "#1" is the
// same in both.
const Lines kBootStageLog = {
    "Flash data integrity check passed..  (1)",
    "Entering FLASH mode on COM2.",
    "Modem needs flash update #1..  (1)",
    "Programming FLASHROM on COM2.",
    "Flash file upload sent successfully.",
    "Checking modem integrity...",
    "Modem responded correctly -- starting modem code.",
};

// Resetting and completion belong to this list because they happen once per run, after the last
// image.
const Lines kMainStageLog = {
    "Flash data integrity check passed..  (2)",
    "Entering FLASH mode on COM2.",
    "Modem needs flash update #1..  (2)",
    "Programming FLASHROM on COM2.",
    "Flash file upload sent successfully.",
    "Checking modem integrity...",
    "Modem responded correctly -- starting modem code.",
    "Resetting modem...",
    "Complete.",
};

template <class Part>
Part concat(std::initializer_list<Part> parts) {
  Part all;
  for (const Part& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Lines concat(std::initializer_list<Lines> parts) { return concat<Lines>(parts); }

using States = std::vector<FlashState>;
using S = FlashState;
const States kScanStates = {S::kStartUp,   S::kProbeCom1, S::kProbeCom2,   S::kProbeCom3,
                            S::kProbeCom4, S::kScanSummary, S::kWaitForOperator};
// The boot stage up to its upload, its upload and verdict, and the main stage to the end.
const States kBootUntilUpload = {S::kExtractBoot, S::kUnpackBoot, S::kEnterBootStage};
const States kBootUpload = {S::kUploadBoot, S::kBootVerdict};
const States kMainStage = {S::kExtractMain, S::kUnpackMain, S::kEnterMainStage, S::kUploadMain,
                           S::kMainVerdict,  S::kRestore,   S::kEnd};

TEST(FlashSequence, NormalRunFlashesBootAndMainImages) {
  FlashRig rig;
  scan_with_one_modem(rig);
  EXPECT_EQ(rig.states, kScanStates);
  EXPECT_EQ(rig.window.log, kScanLog);
  EXPECT_EQ(rig.window.port_text[0], "No modem found.");
  EXPECT_EQ(rig.window.port_text[1], "Orvane Tallis modem found.");
  EXPECT_EQ(rig.window.port_text[2], "No modem found.");
  EXPECT_TRUE(rig.window.checked[1]);
  EXPECT_TRUE(rig.window.check_enabled[1]);
  EXPECT_FALSE(rig.window.check_enabled[2]);
  EXPECT_TRUE(rig.window.enabled(FlashButton::kFlash)) << "one identified modem: ticked and FLASH! enabled";
  EXPECT_TRUE(rig.window.enabled(FlashButton::kStartOver));
  EXPECT_FALSE(rig.machine.timer_on());

  rig.click_flash();
  EXPECT_EQ(rig.states,
            concat<States>({{S::kCheckCountry}, kBootUntilUpload, kBootUpload, {S::kAfterBoot}, kMainStage}));
  EXPECT_EQ(rig.window.log, concat({kScanLog, kBootStageLog, kMainStageLog}));

  const SimModem& modem = rig.bank.modems[1];
  ASSERT_EQ(modem.uploads.size(), 2u);
  EXPECT_EQ(modem.uploads[0], kBootHex) << "the modem receives exactly the unpacked boot HEX file";
  EXPECT_EQ(modem.uploads[1], kMainHex);
  EXPECT_EQ(modem.commands, (Lines{"AT", "ATI3", "ATY14", "ATGBOOT5", "ATI0", "AT{A}", "ATGM", "ATGBOOT5", "ATI0",
                                   "AT{A}", "ATGM", "AT&F1S0=0&W&F2S0=0&W1YZ"}));
  EXPECT_EQ(rig.bank.speed, 115200);
  EXPECT_EQ(rig.uploader.started, (Lines{"c:\\~1~Z~6~X.$$$", "c:\\~1~Z~6~2.$$$"}));
  EXPECT_EQ(rig.files.existing(), Lines{"flashtool.exe"}) << "no temporary file is left";
  EXPECT_EQ(rig.window.gauge_peak, static_cast<int64_t>(kMainHex.size()));
  EXPECT_EQ(rig.window.gauge_max, static_cast<int64_t>(kMainHex.size()));
  EXPECT_EQ(rig.window.gauge, 0);
  EXPECT_FALSE(rig.window.progress_visible);
  EXPECT_TRUE(rig.window.enabled(FlashButton::kStartOver));
  EXPECT_TRUE(rig.window.enabled(FlashButton::kQuit));
  EXPECT_FALSE(rig.window.enabled(FlashButton::kFlash));
  EXPECT_FALSE(rig.bank.is_open());
  EXPECT_FALSE(rig.machine.timer_on());
  // Every pause and wait ran on the simulated clock: well over the 5 s + 2 x 4 s of fixed pauses.
  EXPECT_GT(rig.clock.now_ms(), 15000u);
}

TEST(FlashSequence, QuitComesBackRightAfterASuccessfulUpload) {
  FlashRig rig;
  scan_with_one_modem(rig);
  rig.window.trace.clear();
  rig.click_flash();
  const Lines& t = rig.window.trace;
  auto sent = std::find(t.begin(), t.end(), "Flash file upload sent successfully.");
  ASSERT_NE(sent, t.end());
  EXPECT_EQ(*(sent + 1), "<Quit on>");
  EXPECT_EQ(*(sent + 2), "Checking modem integrity...");
  EXPECT_EQ(t.front(), "<Quit off>");
}

TEST(FlashSequence, NoBootImageGoesStraightToTheMainImage) {
  FlashRig rig;
  scan_with_one_modem(rig, standard_trailer(), "");
  rig.click_flash();
  EXPECT_EQ(rig.states, concat<States>({{S::kCheckCountry}, kMainStage}));
  EXPECT_EQ(rig.files.created.count("c:\\~1~Z~6~Z.$$$"), 0u) << "the boot archive is never written";
  EXPECT_EQ(after(rig.window.log, "Flash data integrity check passed..  (2)"), kMainStageLog);
  ASSERT_EQ(rig.bank.modems[1].uploads.size(), 1u);
  EXPECT_EQ(rig.bank.modems[1].uploads[0], kMainHex);
}

TEST(FlashSequence, EmptyBootModelSkipsTheBootImageUnlessModelsAreIgnored) {
  for (const bool ignore : {false, true}) {
    FlashRig rig;
    PayloadTrailer t = standard_trailer();
    t.boot_model = "";
    t.ignore_model = ignore;
    scan_with_one_modem(rig, t);
    rig.click_flash();
    EXPECT_EQ(rig.states[1], ignore ? S::kExtractBoot : S::kExtractMain);
    EXPECT_EQ(rig.bank.modems[1].uploads.size(), ignore ? 2u : 1u);
    const auto& commands = rig.bank.modems[1].commands;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATI0"), ignore ? 0 : 1) << "ignore-model asks nothing";
    EXPECT_FALSE(rig.window.has_line("Modem needs flash update #1..  (1)"));
  }
}

TEST(FlashSequence, BootImageNotNeededSendsAtgmWithoutWaitingAndGoesOn) {
  FlashRig rig;
  rig.bank.modems[1].ati0 = "Q7-V90";  // main model only
  scan_with_one_modem(rig);
  rig.click_flash();
  EXPECT_EQ(rig.states, concat<States>({{S::kCheckCountry}, kBootUntilUpload, {S::kAfterBoot}, kMainStage}));
  EXPECT_EQ(after(rig.window.log, "Flash data integrity check passed..  (1)"),
            concat({{"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM2.",
                     "Modem does not need flash update #1..  (1)"},
                    kMainStageLog}));
  EXPECT_EQ(rig.bank.modems[1].commands,
            (Lines{"AT", "ATI3", "ATY14", "ATGBOOT5", "ATI0", "ATGM", "ATGBOOT5", "ATI0", "AT{A}", "ATGM",
                   "AT&F1S0=0&W&F2S0=0&W1YZ"}));
  EXPECT_EQ(rig.files.existing(), Lines{"flashtool.exe"});
}

TEST(FlashSequence, ModemInBootLoaderWithCorruptCodeIsFlashedWithoutAtgboot5) {
  FlashRig rig;
  rig.bank.modems[0].in_boot_loader = true;
  rig.bank.modems[0].code = SimModem::Code::kCorrupt;
  // The modem still reports corrupt code after the boot image. That must not stop the run, because
  // the main image is what replaces the code.
  rig.bank.modems[0].atgm_after_flash = "Corrupt";
  // Called after the fields above are set, so that the modem starts from them.
  rig.bank.modems[0].power_up();
  for (int i = 1; i < 4; ++i) rig.bank.modems[i].exists = false;
  rig.pack(standard_trailer(), kBootHex, kMainHex);
  rig.start_and_scan();
  EXPECT_EQ(rig.window.log, (Lines{"Orvane Tallis flash utility initialized...",
                                   "Modem is in flash mode... resetting COM1.", "Modem code is corrupt on COM",
                                   "Press the FLASH! button to begin flashing the currently selected modem."}));
  EXPECT_TRUE(rig.machine.boot_mode(1));
  EXPECT_TRUE(rig.machine.identified(1)) << "identified by its Boot> reply to ATI3";
  rig.click_flash();
  const auto& commands = rig.bank.modems[0].commands;
  // The modem is in its boot loader already, and the corrupt reply after the first image means it
  // is still there for the second, so neither stage sends the command.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "ATGBOOT5"), 0);
  ASSERT_EQ(rig.bank.modems[0].uploads.size(), 2u);
  EXPECT_EQ(rig.bank.modems[0].uploads[1], kMainHex);
  EXPECT_TRUE(rig.window.has_line("Modem code is corrupt."));
  EXPECT_EQ(rig.window.log.back(), "Complete.");
}

TEST(FlashSequence, BootLoaderWithIntactCodeIsPresentButNotBootMode) {
  FlashRig rig;
  rig.bank.modems[0].in_boot_loader = true;
  rig.bank.modems[0].power_up();
  for (int i = 1; i < 4; ++i) rig.bank.modems[i].exists = false;
  rig.pack(standard_trailer(), kBootHex, kMainHex);
  rig.start_and_scan();
  EXPECT_TRUE(rig.machine.present(1));
  EXPECT_FALSE(rig.machine.boot_mode(1));
  EXPECT_TRUE(rig.machine.identified(1));
  // The ATGM during the scan takes the modem out of the boot loader, because its code is intact.
  // ATI3 is then answered normally, and the port is not kept in boot mode.
  EXPECT_EQ(rig.bank.modems[0].commands, (Lines{"AT", "ATGM", "ATI3"}));
}

TEST(FlashSequence, ModemAnsweringOkToAtgmEndsThroughFailure) {
  FlashRig rig(/*verbose=*/true);
  rig.bank.modems[1].atgm_after_flash = "OK";
  scan_with_one_modem(rig);
  rig.click_flash();
  EXPECT_EQ(rig.states,
            concat<States>({{S::kCheckCountry}, kBootUntilUpload, kBootUpload, {S::kNoModemAnswer, S::kEnd}}));
  const Lines tail = after(rig.window.log, "Checking modem integrity...");
  EXPECT_EQ(tail, (Lines{"Checking modem integrity...", "Modem is in command mode...", "Failure...", "Complete."}));
  EXPECT_EQ(rig.bank.modems[1].uploads.size(), 1u) << "the main image is not flashed";
  EXPECT_EQ(rig.files.existing(), Lines{"flashtool.exe"});
}

// One row of the failure table. The fault is introduced after a good scan, so each row starts from
// the same log and the same selected modem.
struct FailureCase {
  const char* name;
  std::function<void(FlashRig&)> setup;  // after the scan, before FLASH!
  Lines expected_tail;                   // the log from the first line after the scan
  std::vector<std::string> files_left;   // besides flashtool.exe
};

TEST(FlashSequence, FailureTable) {
  const FailureCase cases[] = {
      {"port cannot be opened at all",
       [](FlashRig& r) { r.bank.refuse_opens_from = r.bank.opens; },
       {"Could not open COM port -- aborting.", "Complete."},
       {}},
      {"ERROR to ATGBOOT5",
       [](FlashRig& r) { r.bank.modems[1].atgboot5_reply = "ERROR"; },
       {"Flash data integrity check passed..  (1)", "Modem does not support FLASH capability.", "Complete."},
       {}},
      {"no answer to ATGBOOT5",
       [](FlashRig& r) { r.bank.modems[1].atgboot5_reply = ""; },
       {"Flash data integrity check passed..  (1)", "Modem does not support FLASH capability.", "Complete."},
       {}},
      {"no answer to AT{A}",
       [](FlashRig& r) { r.bank.modems[1].at_a_reply = ""; },
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM2.",
        "Modem needs flash update #1..  (1)", "Modem not responding -- aborting.", "Complete."},
       {"C_drive_~1~Z~6~X.$$$"}},
      {"ERROR to AT{A}",
       [](FlashRig& r) { r.bank.modems[1].at_a_reply = "ERROR"; },
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM2.",
        "Modem needs flash update #1..  (1)", "Modem does not support FLASH capability.", "Complete."},
       {"C_drive_~1~Z~6~X.$$$"}},
      {"main model not in the ATI0 reply",
       [](FlashRig& r) { r.bank.modems[1].ati0 = "P2109-K56"; },
       concat({kBootStageLog,
               {"Flash data integrity check passed..  (2)", "Entering FLASH mode on COM2.",
                "Modem does not need flash update #1..  (2)", "Complete."}}),
       {}},
      {"upload fails: the verdict is still awaited",
       [](FlashRig& r) { r.uploader.fail = true; },
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM2.",
        "Modem needs flash update #1..  (1)", "Programming FLASHROM on COM2.",
        "Flash file upload did not complete successfully.", "Checking modem integrity...",
        "Modem is not responding...", "Complete."},
       {}},
      {"No RX data timeout",
       [](FlashRig& r) { r.bank.modems[1].verdict = "No RX data timeout"; },
       {"Flash data integrity check passed..  (1)", "Entering FLASH mode on COM2.",
        "Modem needs flash update #1..  (1)", "Programming FLASHROM on COM2.", "Flash file upload sent successfully.",
        "Flash programming was not successful.", "Modem responded correctly -- starting modem code.",
        "Flash data integrity check passed..  (2)", "Entering FLASH mode on COM2.",
        "Modem needs flash update #1..  (2)", "Programming FLASHROM on COM2.", "Flash file upload sent successfully.",
        "Flash programming was not successful.", "Modem responded correctly -- starting modem code.",
        "Resetting modem...", "Complete."},
       {}},
      {"program file cannot be opened for extraction",
       [](FlashRig& r) { r.files.program_open_error = 32; },
       {"Flash data integrity check failed.  Failure code  32", "Complete."},
       {}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlashRig rig;
    scan_with_one_modem(rig);
    c.setup(rig);
    rig.click_flash();
    EXPECT_EQ(after(rig.window.log, kScanLog.back()), concat({{kScanLog.back()}, c.expected_tail}));
    EXPECT_EQ(rig.machine.state(), S::kEnd);
    EXPECT_FALSE(rig.machine.timer_on());
    EXPECT_TRUE(rig.window.enabled(FlashButton::kStartOver));
    EXPECT_TRUE(rig.window.enabled(FlashButton::kQuit));
    EXPECT_FALSE(rig.bank.is_open());
    Lines expected_files = c.files_left;
    expected_files.push_back("flashtool.exe");
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(rig.files.existing(), expected_files);
  }
}

TEST(FlashSequence, NoReplyToAtAShowsNoModemInThePortBox) {
  FlashRig rig;
  rig.bank.modems[1].at_a_reply = "";
  scan_with_one_modem(rig);
  rig.click_flash();
  EXPECT_EQ(rig.window.port_text[1], "No modem found.");
}

TEST(FlashSequence, CountryMismatchPlaysTheWarningAndEndsTheProgram) {
  FlashRig rig(/*verbose=*/true);
  rig.bank.modems[1].country = "009";
  scan_with_one_modem(rig);
  rig.click_flash();
  EXPECT_TRUE(rig.machine.ended());
  EXPECT_TRUE(rig.window.closed);
  EXPECT_EQ(rig.window.error_boxes, Lines{"Incorrect flash utility for modem."});
  EXPECT_TRUE(rig.window.sound_playing_during_box);
  EXPECT_FALSE(rig.window.sound_playing);
  EXPECT_EQ(rig.window.sound_played, std::string(rig.sound.begin(), rig.sound.end()))
      << "the sound is found exactly where the trailer lengths put it";
  EXPECT_EQ(rig.window.log.back(), "Extracting WAV file.");
  EXPECT_EQ(rig.files.existing(), Lines{"flashtool.exe"});
  EXPECT_TRUE(rig.bank.modems[1].uploads.empty());
  rig.machine.on_timer();
  rig.machine.on_start_over_clicked();
  EXPECT_FALSE(rig.machine.timer_on()) << "nothing runs after the exit";
}

// `queries` is the number of commands the modem must have received, which shows how far the check
// went as well as what it decided.
struct CountryCase {
  std::vector<int> flags;
  const char* modem_code;
  CountryResult expected;
  int queries;
};

// One query is expected per flag set from 0 to 24. Flags {0, 16} against "020" cost two and fail.
// Flags {0, 30} cost one, because 30 is beyond the range that is asked, yet that flag still
// cancels the exception for flag 0 alone.
TEST(CountryCheck, Rules) {
  const CountryCase cases[] = {
      {{16}, "016", CountryResult::kMatch, 1},
      {{3, 16}, "016", CountryResult::kMatch, 2},   // one fresh query per candidate, in order
      {{3}, "016", CountryResult::kMismatch, 1},
      {{0}, "016", CountryResult::kMatch, 1},       // US/Canada alone passes whatever the answer
      {{0, 16}, "020", CountryResult::kMismatch, 2},
      {{0, 30}, "020", CountryResult::kMismatch, 1},  // flag 0 plus any other is no exception
      {{25}, "025", CountryResult::kMismatch, 0},   // codes from 025 on are never asked
      {{30, 49}, "030", CountryResult::kMismatch, 0},
      {{24}, "024", CountryResult::kMatch, 1},
      {{}, "016", CountryResult::kMismatch, 0},
  };
  for (const CountryCase& c : cases) {
    FakeClock clock;
    ModemBank bank(clock);
    bank.modems[1].country = c.modem_code;
    ModemDialogue modem(bank, clock);
    PayloadTrailer t;
    // The trailer starts without countries, so exactly the listed flags are set.
    for (int f : c.flags) t.countries[f] = true;
    // The last argument is the port number, so COM2 is asked, which is modems[1].
    EXPECT_EQ(country_check(modem, t, 2), c.expected) << c.modem_code << " flags " << c.flags.size();
    EXPECT_EQ(static_cast<int>(bank.modems[1].commands.size()), c.queries);
  }
}

TEST(ModelCheck, EmptyModelIsNeverFoundAndIgnoreAsksNothing) {
  FakeClock clock;
  ModemBank bank(clock);
  ModemDialogue modem(bank, clock);
  MessageCatalogue messages;
  modem.choose(1);
  ASSERT_TRUE(modem.open());
  // An empty string would count as found in any reply under a plain substring search, so it needs
  // a rule of its own.
  EXPECT_FALSE(model_check(modem, messages, false, "", 2).needed);
  const ModelCheck found = model_check(modem, messages, false, "v90", 1);
  EXPECT_TRUE(found.needed) << "case is ignored";
  EXPECT_EQ(found.log_line, "Modem needs flash update #1..  (1)");
  const ModelCheck ignored = model_check(modem, messages, true, "", 2);
  EXPECT_TRUE(ignored.needed);
  EXPECT_EQ(ignored.log_line, "");
  // Two commands for three calls: the empty model still asks the modem, the ignored check does
  // not.
  EXPECT_EQ(bank.modems[0].commands.size(), 2u);
}

TEST(Scan, TwoModemsLogMessage2AndTheHigherPortIsTicked) {
  // COM2 and COM3 keep their working modems, while COM1 is missing and COM4 is silent.
  FlashRig rig;
  rig.bank.modems[0].exists = false;
  rig.bank.modems[3].silent = true;
  rig.pack(standard_trailer(), kBootHex, kMainHex);
  rig.start_and_scan();
  EXPECT_EQ(rig.window.log.back(), "Ensure that the correct modem is selected, and press the FLASH! button.");
  // Both boxes can be ticked by the operator, but the scan leaves just one ticked, so there is a
  // single target.
  EXPECT_FALSE(rig.window.checked[1]);
  EXPECT_TRUE(rig.window.checked[2]);
  EXPECT_TRUE(rig.window.check_enabled[1]);
  EXPECT_TRUE(rig.window.check_enabled[2]);
  EXPECT_FALSE(rig.window.check_enabled[3]);
  EXPECT_EQ(rig.machine.identified_count(), 2);

  // The operator picks COM2: COM3 is cleared; the flash goes to COM2.
  rig.machine.on_check_clicked(2, true);
  EXPECT_TRUE(rig.window.checked[1]);
  EXPECT_FALSE(rig.window.checked[2]);
  EXPECT_TRUE(rig.window.enabled(FlashButton::kFlash));
  rig.machine.on_check_clicked(2, false);
  EXPECT_FALSE(rig.window.enabled(FlashButton::kFlash)) << "unticking the only ticked box disables FLASH!";
  // Ticked again because the click below needs a selected modem.
  rig.machine.on_check_clicked(2, true);
  rig.click_flash();
  EXPECT_EQ(rig.machine.selected_port(), 2);
  EXPECT_EQ(rig.bank.modems[1].uploads.size(), 2u);
  // COM3 was the scan's own choice; the operator's later choice has to win completely.
  EXPECT_TRUE(rig.bank.modems[2].uploads.empty());
}

TEST(Scan, ModemOfAnotherMakerCannotBeChosen) {
  FlashRig rig;
  rig.bank.modems[1].ati3 = "Other Corp 33.6";
  scan_with_one_modem(rig);
  EXPECT_EQ(rig.window.port_text[1], "Modem is not a Orvane Tallis.");
  EXPECT_FALSE(rig.machine.identified(2));
  EXPECT_FALSE(rig.window.check_enabled[1]);
  EXPECT_EQ(after(rig.window.log, "No device present on COM3."),
            (Lines{"No device present on COM3.", "No modems found to FLASH.",
                   "Ensure that you have your modem installed and press the \"Start Over\" button.", "Complete."}));
  EXPECT_EQ(rig.states.back(), S::kEnd);
  EXPECT_TRUE(rig.window.enabled(FlashButton::kStartOver));
  EXPECT_FALSE(rig.window.enabled(FlashButton::kFlash));
}

TEST(Scan, StartOverClearsEverythingAndScansAgain) {
  FlashRig rig;
  scan_with_one_modem(rig);
  rig.machine.on_start_over_clicked();
  EXPECT_TRUE(rig.window.log.empty());
  EXPECT_EQ(rig.window.port_text[1], "");
  EXPECT_FALSE(rig.window.checked[1]);
  EXPECT_FALSE(rig.window.check_enabled[1]);
  EXPECT_FALSE(rig.window.enabled(FlashButton::kFlash));
  EXPECT_FALSE(rig.window.enabled(FlashButton::kStartOver));
  EXPECT_EQ(rig.machine.state(), S::kStartUp);
  rig.states.clear();
  rig.run();
  EXPECT_EQ(rig.states, kScanStates);
  EXPECT_EQ(rig.window.log, kScanLog);
  EXPECT_TRUE(rig.window.checked[1]);
}

TEST(Scan, VerboseModeDumpsTheTrailerAndEchoesTheModem) {
  FlashRig rig(/*verbose=*/true);
  rig.bank.modems[1].reply_delay_ms = 0;
  rig.bank.modems[1].verdict = "No RX data timeout";
  PayloadTrailer t = standard_trailer();
  t.language = 3;
  t.countries[0] = true;
  scan_with_one_modem(rig, t);
  const std::string boot_length = std::to_string(rig.machine.trailer().boot_length);
  const std::string main_length = std::to_string(rig.machine.trailer().main_length);
  EXPECT_EQ(Lines(rig.window.log.begin(), rig.window.log.begin() + 10),
            (Lines{"Orvane Tallis utilita \"Flash\" inizializzata...", "Boot Length  = " + boot_length,
                   "Main Length  = " + main_length, "Boot Model   = P2109", "Main Model   = V90",
                   "Ignore Model = False", "Built For    = Field upgrade", "ATI3 Response= Orvane Tallis",
                   "Language     = Italian", "Countries    = US/CanadaGermany"}));
  EXPECT_EQ(rig.window.heading, "Tipi Di Modem Installato");
  EXPECT_EQ(rig.window.log[rig.window.log.size() - 2],
            "Il modulo per eliminazione errori (debug) e' attivo.");
  rig.click_flash();
  EXPECT_TRUE(rig.window.has_line("Lampeggiamento codice \"Boot\"..."));
  EXPECT_TRUE(rig.window.has_line("Lampeggiamento codice principale..."));
  EXPECT_TRUE(rig.window.has_line("Riscrivere maschera NVRAM 0 e 1..."));
  EXPECT_TRUE(rig.window.has_line("No RX data timeout")) << "the receive echo logged the verdict line";
  EXPECT_TRUE(rig.window.has_line("Il programma del \"Flash\" non ha avuto successo."))
      << "...and the wait still saw it";
}

TEST(Quit, DuringAStepEndsItAtOnceAndNothingRunsAfterwards) {
  FlashRig rig;
  one_modem_on_com2(rig);
  rig.bank.modems[1].silent = true;
  rig.pack(standard_trailer(), kBootHex, kMainHex);
  rig.machine.start();
  rig.machine.on_timer();  // state 0
  int idles_after_quit = -1;
  rig.clock.on_idle = [&] {
    if (idles_after_quit >= 0) {
      ++idles_after_quit;
    } else if (rig.machine.state() == FlashState::kProbeCom2 && rig.bank.is_open()) {
      EXPECT_TRUE(rig.machine.busy());
      rig.machine.on_quit_clicked();  // the operator quits while COM2's "AT" is awaited
      idles_after_quit = 0;
    }
  };
  rig.run();
  EXPECT_EQ(idles_after_quit, 0) << "no wait or pause idles once Quit was clicked";
  EXPECT_FALSE(rig.machine.busy());
  EXPECT_FALSE(rig.machine.timer_on());
  EXPECT_FALSE(rig.bank.is_open());
  EXPECT_EQ(rig.states, (States{S::kProbeCom1, S::kProbeCom2}));
}

TEST(Verbose, SwitchIsSlashUdInAnyCase) {
  // The whole argument has to match: a longer word, a missing slash or a dash is refused, while
  // letter case does not matter.
  for (const char* yes : {"/ud", "/UD", "/Ud"}) EXPECT_TRUE(is_verbose_switch(yes)) << yes;
  for (const char* no : {"", "ud", "/u", "/udx", "-ud"}) EXPECT_FALSE(is_verbose_switch(no)) << no;
}

TEST(StartUp, UnreadableTrailerMeansNoImagesEnglishNoCountries) {
  FlashRig rig;
  one_modem_on_com2(rig);
  // Four bytes cannot hold a trailer, so the machine goes on with the default one instead of
  // giving up.
  rig.files.write("flashtool.exe", "tiny");
  rig.start_and_scan();
  EXPECT_EQ(rig.machine.trailer(), PayloadTrailer{});
  // The greeting starts with the maker text, which is empty here, so the line begins with a blank.
  EXPECT_EQ(rig.window.log.front(), " flash utility initialized...");
  EXPECT_EQ(rig.files.existing(), Lines{"flashtool.exe"}) << "the scratch copy of the trailer is gone";
}

TEST(StartUp, LeftOverTemporaryFilesAreCleanedUp) {
  FlashRig rig;
  one_modem_on_com2(rig);
  rig.pack(standard_trailer(), kBootHex, kMainHex);
  for (const char* name : kCleanUpList) rig.files.write(name, "stale");
  rig.machine.start();
  rig.machine.on_timer();  // state 0 only
  EXPECT_EQ(rig.files.existing(), Lines{"flashtool.exe"});
  EXPECT_EQ(rig.machine.state(), S::kProbeCom1);
}

}  // namespace
