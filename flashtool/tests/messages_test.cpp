/*
 * Checks the wording of the message catalogue by comparing its results with literal strings. A
 * table pairs a row, a language byte and a way of composing with the expected text, and one helper
 * turns each table entry into the matching catalogue call. Language bytes count from 0 while
 * catalogue columns count from 1, so byte 3 reads column 4. Separate tests cover lookups outside
 * the table, the heading, unknown language bytes and the conversion of single-byte text to UTF-8.
 */
#include <gtest/gtest.h>

#include "flashtool/messages.h"

namespace {

enum class Form { kPlain, kPort, kStage, kError, kAfterMaker, kBeforeMaker };

// The form decides whether arg is used: plain and maker samples carry 0 there and compose never
// reads it.
struct Sample {
  int row;
  uint8_t language;
  Form form;
  int arg;  // port, stage or error value
  const char* expected;
};

// Both maker forms insert the fixed name "Orvane", so expected strings in the table must contain
// it. kPlain has no case of its own and lands in default.
std::string compose(const MessageCatalogue& m, const Sample& s) {
  switch (s.form) {
    case Form::kPort: return m.with_port(s.row, s.arg);
    case Form::kStage: return m.with_stage(s.row, s.arg);
    case Form::kError: return m.with_error(s.row, s.arg);
    case Form::kAfterMaker: return m.after_maker(s.row, "Orvane");
    case Form::kBeforeMaker: return m.before_maker(s.row, "Orvane");
    default: return m.text(s.row);
  }
}

// At least one sample of every row, every language, and every composition.
const Sample kSamples[] = {
    {0, 0, Form::kPlain, 0, "Debug mode is active."},
    {0, 3, Form::kPlain, 0, "Il modulo per eliminazione errori (debug) e' attivo."},
    {1, 1, Form::kPlain, 0, "Drücken Sie den FLASH! Button um das ausgewählte Modem zu flashen."},
    {2, 1, Form::kPlain, 0, "Stellen Sie sich sicher, dass das richtige Modem ausgewählt wurde und klicken Sie anschliessend auf den \"FLASH!\" Button."},
    {3, 2, Form::kPlain, 0, "Aucun modem trouvé qui puisse être flashé."},
    {4, 1, Form::kPlain, 0, "Stellen Sie sicher, dass Ihr Modem eingeschalten ist und klicken Sie anschlieesend auf den Button \"Start Over\"."},
    {4, 4, Form::kPlain, 0, "Aseguresé que el modem este ionstalado y apriete el boton de \"Start Over\"."},
    {5, 0, Form::kStage, 1, "Flash data integrity check passed..  (1)"},
    {5, 3, Form::kStage, 2, "Controllo dei dati \"flash\" passato..  (2)"},
    {6, 0, Form::kError, 2, "Flash data integrity check failed.  Failure code  2"},
    {6, 1, Form::kError, 32, "Beim überprüfen der Flash-Daten ist ein Fehler aufgetreten.  Der Fehlercode lautet   32"},
    {7, 4, Form::kPlain, 0, "Flashing boot código..."},
    {8, 1, Form::kPlain, 0, "Überprüfe die Flash-Daten..."},
    {9, 2, Form::kPlain, 0, "La programmation par flash a échoué."},
    {10, 1, Form::kPlain, 0, "Der Hauptcode wird nun geflasht..."},
    {11, 4, Form::kPlain, 0, "Escribiendo de nuero el templet del NVRAM 0 y 1..."},
    {12, 3, Form::kPlain, 0, "Reset automatico del modem..."},
    {13, 2, Form::kPlain, 0, "Echec..."},
    {14, 3, Form::kPlain, 0, "Completo."},
    {14, 4, Form::kPlain, 0, "Completo."},
    {15, 4, Form::kPlain, 0, "Fila del \"flash\" que mando trenes buen resultado."},
    {16, 0, Form::kPlain, 0, "Flash file upload did not complete successfully."},
    {17, 0, Form::kAfterMaker, 0, "Orvane flash utility initialized..."},
    {17, 2, Form::kAfterMaker, 0, "Orvane utilitaire de flash démarré..."},
    {18, 3, Form::kPort, 4, "Accesso al modulo \"Flash\" su COM4."},
    {19, 2, Form::kPlain, 0, "Ce modem n'accepte pas les commandes de flash."},
    {20, 1, Form::kPlain, 0, "COM-Port kann nicht geöffnet werden -- Abbruch."},
    {21, 2, Form::kStage, 1, "Flash du code n°1..  (1)"},
    {22, 0, Form::kStage, 2, "Modem needs flash update #1..  (2)"},
    {23, 3, Form::kPlain, 0, "Modem non risponde -- abortire"},
    {24, 1, Form::kPort, 2, "Programmiere FLASHROM...2."},
    {25, 0, Form::kPlain, 0, "Modem is not responding..."},
    {26, 4, Form::kPlain, 0, "Modem en el modo de mandar..."},
    {27, 2, Form::kPlain, 0, "Le modem répond correctement.  Démarrage du modem."},
    {28, 1, Form::kPlain, 0, "Der Flash-Code ist beschädigt."},
    {29, 0, Form::kPort, 2, "No device present on COM2."},
    {30, 4, Form::kPort, 3, "El artifacto esta presente en el COM3."},
    {31, 1, Form::kPort, 1, "Das Modem an COMx befindet sich im Flash-Modus... zurücksetzen1."},
    {32, 1, Form::kPlain, 0, "Der Flash-Code an COMx ist beschädigt"},
    {33, 3, Form::kPlain, 0, "Il codice modem su COMx e' mancante."},
    {34, 3, Form::kAfterMaker, 0, "Orvane modem found."},
    {35, 2, Form::kPlain, 0, "No modem found."},
    {36, 4, Form::kBeforeMaker, 0, "Modem is not a Orvane."},
};

// A fresh catalogue per sample keeps the language of one entry from leaking into the next.
TEST(MessageCatalogue, SamplesOfEveryRowLanguageAndComposition) {
  for (const Sample& s : kSamples) {
    MessageCatalogue m;
    m.set_language_byte(s.language);
    // The cast to int matters because a uint8_t would be streamed as a character, not as a number.
    EXPECT_EQ(compose(m, s), s.expected) << "row " << s.row << " language " << int(s.language);
  }
}

// The catalogue is read directly here, bypassing the language choice, so the column is the 1-based
// one.
TEST(MessageCatalogue, EveryEntryIsPresentAndTheEnglishOnlyRowsAgree) {
  for (int row = 0; row < kMessageCount; ++row) {
    for (int column = 1; column <= kLanguageCount; ++column) {
      EXPECT_STRNE(catalogue_entry(row, column), "") << row << "/" << column;
    }
  }
  // These rows hold the same text in all columns, which is why the sample for row 35 with the
  // French byte 2 still expects "No modem found."
  for (int row = 34; row <= 36; ++row) {
    for (int column = 2; column <= kLanguageCount; ++column) {
      EXPECT_STREQ(catalogue_entry(row, column), catalogue_entry(row, 1));
    }
  }
  // The blanks at the edges separate the text from the maker name: "Orvane" plus " flash utility
  // initialized..." needs no extra space from the caller.
  EXPECT_STREQ(catalogue_entry(17, 1), " flash utility initialized...") << "leading blank kept";
  EXPECT_STREQ(catalogue_entry(36, 1), "Modem is not a ") << "trailing blank kept";
  // A row or column outside the table must give an empty string, not a null pointer, since
  // EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(catalogue_entry(37, 1), "");
  EXPECT_STREQ(catalogue_entry(0, 0), "");
  EXPECT_STREQ(catalogue_entry(0, 6), "");
}

// A new catalogue starts in column 1 before any language byte is set. Of bytes 0 to 4, 3 alone
// selects a different heading.
TEST(MessageCatalogue, ItalianChangesTheHeadingOnly) {
  MessageCatalogue m;
  EXPECT_EQ(m.column(), 1);
  EXPECT_STREQ(m.heading(), "Modem Type Installed");
  for (uint8_t language = 0; language < 5; ++language) {
    m.set_language_byte(language);
    EXPECT_EQ(m.column(), language + 1);
    EXPECT_STREQ(m.heading(), language == 3 ? "Tipi Di Modem Installato" : "Modem Type Installed");
  }
}

// The column keeps the unknown value while the texts fall back: byte 255 gives column 256, so the
// column must be held in a type wider than a byte.
TEST(MessageCatalogue, LanguageByteAboveFourFallsBackToEnglish) {
  for (int language : {5, 17, 255}) {
    MessageCatalogue m;
    m.set_language_byte(static_cast<uint8_t>(language));
    EXPECT_EQ(m.column(), language + 1);
    EXPECT_STREQ(m.text(kMsgComplete), "Complete.");
    // The fallback has to work for composed messages as well as for plain text.
    EXPECT_EQ(m.with_port(kMsgNoDeviceOnPort, 1), "No device present on COM1.");
    EXPECT_STREQ(m.heading(), "Modem Type Installed");
  }
}

// Bytes 0xFC and 0xE9 equal their Unicode code points, but 0x80 and 0x99 need a table, becoming
// U+20AC and U+2122. Byte 0x81 has no character in Windows-1252 and becomes U+FFFD, encoded as EF
// BF BD.
TEST(AnsiToUtf8, Windows1252BytesBecomeUtf8) {
  EXPECT_EQ(ansi_to_utf8("plain"), "plain");
  EXPECT_EQ(ansi_to_utf8("\xfc\xe9"), "üé");
  EXPECT_EQ(ansi_to_utf8("\x80\x99"), "€™");
  EXPECT_EQ(ansi_to_utf8("\x81"), "\xEF\xBF\xBD");
}

}  // namespace
