#include "messages.h"

namespace {

// Rows 0..36, one column per language in the order of `Language` (UTF-8).
const char* const kCatalogue[kMessageCount][kLanguageCount] = {
    {"Debug mode is active.", "Debug-Modus aktiviert.", "Le mode DEBUG est actif.", "Il modulo per eliminazione errori (debug) e' attivo.", "Esta activo el modo de debug."},
    {"Press the FLASH! button to begin flashing the currently selected modem.", "Drücken Sie den FLASH! Button um das ausgewählte Modem zu flashen.", "Appuyez sur le bouton FLASH! pour commencer à flasher le modem sélectionné.", "Premere il pulsante FLASH! per far lampeggiare il modem correntemente selezionato.", "Apriete el boton de FLASH! para comensar a revelar la selecsion."},
    {"Ensure that the correct modem is selected, and press the FLASH! button.", "Stellen Sie sich sicher, dass das richtige Modem ausgewählt wurde und klicken Sie anschliessend auf den \"FLASH!\" Button.", "Vérifiez que le modem sélectionné est le bon, et appuyez sur FLASH!", "Assicurarsi che sia selezionato il modem corretto e premere FLASH!", "Este seguro que la selecsion de modem este corecto, entonse apriete el FLASH!"},
    {"No modems found to FLASH.", "Kein flashbares Modem gefunden.", "Aucun modem trouvé qui puisse être flashé.", "Nessun modem sta lampeggiando.", "No encuentro modem para FLASH."},
    {"Ensure that you have your modem installed and press the \"Start Over\" button.", "Stellen Sie sicher, dass Ihr Modem eingeschalten ist und klicken Sie anschlieesend auf den Button \"Start Over\".", "Vérifiez que votre modem est installé et pressez le bouton \"Start Over\".", "Assicurarsi che il suo modem e' installato e premere il pulsante \"Start Over\".", "Aseguresé que el modem este ionstalado y apriete el boton de \"Start Over\"."},
    {"Flash data integrity check passed.", "Keine Fehler beim überprüfen der Flash-Daten gefunden.", "Le test d'intégrité des données flashées a réussi.", "Controllo dei dati \"flash\" passato.", "Dato del \"flash\" paso el verificación del integridad."},
    {"Flash data integrity check failed.  Failure code ", "Beim überprüfen der Flash-Daten ist ein Fehler aufgetreten.  Der Fehlercode lautet  ", "Le test d'intégrité des données flashées a échoué.  Code d'erreur ", "Controllo dei dati \"Flash\" fallito.  Codice di fallimento ", "Dato del \"flash\" falló el verificación del integridad.  Verificación Código "},
    {"Flashing boot code...", "Bootcode wird geflasht...", "Flash du code de boot...", "Lampeggiamento codice \"Boot\"...", "Flashing boot código..."},
    {"Checking modem integrity...", "Überprüfe die Flash-Daten...", "Test d'intégrité du modem...", "Controllo dell'integrita' del modem...", "Verificando integridad del modem..."},
    {"Flash programming was not successful.", "Das flashen war nicht erfolgreich.", "La programmation par flash a échoué.", "Il programma del \"Flash\" non ha avuto successo.", "Programación del \"flash\" no comenso."},
    {"Flashing main code...", "Der Hauptcode wird nun geflasht...", "Flash du code principal...", "Lampeggiamento codice principale...", "Código principal \"flashing\"..."},
    {"Rewriting NVRAM templates 0 and 1...", "NVRAM Speicher 0 und 1 werden geschrieben...", "Réécriture des réglages 0 et 1 du modem...", "Riscrivere maschera NVRAM 0 e 1...", "Escribiendo de nuero el templet del NVRAM 0 y 1..."},
    {"Resetting modem...", "Modem zurücksetzen...", "Redémarrage du modem...", "Reset automatico del modem...", "Recomponiendo el modem..."},
    {"Failure...", "Fehler...", "Echec...", "Fallimento...", "Fracasó..."},
    {"Complete.", "Fertig.", "Terminé.", "Completo.", "Completo."},
    {"Flash file upload sent successfully.", "Code wurde erfolgreich geflasht.", "L'envoi du fichier de flash a réussi.", "Il \"Flash file\" caricato inviato con successo.", "Fila del \"flash\" que mando trenes buen resultado."},
    {"Flash file upload did not complete successfully.", "Beim flashen des Codes ist ein Fehler aufgetreten.", "L'envoi du fichier de flash a échoué.", "Il \"Flash file\" caricato non e' stato completato con successo.", "Fila del \"flash\" no completó."},
    {" flash utility initialized...", " Flash-Utility wird initialisiert...", " utilitaire de flash démarré...", " utilita \"Flash\" inizializzata...", " comensando el utilidad de Flash..."},
    {"Entering FLASH mode on COM", "Starte die Flash-Phase an COM", "Passage en mode FLASH sur le port COM", "Accesso al modulo \"Flash\" su COM", "Poniendo FLASH modo en COM"},
    {"Modem does not support FLASH capability.", "Das angeschlossene Modem ist kein FLASH-Modem.", "Ce modem n'accepte pas les commandes de flash.", "Il modem non sostiene la capacita' \"Flash\".", "Modem no sostiene el capabilidad de Flash."},
    {"Could not open COM port -- aborting.", "COM-Port kann nicht geöffnet werden -- Abbruch.", "Impossible d'ouvrir le port de communication -- Fin du programme.", "Non si puo' aprire l'uscita COM -- abortire.", "Parando, no podia encontrar el porte de COM."},
    {"Modem does not need flash update #1.", "Das Modem benötigt nicht das Flash-Update #1 -- Abbruch.", "Flash du code n°1.", "Modem non necessita dell'aggiornamento Flash #1.", "Modem no necesita actualización de Flash #1."},
    {"Modem needs flash update #1.", "Das Modem benötigt das Flash-Update #1.", "Le modem nécessite le flash du code n°1.", "Modem necessita dell'aggiornamento Flash #1.", "Modem necesita actualzación de Flash #1."},
    {"Modem not responding -- aborting.", "Das angeschlossene Modem reagiert nicht -- Abbruch.", "Le modem ne répond pas -- Fin du programme.", "Modem non risponde -- abortire", "Modem no esta respondiendo -- finalizando."},
    {"Programming FLASHROM on COM", "Programmiere FLASHROM...", "Programmation de la mémoire de flash sur COM", "Programmare FLASHROM su COM", "Programando FLASHROM en COM"},
    {"Modem is not responding...", "Das angeschlossene Modem reagiert nicht...", "Le modem ne répond pas...", "Modem non risponde...", "Modem no esta respondiendo..."},
    {"Modem is in command mode...", "Das Modem befindet sich im Befehlsmodus...", "Le modem est en mode commande...", "Modem in stato comando...", "Modem en el modo de mandar..."},
    {"Modem responded correctly -- starting modem code.", "Das Modem antwortet korrekt -- starte den Code.", "Le modem répond correctement.  Démarrage du modem.", "Il modem ha risposto correttamente -- inizia il codice del modem.", "Modem respondio correctamente -- comendando el codigo de modem."},
    {"Modem code is corrupt.", "Der Flash-Code ist beschädigt.", "Le code du modem est endommagé.", "Il codice del modem e' rovinato.", "El código del modem esta corrompido."},
    {"No device present on COM", "Kein Gerät gefunden an COM", "Pas de périphérique détecté sur COM", "Nessun apparecchio e' presente su COM", "El artifacto no esta presente en el COM"},
    {"Device present on COM", "Ein Gerät wurde gefunden an COM", "Périphérique détecté sur COM", "Apparecchio presente su COM", "El artifacto esta presente en el COM"},
    {"Modem is in flash mode... resetting COM", "Das Modem an COMx befindet sich im Flash-Modus... zurücksetzen", "Le modem sur COMx est en mode flash... Redémarrage.", "Modem su COMx in stato \"flash\"... si riassetta.", "Modem en COMx esta en el modo recomponiendo de flash."},
    {"Modem code is corrupt on COM", "Der Flash-Code an COMx ist beschädigt", "Le code du modem sur COMx est endommagé.", "Codice del modem su COMx e' rovinato.", "El codigo del modem en COMx esta corrompido."},
    {"Modem code is missing on COM", "Flash-Code an COMx nicht gefunden.", "Le code du modem sur COMx est absent.", "Il codice modem su COMx e' mancante.", "El codigo del modem no esta presente en COMx."},
    {" modem found.", " modem found.", " modem found.", " modem found.", " modem found."},
    {"No modem found.", "No modem found.", "No modem found.", "No modem found.", "No modem found."},
    {"Modem is not a ", "Modem is not a ", "Modem is not a ", "Modem is not a ", "Modem is not a "},
};

}  // namespace

