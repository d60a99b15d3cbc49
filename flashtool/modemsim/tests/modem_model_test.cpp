/*
 * Exercises the modem model on a fake clock, without a terminal or real waiting. Each test sends
 * text through a bench that moves time in small steps, collects the answers, and stores recorded
 * commands, upload bytes and verdicts for comparison. Wait times are therefore part of the
 * expectations: a wait must be long enough for a delayed answer to become due, or short enough to
 * show that it has not.
 */
#include "modem_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using modemsim::ModemConfig;
using modemsim::ModemModel;
using modemsim::Scenario;

// Drives one model on a fake clock and keeps what it records.
struct Bench {
  // Echo is off by default so that expected strings hold replies alone. The recorder hooks capture
  // this, so a Bench must stay where it was constructed.
  explicit Bench(Scenario s, bool echo = false) {
    ModemConfig c;
    c.scenario = s;
    c.echo = echo;
    c.maker = "Orvane Tallis";
    c.product = "OTB1 OTM1";
    c.country = 16;
    config = c;
    modemsim::ModemRecorder r;
    r.command = [this](const std::string& line) { commands.push_back(line); };
    r.upload_bytes = [this](int n, const uint8_t* d, size_t size) { uploads[n].append(d, d + size); };
    r.upload_done = [this](int n, bool ok) { verdicts[n] = ok; };
    model = std::make_unique<ModemModel>(config, r);
  }

  // Sends text, lets `wait_ms` pass, returns everything answered meanwhile.
  std::string send(const std::string& text, int64_t wait_ms = 20) {
    model->receive(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now);
    return run(wait_ms);
  }
  std::string run(int64_t wait_ms) {
    // Collects what is due already, before the clock moves.
    std::string out = model->take_output(now);
    const int64_t end = now + wait_ms;
    while (now < end) {
      // Time moves in whole steps of 10 ms, so a wait of 1 or 5 still advances the clock by 10.
      now += 10;
      model->advance(now);
      out += model->take_output(now);
    }
    return out;
  }

  ModemConfig config;
  std::unique_ptr<ModemModel> model;
  int64_t now = 1000;
  std::vector<std::string> commands;
  std::map<int, std::string> uploads;
  std::map<int, bool> verdicts;
};

// Two data records and the end record, 79 bytes with their line ends.
const std::string kHex =
    ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
    ":0400100010111213A6\r\n"
    ":00000001FF\r\n";

