#pragma once
// The two checks that decide whether the payload fits the chosen modem: the country check (the
// modem's "ATY14" country code must be one the images were built for) and the per-stage model
// check (the "ATI0" product-code reply must contain the image's model text).
#include <string>

#include "messages.h"
#include "modem_dialogue.h"
#include "payload.h"

// Names of the 50 country codes 000..049, shown only in the verbose dump.
const char* country_name(int code);
// The three-digit code text of entry `code` ("000".."049").
std::string country_code_text(int code);

enum class CountryResult { kMatch, kMismatch, kPortFailed };

// Chooses `port`, pauses 200 ms, and queries "ATY14" once for each candidate country whose flag is
// set, in increasing order, for codes 000..024 only (flags at 25 and above never match). A payload
// whose only flag is 0 (US/Canada) matches whatever the modem answers. kPortFailed when the port
// cannot be opened for the first query.
CountryResult country_check(ModemDialogue& modem, const PayloadTrailer& trailer, int port);

struct ModelCheck {
  bool needed = false;
  std::string log_line;  // message 21 or 22 with the stage suffix; empty when nothing was asked
};

// Model check of `stage` (1 boot, 2 main) with model text `model`. With the ignore-model flag the
// image is needed and nothing is sent or logged. Otherwise: pause 200 ms and 500 ms, "ATI0", and a
// wait of 27 ticks for "ERROR" or the model text; only the model text makes the image needed. An
// empty model text can never be found.
ModelCheck model_check(ModemDialogue& modem, const MessageCatalogue& messages, bool ignore_model,
                       const std::string& model, int stage);
