/*
 * Runs the ads and the rewards they earn. A message from the editor's windows reaches billing,
 * which asks the shared AdController for a rewarded ad and joins its two callback lists once. The
 * client's events, wired up in AdController::start, come back through those lists, and two flags
 * in billing decide what they earn: one for an offer that counts closed ads, one for a free ad
 * that pays when watched to the end. Rewards leave as messages to the camera object. ads_manager
 * runs beside this with a client and a ready flag of its own.
 */
#include "app/ads.h"

#include "app/messages.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

namespace {

constexpr const char* kRewarded = "Rewarded";
constexpr const char* kVideo = "Video";
constexpr const char* kInterstitial = "Interstitial";

// The checks run from the object to its scene to the services, so a component outside a scene, or
// a scene without services, drops the line instead of following a null pointer.
void log_line(Component& c, const std::string& line) {
  if (c.object() && c.object()->scene() && c.scene().services()) c.scene().services()->log(line);
}

// Both markers must be in the template: find gives npos for a missing one, and replace then throws
// std::out_of_range.
std::string format2(std::string s, const std::string& a, const std::string& b) {
  s.replace(s.find("{0}"), 3, a);
  s.replace(s.find("{1}"), 3, b);
  return s;
}

}  // namespace

// ---- AdController ----

AdController* AdController::instance = nullptr;

void AdController::handlers(Handlers<AdController>& h) { h.on(msg::CloseAd, &AdController::CloseAd); }

void AdController::fields(FieldVisitor& f) {
  f("debug", debug);
  f("test", test);
  f("appID", appID);
  f("debugColorHEX", debugColorHEX);
  f("ready", ready);
}

void AdController::on_create() {
  // The first component made keeps the place. A later one takes its object out of the scene and
  // leaves instance alone, which is why start and on_destroy check for instance again before they
  // touch anything shared.
  if (instance && instance != this) {
    scene().remove(object());  // one ad policy for the whole run
    return;
  }
  instance = this;
  debugPrefix = "<color=#" + debugColorHEX + "><b>AdController:</b></color> ";
  for (const char* type : {kRewarded, kVideo, kInterstitial}) client.set_ready(type, ready);
}

void AdController::on_destroy() {
  if (instance != this) return;
  instance = nullptr;
  // The hook set in start captures this component, so it has to go before the component does;
  // otherwise the play counter would call into a dead object.
  if (object() && object()->scene() && scene().services()) scene().services()->show_video_ad = nullptr;
}

void AdController::log(const std::string& line) const { log_line(const_cast<AdController&>(*this), line); }

void AdController::start() {
  if (instance != this) return;
  AdMediationClient::Receiver r;
  auto logs = [this](const char* what) {
    return [this, what](const std::string& type, const std::string& provider) {
      log(format2(what, type, provider));
    };
  };
  r.interstitial_started = [this, logs](const std::string& type, const std::string& provider) {
    logs("OnInterstitialStarted: type {0}, provider: {1}")(type, provider);
    show_overlay(true);
  };
  r.interstitial_closed = [this, logs](const std::string& type, const std::string& provider) {
    logs("OnInterstitialClosed: type {0}, provider: {1}")(type, provider);
    // The overlay goes down before the callbacks run, because one of them may show the offer's
    // next ad at once; hiding it afterwards could hide that new ad.
    show_overlay(false);
    if (debug) log("String 1: " + type), log("String 2: " + provider);
    // A callback may register another while the list runs: run the ones there now.
    const auto callbacks = OnInterstitialClosedCallBack;
    for (const auto& cb : callbacks) cb();
  };
  r.interstitial_failed = logs("OnInterstitialFailedToAppear: type {0}, provider: {1}");
  r.interstitial_clicked = logs("OnInterstitialClicked: type {0}, provider: {1}");
  r.first_interstitial_loaded = logs("onFirstInterstitialLoad: type {0}, provider: {1}");
  // The client's reward value is only logged. What the player receives is up to the subscribers:
  // billing pays coinsForRewardedAd for a free ad and counts closings for an offer.
  r.rewarded_completed = [this](const std::string&, const std::string&, double value) {
    log(debugPrefix + "Reward for watching ad: " + std::to_string(value));
    const auto subscribers = OnRewardedUser;
    for (const auto& cb : subscribers) cb();
  };
  r.banner_loaded = [this] { log("OnBannerLoad"); };
  r.banner_failed = [this](const std::string& e) { log("OnBannerFailedToLoad " + e); };
  r.banner_clicked = [this] { log("OnBannerClicked"); };
  // Either answer starts the client; a refusal changes only the consent value, which is set first
  // so that it is in place when the client initialises.
  auto answered = [this](bool agreed) {
    client.set_targeting("consent", agreed ? "true" : "false");
    client.initialise("VideoInterstitialRewarded", appID);
  };
  r.consent_agreed = [answered] { answered(true); };
  r.consent_refused = [answered] { answered(false); };
  if (debug) {
    client.set_logging(true);
    log(debugPrefix + "Debug mode enabled");
  }
  if (test) {
    client.set_testing(true);
    log(debugPrefix + "Test mode enabled");
  }
  // The editor's play counter asks for the full-screen ad through the device services.
  if (Services* s = scene().services()) s->show_video_ad = [this] { ShowVideoAd(); };
  client.prepare_consent();
  client.disable_device_info();
  // The receiver goes in before the consent window is shown, since the answer comes back through
  // it and is what initialises the client.
  client.set_receiver(std::move(r));
  client.show_consent();
}

