/*
 * Plays two advertising clients in memory and raises their callbacks from inside the calls
 * themselves. The mediation client shows an ad only after initialise() and while its type is
 * marked ready; the type then stays in showing until close() clears it.
 */
#include "platform/services/ad_clients.h"

namespace gy {

void AdMediationClient::show_consent() {
  const auto& answer = consent_answer ? receiver_.consent_agreed : receiver_.consent_refused;
  if (answer) answer();
}

void AdMediationClient::initialise(const std::string& t, const std::string& id) {
  initialised = true;
  types = t;
  app_id = id;
}

bool AdMediationClient::is_ready(const std::string& type) const {
  if (!initialised) return false;
  const auto it = ready_.find(type);
  return it != ready_.end() && it->second;
}

void AdMediationClient::show(const std::string& type) {
  if (!is_ready(type)) {
    if (receiver_.interstitial_failed) receiver_.interstitial_failed(type, "stand-in");
    return;
  }
  showing = type;
  shown.push_back(type);
  if (receiver_.interstitial_started) receiver_.interstitial_started(type, "stand-in");
}

void AdMediationClient::close() {
  if (showing.empty()) return;
  const std::string type = showing;
  // Cleared before the callbacks run, so an ad that one of them shows is not wiped here; the copy
  // keeps the old type for them.
  showing.clear();
  if (type == "Rewarded" && receiver_.rewarded_completed) receiver_.rewarded_completed("stand-in", "coins", reward_value);
  if (receiver_.interstitial_closed) receiver_.interstitial_closed(type, "stand-in");
}

void InterstitialClient::load() {
  ++loads;
  if (!fill || loaded) return;
  loaded = true;
  if (on_loaded) on_loaded();
}

void InterstitialClient::show() {
  if (!loaded) return;
  // Showing uses up the loaded ad, so each show needs a load() that was filled.
  loaded = false;
  showing = true;
  ++shows;
  if (on_opened) on_opened();
}

void InterstitialClient::close() {
  if (!showing) return;
  showing = false;
  if (on_closed) on_closed();
}

}  // namespace gy