// Rows count from 0 but columns from 1, hence the column - 1 in the lookup: row 14, column 3 reads
// kCatalogue[14][2], "Terminé.". Both bounds are tested before the table is touched, so a bad
// index gives an empty string and not a read outside the array. The pointer refers to a string
// literal, so it stays valid for the whole run and the caller must not free it. A table row left
// out would still compile, but the last entries would then be null pointers.
const char* catalogue_entry(int row, int column) {
  if (row < 0 || row >= kMessageCount || column < 1 || column > kLanguageCount) return "";
  return kCatalogue[row][column - 1];
}

const char* MessageCatalogue::text(int row) const {
  const int column = column_ >= 1 && column_ <= kLanguageCount ? column_ : kEnglish + 1;
  return catalogue_entry(row, column);
}

// Row 18 with port 2 in English gives "Entering FLASH mode on COM2.", since the text ends right
// where the digit belongs. A translation that ends differently still gets the digit and the full
// stop at its end.
std::string MessageCatalogue::with_port(int row, int port) const {
  return text(row) + std::to_string(port) + ".";
}

// The suffix is wrapped in std::string because text() returns a plain pointer, and two C strings
// cannot be added with +. The stage number is printed as given, without a range check.
std::string MessageCatalogue::with_stage(int row, int stage) const {
  return text(row) + std::string(".  (") + std::to_string(stage) + ")";
}

