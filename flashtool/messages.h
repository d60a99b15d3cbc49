#pragma once
// The event-log catalogue: 37 messages in the languages below. One payload speaks one language, taken
// from its trailer's language byte; the operator and the system language play no part.
//
// Text encoding: the catalogue is kept in UTF-8 in this source (the original texts are
// Windows-1252 and convert one to one). Every text handed to FlashForm is UTF-8; the Win32 shell
// converts with MultiByteToWideChar(CP_UTF8) and shows it through the wide-character calls, so the
// accented letters appear correctly whatever the system code page. Trailer strings (maker, model)
// are bytes from the payload and are passed on as they are; messages.h offers `ansi_to_utf8` for them.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

constexpr int kMessageCount = 37;

// The languages of the catalogue: a payload's language byte, and (one more) its catalogue column.
enum Language : uint8_t { kEnglish, kGerman, kFrench, kItalian, kSpanish };
// Their names, by language byte; everything else that counts or names the languages is taken from here.
inline constexpr const char* kLanguageNames[] = {"English", "German", "French", "Italian", "Spanish"};
constexpr int kLanguageCount = static_cast<int>(std::size(kLanguageNames));
static_assert(kSpanish + 1 == kLanguageCount, "one name per language");
// The name of a language byte; nullptr for a byte beyond the languages.
constexpr const char* language_name(unsigned language) {
  return language < static_cast<unsigned>(kLanguageCount) ? kLanguageNames[language] : nullptr;
}

// Rows of the catalogue, named after their English text.
enum MessageId : int {
  kMsgDebugModeActive = 0,
  kMsgPressFlashButton = 1,
  kMsgEnsureCorrectModem = 2,
  kMsgNoModemsToFlash = 3,
  kMsgEnsureModemInstalled = 4,
  kMsgIntegrityPassed = 5,
  kMsgIntegrityFailed = 6,
  kMsgFlashingBootCode = 7,
  kMsgCheckingIntegrity = 8,
  kMsgProgrammingFailed = 9,
  kMsgFlashingMainCode = 10,
  kMsgRewritingNvram = 11,
  kMsgResettingModem = 12,
  kMsgFailure = 13,
  kMsgComplete = 14,
  kMsgUploadSent = 15,
  kMsgUploadIncomplete = 16,
  kMsgUtilityInitialized = 17,
  kMsgEnteringFlashMode = 18,
  kMsgNoFlashCapability = 19,
  kMsgCannotOpenPort = 20,
  kMsgUpdateNotNeeded = 21,
  kMsgUpdateNeeded = 22,
  kMsgNotRespondingAborting = 23,
  kMsgProgrammingFlashrom = 24,
  kMsgNotResponding = 25,
  kMsgCommandMode = 26,
  kMsgStartingModemCode = 27,
  kMsgModemCodeCorrupt = 28,
  kMsgNoDeviceOnPort = 29,
  kMsgDeviceOnPort = 30,
  kMsgFlashModeOnPort = 31,
  kMsgCorruptOnPort = 32,
  kMsgMissingOnPort = 33,
  kMsgModemFound = 34,
  kMsgNoModemFound = 35,
  kMsgModemIsNotA = 36,
};

// The raw catalogue entry, UTF-8; `column` 1..kLanguageCount (a language byte + 1), row 0..36.
// Out-of-range arguments give "".
const char* catalogue_entry(int row, int column);

// Port-table heading, replaced in Italian only.
constexpr const char* kHeadingDefault = "Modem Type Installed";
constexpr const char* kHeadingItalian = "Tipi Di Modem Installato";

// Texts outside the catalogue (English only).
constexpr const char* kExtractingWav = "Extracting WAV file.";
constexpr const char* kIncorrectUtility = "Incorrect flash utility for modem.";

// The current language column and composition of report lines. Composition is concatenation only:
// no separators are added beyond the ones written here.
class MessageCatalogue {
 public:
  // Column = language byte + 1 (1 at start-up). A byte beyond the languages keeps that column
  // (for the verbose dump) but every lookup falls back to English, so a hostile payload never
  // yields empty log lines.
  void set_language_byte(uint8_t language) { column_ = language + 1; }
  void reset() { column_ = kEnglish + 1; }
  int column() const { return column_; }
  bool italian() const { return column_ == kItalian + 1; }
  const char* heading() const { return italian() ? kHeadingItalian : kHeadingDefault; }

  // The entry of the current column (English when the column is beyond the languages).
  const char* text(int row) const;
  // text + port digit(s) + "."  (rows 18, 24, 29, 30, 31)
  std::string with_port(int row, int port) const;
  // text + ".  (1)" or ".  (2)"  (rows 5, 21, 22)
  std::string with_stage(int row, int stage) const;
  // text + " " + decimal error value  (row 6)
  std::string with_error(int row, long error) const;
  // maker + text  (rows 17, 34)
  std::string after_maker(int row, std::string_view maker) const;
  // text + maker + "."  (row 36)
  std::string before_maker(int row, std::string_view maker) const;

 private:
  int column_ = 1;
};

// Windows-1252 bytes (payload strings) to UTF-8, so every text given to the window is UTF-8.
std::string ansi_to_utf8(std::string_view ansi);