void AdController::ShowVideoAd() {
  log("Try to get ad");
  if (debug) log(debugPrefix + " loading video ad...");
  // A video is preferred and an interstitial is the second choice. With neither ready the call
  // ends here, unless debug is on.
  if (client.is_ready(kVideo)) {
    client.show(kVideo);
    log(debugPrefix + " video ad shown");
  } else if (client.is_ready(kInterstitial)) {
    client.show(kInterstitial);
    log(debugPrefix + " interstitial ad shown");
  } else if (debug) {
    log(debugPrefix + " video AD not available");
    client.show(kVideo);
  }
}

void AdController::ShowRewardedAd() {
  if (debug) log(debugPrefix + " loading rewarded ad...");
  if (client.is_ready(kRewarded)) {
    client.show(kRewarded);
    log(debugPrefix + " rewarded ad shown");
  } else if (debug) {
    log(debugPrefix + " rewarded AD not available");
    client.show(kRewarded);
  }
}

void AdController::CloseAd() { client.close(); }

void AdController::show_overlay(bool on) {
  // The stand-in's full-screen ad is a window of the current scene's interface.
  if (SceneObject* gui = scene().find_with_tag(tag::Interface))
    if (SceneObject* w = gui->find(ui_path::AdOverlay)) w->set_active(on);
}

// ---- ads_manager ----

void ads_manager::handlers(Handlers<ads_manager>& h) {
  h.on(msg::ads::Show, &ads_manager::ShowADS);
  h.on(msg::SceneLoaded, &ads_manager::OnSceneLoaded);
}

void ads_manager::fields(FieldVisitor& f) {
  f("app_id", app_id);
  f("unit_id", unit_id);
}

void ads_manager::start() {
  // Both callbacks are in place before the first load. Each closed ad clears the flag and asks for
  // the next one, so one ad is kept on its way without a request from outside.
  client.on_loaded = [this] {
    log_line(*this, "loaded ads");
    ads_ready = true;
  };
  client.on_closed = [this] {
    ads_ready = false;
    client.load();
  };
  client.initialise(app_id);
  client.set_unit(unit_id);
  client.load();
}

void ads_manager::ShowADS() {
  // A request that comes too early shows nothing and only asks for a load; the ad can appear at
  // the next request after on_loaded.
  if (ads_ready) client.show();
  else client.load();
}

void ads_manager::OnSceneLoaded(int) { log_line(*this, "loaded"); }

// ---- billing ----

void billing::handlers(Handlers<billing>& h) {
  h.on(msg::purchases::Buy, &billing::TrueBay);
  h.on(msg::purchases::BuySilver, &billing::BaySilver);
  h.on(msg::purchases::FreeMoney, &billing::GetFreeMoney);
  h.on(msg::purchases::MoneyBack, &billing::TrueGetMoneyBack);
  h.on(msg::purchases::FreeFuel, &billing::TrueGetFreeFuel);
  h.on(msg::SceneLoaded, &billing::OnSceneLoaded);
}

int billing::extra_ads(const std::string& id) {
  if (id == "100" || id == "offer" || id == "silver" || id == "fuel") return 0;
  if (id == "1000") return 1;
  if (id == "3000") return 2;
  // TrueBay tests for the negative value before it shows an ad, so an unknown id is refused
  // without costing the player any time.
  return -1;
}

void billing::OnSceneLoaded(int scene_number) {
  // Only scene 1, the editor, has the objects looked up here. These references point into a scene
  // that is rebuilt on reload, so they are taken again after each load.
  if (scene_number != 1) return;
  Scene& s = scene();  // lookups reach the scene just loaded
  analit = s.find_with_tag(tag::Analytics);
  cam = s.find_with_tag(tag::MainCamera);
  main_gui = s.find_with_tag(tag::Interface);
  loading_splash = main_gui ? ObjRef(main_gui->find(ui_path::LoadingSplash)) : ObjRef();
  offer_running_ = free_running_ = false;  // an ad left open by a reload pays nothing
  if (cam) cam->send(msg::OfferPrice, offer_cost);
}