// The value is printed in decimal with a minus sign when negative, so -1 ends the line as "-1".
// Zero is printed like any other number; deciding whether there is an error at all is left to the
// caller.
std::string MessageCatalogue::with_error(int row, long error) const {
  return text(row) + std::string(" ") + std::to_string(error);
}

// The maker name comes first and the row supplies the gap: row 34 starts with a space, so "Acme"
// becomes "Acme modem found.". Removing that leading space from the table would run the two words
// together. An empty maker leaves the line starting with the space.
std::string MessageCatalogue::after_maker(int row, std::string_view maker) const {
  return std::string(maker) + text(row);
}

// Here the space sits at the end of the row, so row 36 with "Acme" gives "Modem is not a Acme.".
// The maker bytes are copied without conversion, so they need to be UTF-8 already if the whole
// line is to be UTF-8.
std::string MessageCatalogue::before_maker(int row, std::string_view maker) const {
  return text(row) + std::string(maker) + ".";
}

// Maps each input byte to one code point and writes that as one to three UTF-8 bytes. Run it once,
// and only on Windows-1252 input: "é" is the byte E9 and becomes C3 A9, but a second pass would
// treat those two bytes as separate characters and yield "Ã©". Catalogue texts are UTF-8 already
// and must not pass through here.
std::string ansi_to_utf8(std::string_view ansi) {
  // Windows-1252 0x80..0x9F; 0 marks the five unassigned codes, which become U+FFFD.
  static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  // A lower bound that is exact for pure ASCII; accented text makes the string grow past it, up to
  // three bytes for each input byte.
  out.reserve(ansi.size());
  for (const char ch : ansi) {
    // Plain char may be signed, in which case E9 would be negative and miss the range tests below.
    const auto b = static_cast<unsigned char>(ch);
    unsigned cp = b;
    // Only 80 to 9F need the table; from A0 upwards the byte value is already the Unicode code
    // point. Byte 92 reads kHigh[18], which is 2019, the right single quote, while 81 finds 0 and
    // becomes FFFD.
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two bytes also serve the table values below 800: byte 8A maps to 160 and is written as C5
      // A0.
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes are enough for the rest, because the largest value that can arrive here is
      // FFFD. For example, 2019 is written as E2 80 99.
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
