/*
 * Asks the modem for its country and product codes and compares the replies with what the payload
 * carries. Both checks send a command through ModemDialogue and wait for an expected text, so a
 * time-out counts as no match. country_check() selects the port, and model_check() then works on
 * whichever port is chosen.
 */
#include "modem_checks.h"

#include <cstdio>

namespace {

const char* const kCountryNames[24] = {
    "US/Canada", "Japan",   "Finland",       "Sweden",  "U.K.",    "Norway",        "Switzerland", "Netherlands",
    "South Africa", "Italy", "New Zealand", "Czechoslovaki", "Belgium", "Denmark", "Australia", "France",
    "Germany",   "International", "Austria", "Ireland", "Spain",   "Portugal",      "Asean",       "Korea",
};

// Only codes up to this one are ever asked for.
constexpr int kLastQueriedCountry = 24;

}  // namespace

const char* country_name(int code) {
  if (code < 0 || code >= kCountryFlagCount) return "";
  return code < 24 ? kCountryNames[code] : "Undefined";
}

std::string country_code_text(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", code);
  return text;
}

CountryResult country_check(ModemDialogue& modem, const PayloadTrailer& trailer, int port) {
  modem.choose(port);
  modem.pause(200);
  CountryResult result = CountryResult::kMismatch;
  int i = 0;
  for (;;) {
    while (i <= 25 && !trailer.countries[i]) ++i;
    if (i >= 25) {
      result = CountryResult::kMismatch;
      break;
    }
    // The command is sent again for each candidate because a failed wait has already consumed the
    // previous reply.
    if (!modem.send("ATY14\r")) return CountryResult::kPortFailed;
    const int reply = modem.wait_for_any(country_code_text(i), kTicksShort);
    ++i;
    if (reply != 0) {
      result = CountryResult::kMatch;
      break;
    }
    result = CountryResult::kMismatch;
    if (i > kLastQueriedCountry) break;
  }
  // Reached after time-outs too, so a payload with only flag 0 set matches even a silent modem.
  // With flags 0 and 30 set, any_other becomes true and the mismatch stands.
  if (result == CountryResult::kMismatch && trailer.countries[0]) {
    bool any_other = false;
    for (int k = 1; k < kCountryFlagCount; ++k) any_other = any_other || trailer.countries[k];
    if (!any_other) result = CountryResult::kMatch;
  }
  return result;
}

ModelCheck model_check(ModemDialogue& modem, const MessageCatalogue& messages, bool ignore_model,
                       const std::string& model, int stage) {
  ModelCheck check;
  if (ignore_model) {
    check.needed = true;
    return check;
  }
  modem.pause(200);
  modem.pause(500);
  modem.send("ATI0\r");
  enum class ModelReply { kNone, kError, kModel };
  // The enumerators must follow the order of the alternatives: position 1 is kError, 2 is kModel,
  // and 0 is the time-out.
  check.needed = modem.wait_for<ModelReply>({modem_reply::kError, model}, kTicksModel) == ModelReply::kModel;
  check.log_line = messages.with_stage(check.needed ? kMsgUpdateNeeded : kMsgUpdateNotNeeded, stage);
  return check;
}
