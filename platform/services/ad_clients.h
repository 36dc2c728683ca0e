#pragma once
// Local stand-ins of the two advertising clients the game talks to: the mediation client (consent
// dialog, video, interstitial and rewarded ads, their events) and a second, interstitial-only
// client. Nothing leaves the machine: readiness is set by whoever runs the game (tests, a player's
// setting), a shown ad is a full-screen overlay until it is closed, and closing raises the events
// a real client raises.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gy {

class AdMediationClient {
 public:
  struct Receiver {
    std::function<void(const std::string& type, const std::string& provider)> interstitial_started,
        interstitial_closed, interstitial_failed, interstitial_clicked, first_interstitial_loaded;
    std::function<void(const std::string& provider, const std::string& currency, double value)> rewarded_completed;
    std::function<void()> banner_loaded, banner_clicked;
    std::function<void(const std::string& error)> banner_failed;
    std::function<void()> consent_agreed, consent_refused;
  };

  void set_logging(bool on) { logging = on; }
  void set_testing(bool on) { testing = on; }
  void prepare_consent() { consent_prepared = true; }
  void disable_device_info() { device_info = false; }
  void set_receiver(Receiver r) { receiver_ = std::move(r); }
  // The consent dialog; the stand-in answers it at once with `consent_answer`.
  void show_consent();
  void set_targeting(const std::string& name, const std::string& value) { targeting[name] = value; }
  void initialise(const std::string& types, const std::string& app_id);
  bool is_ready(const std::string& type) const;
  // Shows a full-screen ad of the type (ready or not, as a real client may try).
  void show(const std::string& type);
  // The player closes the ad shown: a rewarded one reports its reward first.
  void close();

  // ---- the stand-in's own controls and record ----
  void set_ready(const std::string& type, bool ready) { ready_[type] = ready; }
  bool consent_answer = true;
  bool logging = false, testing = false, consent_prepared = false, device_info = true;
  bool initialised = false;
  std::string app_id, types;
  std::map<std::string, std::string> targeting;
  std::string showing;              // the type of the ad on screen; empty when none
  std::vector<std::string> shown;   // every ad shown, by type
  double reward_value = 1;          // the currency value a completed rewarded ad reports

 private:
  Receiver receiver_;
  std::map<std::string, bool> ready_;
};

class InterstitialClient {
 public:
  std::function<void()> on_loaded, on_opened, on_closed;
  void initialise(const std::string& app_id) { this->app_id = app_id; }
  void set_unit(const std::string& unit) { this->unit = unit; }
  // Loads an interstitial; the stand-in has it at once when `fill` is set.
  void load();
  void show();
  void close();

  bool fill = false;
  bool loaded = false, showing = false;
  int loads = 0, shows = 0;
  std::string app_id, unit;
};

}  // namespace gy