TEST(ModemModel, CommandModeAnswersWithCrLfAroundEachReply) {
  struct Case {
    Scenario scenario;
    const char* command;
    const char* answer;
    bool in_boot_loader = false;  // ATGBOOT5 first
  } cases[] = {
      {Scenario::kNormal, "AT\r", "\r\nOK\r\n"},
      {Scenario::kNormal, "at\r", "\r\nOK\r\n"},
      {Scenario::kNormal, "ATI3\r", "\r\nOrvane Tallis\r\n\r\nOK\r\n"},
      {Scenario::kNormal, "ATI0\r", "\r\nOTB1 OTM1\r\n\r\nOK\r\n"},
      {Scenario::kNormal, "ATY14\r", "\r\n016\r\n\r\nOK\r\n"},
      {Scenario::kNormal, "ATGM\r", "\r\nOK\r\n"},
      {Scenario::kNormal, "AT{A}\r", "\r\nERROR\r\n"},
      {Scenario::kNormal, "AT&F1S0=0&W&F2S0=0&W1YZ\r", "\r\nOK\r\n"},
      {Scenario::kNormal, "HELLO\r", "\r\nERROR\r\n"},
      {Scenario::kNormal, "ATGBOOT5\r", "\r\nBoot>"},
      {Scenario::kWrongCountry, "ATY14\r", "\r\n009\r\n\r\nOK\r\n"},
      {Scenario::kNoModel, "ATI0\r", "\r\nGENERIC\r\n\r\nOK\r\n"},
      {Scenario::kOtherMaker, "ATI3\r", "\r\nQuillon Data Systems\r\n\r\nOK\r\n"},
      {Scenario::kErrorBoot, "ATGBOOT5\r", "\r\nERROR\r\n"},
      {Scenario::kSilent, "AT\r", ""},
      {Scenario::kBootCorrupt, "AT\r", "\r\nBoot>"},
      {Scenario::kBootCorrupt, "ATGM\r", "\r\nCorrupt\r\n\r\nBoot>"},
      {Scenario::kBootMissing, "ATGM\r", "\r\nMissing\r\n\r\nBoot>"},
      {Scenario::kBootIntact, "ATGM\r", "\r\nStarting Modem Code\r\n"},
      {Scenario::kBootCorrupt, "ATI3\r", "\r\nERROR\r\n\r\nBoot>"},
      {Scenario::kBootCorrupt, "ATY14\r", "\r\n016\r\n\r\nBoot>"},
      {Scenario::kErrorProg, "AT{A}\r", "\r\nERROR\r\n\r\nBoot>", true},
      {Scenario::kNoProg, "AT{A}\r", "", true},
      {Scenario::kNormal, "ATI0\r", "\r\nOTB1 OTM1\r\n\r\nBoot>", true},
      {Scenario::kNoModel, "ATI0\r", "\r\nGENERIC\r\n\r\nBoot>", true},
  };
  // A fresh bench per row keeps a mode change in one case from affecting the next.
  for (const Case& c : cases) {
    Bench b(c.scenario);
    if (c.in_boot_loader) {
      // The prompt is due 50 ms after ATGBOOT5, so the default wait of 20 would return nothing.
      EXPECT_EQ(b.send("ATGBOOT5\r", 100), "\r\nBoot>");
    }
    EXPECT_EQ(b.send(c.command, 100), c.answer) << c.command;
    ASSERT_FALSE(b.commands.empty());
    // Compares with the text as sent, so the "at" row also proves that the recorder gets the
    // original case. The silent row shows that unanswered commands are recorded as well.
    EXPECT_EQ(b.commands.back() + "\r", c.command);
  }
}

TEST(ModemModel, EchoesCommandCharactersBeforeTheAnswer) {
  Bench b(Scenario::kNormal, /*echo=*/true);
  EXPECT_EQ(b.send("AT\r"), "AT\r\r\nOK\r\n");
  // The line feed is echoed but starts no command, so the count stays at one.
  EXPECT_EQ(b.send("\n"), "\n");
  EXPECT_EQ(b.commands.size(), 1u);
}

TEST(ModemModel, UploadIsRecordedExactlyAndVerdictFollowsTheEndRecord) {
  Bench b(Scenario::kNormal, /*echo=*/true);
  EXPECT_EQ(b.send("ATGBOOT5\r", 100), "ATGBOOT5\r\r\nBoot>");
  EXPECT_EQ(b.send("AT{A}\r"), "AT{A}\r\r\nProg HEX\r\n");
  // Sent in pieces, the way a paced upload arrives.
  std::string answered;
  // Twelve pieces, 10 ms apart on the bench clock. The end record is completed by the last one,
  // which leaves its 150 ms grace time still running when the loop ends.
  for (size_t at = 0; at < kHex.size(); at += 7) answered += b.send(kHex.substr(at, 7), 5);
  EXPECT_EQ(answered, "") << "no echo while receiving";
  // The verdict is due 350 ms after the end record: 150 of grace plus 200 of programming.
  EXPECT_EQ(b.run(1000), "\r\nProgram was successful\r\n\r\nBoot>");
  EXPECT_EQ(b.uploads[1], kHex);
  EXPECT_TRUE(b.verdicts[1]);
  EXPECT_EQ(b.model->mode(), ModemModel::Mode::kBoot);
  EXPECT_EQ(b.send("ATGM\r", 100), "ATGM\r\r\nStarting Modem Code\r\n");
  EXPECT_EQ(b.model->mode(), ModemModel::Mode::kCommand);
}

TEST(ModemModel, UploadWithoutEndRecordTimesOut) {
  Bench b(Scenario::kBootIntact);
  b.send("AT{A}\r");
  b.send(kHex.substr(0, 30));
  // The bytes arrived at 1020 and this run ends at 2040, short of the 1500 ms idle limit. The next
  // run passes 2520, where the upload is closed, and 2720, where the verdict is due.
  EXPECT_EQ(b.run(1000), "");
  EXPECT_EQ(b.run(2000), "\r\nNo RX data timeout\r\n\r\nBoot>");
  EXPECT_FALSE(b.verdicts[1]);
  EXPECT_EQ(b.uploads[1], kHex.substr(0, 30));
}