void billing::on_destroy() {
  // The callbacks hold this component; they go with it.
  if (subscribed_ && AdController::instance) {
    AdController::instance->OnInterstitialClosedCallBack.clear();
    AdController::instance->OnRewardedUser.clear();
  }
}

// The category must go first: the analytics object remembers it and attaches it to the event text
// that follows.
void billing::event(const std::string& category, const std::string& text) {
  if (!analit) return;
  analit->send(msg::analytics::SetCategory, category);
  analit->send(msg::analytics::Event, text);
}

void billing::ad_error() {
  if (cam) cam->send(msg::AdFailed);
}

void billing::TrueBay(const std::string& id) {
  countAd = 1;
  log_line(*this, "true bay");
  event("money", "TryBay:" + id);
  AdController* ads = AdController::instance;
  if (!ads || !ads->HasRewardedAd() || extra_ads(id) < 0) {
    event("money", "BayFailure:" + id);
    ad_error();
    return;
  }
  // The state below is complete before the ad is shown, so a callback finds the new offer even if
  // it comes during the call. Clearing free_running_ keeps this ad from paying the free coins as
  // well.
  subscribe(*ads);
  sku = id;
  howMuchAd = extra_ads(id);
  offer_running_ = true;
  free_running_ = false;
  ads->ShowRewardedAd();
}

void billing::subscribe(AdController& ads) {
  // One subscription for the whole run; flags say whether an offer or a free ad waits, so every
  // completed offer pays once and later ad closes (the play counter's) pay nothing.
  if (subscribed_) return;
  ads.OnInterstitialClosedCallBack.push_back([this] { OnRewardWatchComplete(); });
  ads.OnRewardedUser.push_back([this] {
    if (!free_running_) return;
    free_running_ = false;
    if (cam && AdController::instance) cam->send(msg::TakeMoney, AdController::instance->coinsForRewardedAd);
  });
  subscribed_ = true;
}

void billing::BaySilver() {
  log_line(*this, "TrueBaySilver");
  TrueBay("silver");
}

void billing::OnRewardWatchComplete() {
  if (!offer_running_) return;
  log_line(*this, "OnRewardWatchComplete");
  log_line(*this, "countAd: " + std::to_string(countAd));
  log_line(*this, "howMuchAd: " + std::to_string(howMuchAd));
  // Counts the closed ads. For "3000" howMuchAd is 2 and countAd starts at 1: the first closing
  // raises it to 2, the second to 3, and at the third 2 < 3 holds and the offer pays. "100" has
  // howMuchAd 0 and pays at the first closing.
  if (howMuchAd < countAd) {
    grant();
    return;
  }
  ++countAd;
  AdController* ads = AdController::instance;
  if (ads && ads->HasRewardedAd()) {
    if (loading_splash) loading_splash->set_active(false);
    ads->ShowRewardedAd();
    log_line(*this, "ShowReward");
  } else {
    // No ad for the next step: the offer ends unpaid and the player is told, rather than a
    // loading splash left up for good.
    log_line(*this, "repeat");
    offer_running_ = false;
    if (loading_splash) loading_splash->set_active(false);
    ad_error();
  }
}

void billing::grant() {
  offer_running_ = false;
  log_line(*this, "surpirse!");
  Services* s = scene().services();
  if (!cam) return;
  // These three ids are also the amounts, so stoi sees nothing but digits here: "1000" pays 1000.
  if (sku == "100" || sku == "1000" || sku == "3000") cam->send(msg::TakeMoney, std::stoi(sku));
  else if (sku == "offer") cam->send(msg::GrantOffer);
  else if (sku == "silver") {
    // The setting keeps the purchase for later runs, while the message unlocks it in the scene
    // that is open now.
    if (s) keys::set_int(s->settings(), keys::Siver, 1);
    cam->send(msg::UnlockSilver);
  } else if (sku == "fuel") {
    if (s) keys::set_int(s->settings(), keys::InfFuel, 1);
    cam->send(msg::GrantEndlessFuel);
  }
}

// With pays set, the coins come from the OnRewardedUser subscriber once the ad is completed;
// without it the ad is shown and no money message is sent.
void billing::free_ad(bool pays) {
  AdController* ads = AdController::instance;
  if (!ads || !ads->HasRewardedAd()) {
    ad_error();
    return;
  }
  subscribe(*ads);
  howMuchAd = 0;
  offer_running_ = false;  // closing the free ad grants no earlier offer's reward
  free_running_ = pays;
  ads->ShowRewardedAd();
}

void billing::GetFreeMoney() {
  log_line(*this, "free get");
  event("moneyFree", "GetFree");
  free_ad(true);
}

void billing::TrueGetMoneyBack() {
  event("moneyFree", "GetBackMoney");
  free_ad(false);
}

void billing::TrueGetFreeFuel() {
  event("FuelFree", "TryGetFreeFuel");
  free_ad(false);
}

}  // namespace gy
