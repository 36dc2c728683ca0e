#pragma once
// Advertising: the ad policy `AdController` (one shared instance) in front of the mediation
// client, `ads_manager` (tag "ads") in front of the interstitial-only client, and the
// rewarded-offer controller `billing` (tag "billing") that runs the offers of the editor's shop,
// silver and fuel windows. All three live from their creation to the end of the run.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/services/ad_clients.h"

namespace gy {

struct AdController : ComponentOf<AdController> {
  GY_COMPONENT_NAME("AdController")
  static AdController* instance;  // the one live ad policy

  bool debug = false;  // verbose log, and an ad is asked for even when none is ready
  bool test = false;
  std::string appID = "gearyard-local";
  std::string debugColorHEX = "33691E";
  std::string debugPrefix;
  int countForAd = 0;  // starts of play since the play counter's last full-screen ad
  int coinsForRewardedAd = 100;
  bool ready = false;  // whether the local stand-in has ads to show (scene value)
  std::vector<std::function<void()>> OnRewardedUser;
  std::vector<std::function<void()>> OnInterstitialClosedCallBack;
  AdMediationClient client;

  static void handlers(Handlers<AdController>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void start() override;
  void on_destroy() override;

  bool HasRewardedAd() const { return client.is_ready("Rewarded"); }
  void ShowRewardedAd();
  bool HasVideoAd() const { return client.is_ready("Video") || client.is_ready("Interstitial"); }
  void ShowVideoAd();
  int getCountAd() const { return countForAd; }
  void incrementCountAd() { ++countForAd; }
  void clearCountAd() { countForAd = 0; }
  // The stand-in's overlay: its close button, or the player's back key.
  void CloseAd();

 private:
  void log(const std::string& line) const;
  void show_overlay(bool on);
};

struct ads_manager : ComponentOf<ads_manager> {
  GY_COMPONENT_NAME("ads_manager")
  bool ads_ready = false;
  std::string app_id = "gearyard-local", unit_id = "interstitial";
  InterstitialClient client;

  static void handlers(Handlers<ads_manager>& h);
  void fields(FieldVisitor& f) override;
  void start() override;
  void ShowADS();
  void OnSceneLoaded(int scene_number);
};

struct billing : ComponentOf<billing> {
  GY_COMPONENT_NAME("billing")
  ObjRef cam, main_gui, analit, loading_splash;
  std::string offer_cost = "1 Ad";
  std::string sku;
  int countAd = 0, howMuchAd = 0;

  static void handlers(Handlers<billing>& h);
  void fields(FieldVisitor& f) override { f("offer_cost", offer_cost); }
  void on_destroy() override;
  void OnSceneLoaded(int scene_number);

  void TrueBay(const std::string& id);
  void BaySilver();
  void GetFreeMoney();
  void TrueGetMoneyBack();
  void TrueGetFreeFuel();
  // Run when a full-screen ad closes while an offer runs.
  void OnRewardWatchComplete();

  // How many extra ads an offer needs after the first; -1 for an unknown offer.
  static int extra_ads(const std::string& id);

 private:
  void event(const std::string& category, const std::string& text);
  void subscribe(AdController& ads);
  void grant();
  void free_ad(bool pays);
  void ad_error();
  bool offer_running_ = false;  // an offer waits for its ads: its reward is paid once, at the end
  bool free_running_ = false;   // a free-money ad is on screen
  bool subscribed_ = false;
};

}  // namespace gy