TEST(ModemModel, RxTimeoutScenarioRejectsACompleteUpload) {
  Bench b(Scenario::kRxTimeout);
  // The short wait leaves the prompt queued, yet AT{A} is accepted because the mode has already
  // changed. Prompt and "Prog HEX" both come out at 1050, during the discarded upload answer, so
  // the final check sees the verdict alone.
  b.send("ATGBOOT5\r");
  b.send("AT{A}\r");
  b.send(kHex);
  EXPECT_EQ(b.run(1000), "\r\nNo RX data timeout\r\n\r\nBoot>");
  EXPECT_EQ(b.uploads[1], kHex);
}

TEST(ModemModel, CorruptCodeIsRepairedByTheConfiguredUpload) {
  Bench b(Scenario::kBootCorrupt);
  // Relies on the default fixed_by_upload of 2. The first upload succeeds but ATGM still answers
  // "Corrupt" and stays in the boot loader, so the second AT{A} needs no ATGBOOT5.
  for (int upload = 1; upload <= 2; ++upload) {
    b.send("AT{A}\r");
    b.send(kHex, 1000);
    const std::string answer = b.send("ATGM\r", 100);
    EXPECT_EQ(answer, upload == 1 ? "\r\nCorrupt\r\n\r\nBoot>" : "\r\nStarting Modem Code\r\n") << upload;
  }
  EXPECT_EQ(b.uploads.size(), 2u);
}

TEST(ModemModel, GmOkScenarioLeavesTheBootLoaderAfterAnUpload) {
  Bench b(Scenario::kGmOk);
  b.send("ATGBOOT5\r", 100);
  b.send("AT{A}\r");
  // No prompt follows the verdict, and the plain OK to ATGM below confirms command mode.
  EXPECT_EQ(b.send(kHex, 1000), "\r\nProgram was successful\r\n");
  EXPECT_EQ(b.send("ATGM\r"), "\r\nOK\r\n");
}

TEST(ModemModel, BootLoaderReportsProgressEveryNRecords) {
  Bench b(Scenario::kBootIntact);
  b.model = nullptr;
  b.config.progress_every = 2;
  // The model takes its configuration at construction, so changing the interval means building a
  // new one. The empty recorder also covers running without hooks.
  b.model = std::make_unique<ModemModel>(b.config, modemsim::ModemRecorder{});
  b.send("AT{A}\r");
  EXPECT_EQ(b.send(kHex.substr(0, kHex.find(":00000001"))), "\r\nReceived 2 records\r\n");
}

TEST(ModemModel, HangUpScenarioGoesDeadDuringTheFirstUpload) {
  Bench b(Scenario::kHangUp);
  b.send("ATGBOOT5\r", 100);
  b.send("AT{A}\r");
  EXPECT_FALSE(b.model->hung_up());
  const std::string data(1500, 'A');
  // The 3000 ms wait exceeds the idle limit of 1500, so the empty answer and the empty verdict map
  // show that a dead line no longer times out.
  EXPECT_EQ(b.send(data, 3000), "");
  EXPECT_TRUE(b.model->hung_up());
  EXPECT_EQ(b.uploads[1].size(), 1000u);
  EXPECT_TRUE(b.verdicts.empty());
}

TEST(ModemModel, EndRecordSplitAcrossReadsAndLowerCaseIsRecognised) {
  Bench b(Scenario::kBootIntact);
  b.send("AT{A}\r");
  const std::string hex = ":0100000041BE\r\n:00000001ff\r\n";
  // One byte every 10 ms. The final line feed comes after the end record was recognised, but
  // within the grace time, so it is still recorded as part of the upload.
  for (char c : hex) b.send(std::string(1, c), 1);
  EXPECT_EQ(b.run(1000), "\r\nProgram was successful\r\n\r\nBoot>");
  EXPECT_EQ(b.uploads[1], hex);
}

}  // namespace
