// Advertising, rewarded offers and analytics on the shipped game, with the local stand-ins of the
// ad clients: the services are made once and kept across scene loads, each offer pays exactly
// once, no ready ad answers "AdError" at once, and every event reaches the player's log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/shipped_game.h"
#include "app/ads.h"
#include "app/analitics.h"
#include "model/catalogue/settings_keys.h"
#include "platform/services/services.h"
#include "model/catalogue/service_messages.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;

namespace {

struct Ads : test_support::ShippedGame {
  explicit Ads(const std::string& name) : ShippedGame("ads-" + name) {}
  AdController& policy() { return *AdController::instance; }
  billing& offers() { return *game->services_scene()->find_component<billing>(); }
  analitics& analytics() { return *game->services_scene()->find_component<analitics>(); }
  int money() { return keys::get_int(game->services().settings(), keys::Money); }
  void ready(bool on) {
    for (const char* type : {"Rewarded", "Video", "Interstitial"}) policy().client.set_ready(type, on);
  }
  // Leaving play rebuilds the scene: the interface is looked up afresh.
  SceneObject* ui() { return gui = game->scene().find_with_tag(tag::Interface); }
  bool no_ad_window() { return ui()->find("has_not_ad")->active_self(); }
  bool overlay() { return ui()->find("ad_overlay")->active_self(); }
  void close_ad() {
    ASSERT_TRUE(overlay());
    press("ad_overlay/close");
  }
  bool has_event(const std::string& action, const std::string& label) {
    for (const auto& e : analytics().client->events)
      if (e.category == "Game" && e.action == action && e.label == label) return true;
    return false;
  }
};

}  // namespace

TEST(Ads, TheServicesAreMadeOnceAndHearEverySceneLoad) {
  Ads s("once");
  ASSERT_NE(s.game->services_scene(), nullptr);
  s.game->frames(1);
  AdController* first = AdController::instance;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->client.initialised) << "the consent was answered, then the client started";
  EXPECT_EQ(first->client.targeting["consent"], "true");
  EXPECT_EQ(first->debugPrefix, "<color=#33691E><b>AdController:</b></color> ");
  first->incrementCountAd();
  s.game->services().request_reload();
  s.game->frames(2);
  s.game->services().request_reload();
  s.game->frames(2);
  EXPECT_EQ(AdController::instance, first) << "kept across scene loads";
  EXPECT_EQ(first->getCountAd(), 1);
  int loads = 0;
  for (const auto& e : s.analytics().client->events) loads += e.category == "GameStart" && e.label == "LoadLevel";
  EXPECT_EQ(loads, 3);
  // The editor of the reloaded scene is the one that gets the rewards.
  EXPECT_EQ(s.offers().cam.get(), s.game->scene().find_with_tag(tag::MainCamera));

  // A second ad policy made while one lives goes at once.
  SceneObject* copy = s.game->services_scene()->create("second");
  copy->add<AdController>();
  s.game->frames(1);
  EXPECT_EQ(AdController::instance, first);
  EXPECT_EQ(s.game->services_scene()->find("second"), nullptr);
}

TEST(Ads, EachOfferPaysOnceAfterItsAdsAndALaterAdClosePaysNothing) {
  Ads s("offers");
  s.close_first_start_notices();
  s.ready(true);
  struct Case {
    const char* offer;
    int ads;    // rewarded ads the player watches
    int money;  // what the offer pays
  };
  for (const Case c : {Case{"100", 1, 100}, Case{"1000", 2, 1000}, Case{"3000", 3, 3000}}) {
    const int before = s.money();
    s.game->scene().find_with_tag(tag::MainCamera)->send(msg::BuyMoney, std::string(c.offer));
    s.game->frames(1);
    for (int i = 0; i < c.ads; ++i) {
      EXPECT_EQ(s.money(), before) << c.offer << ": nothing before the last ad closes";
      ASSERT_NO_FATAL_FAILURE(s.close_ad()) << c.offer << " ad " << i;
    }
    EXPECT_FALSE(s.overlay());
    EXPECT_EQ(s.money(), before + c.money) << c.offer;
    EXPECT_TRUE(s.has_event("money", std::string("TryBay:") + c.offer));
  }
  // The play counter's full-screen ad closes: no offer pays again.
  const int before = s.money();
  s.policy().ShowVideoAd();
  ASSERT_NO_FATAL_FAILURE(s.close_ad());
  EXPECT_EQ(s.money(), before);

  // Free money pays the policy's coins once; the silver set and endless fuel are stored.
  s.game->scene().find_with_tag(tag::Purchases)->send(msg::purchases::FreeMoney);
  ASSERT_NO_FATAL_FAILURE(s.close_ad());
  EXPECT_EQ(s.money(), before + s.policy().coinsForRewardedAd);
  s.game->scene().find_with_tag(tag::Purchases)->send(msg::purchases::BuySilver);
  ASSERT_NO_FATAL_FAILURE(s.close_ad());
  EXPECT_EQ(keys::get_int(s.game->services().settings(), keys::Siver), 1);
  EXPECT_EQ(s.money(), before + s.policy().coinsForRewardedAd) << "the silver offer pays no money";
}

TEST(Ads, WithoutAReadyAdTheAnswerIsAdErrorAtOnce) {
  Ads s("none");
  s.close_first_start_notices();
  s.ready(false);
  const int before = s.money();
  ASSERT_TRUE(s.press(ui_path::MoneyCounter));
  ASSERT_TRUE(s.press("constructor/shop/m1000"));
  EXPECT_TRUE(s.no_ad_window()) << "the editor shows its no-ad window";
  EXPECT_FALSE(s.overlay());
  EXPECT_EQ(s.money(), before);
  EXPECT_TRUE(s.has_event("money", "TryBay:1000"));
  EXPECT_TRUE(s.has_event("money", "BayFailure:1000"));
  // With debug off and nothing ready, the policy only logs.
  s.policy().ShowVideoAd();
  s.policy().ShowRewardedAd();
  EXPECT_TRUE(s.policy().client.shown.empty());

  // A follow-up ad that is not ready ends the offer unpaid, with the no-ad window.
  ASSERT_TRUE(s.press("has_not_ad/ok"));
  s.ready(true);
  s.game->scene().find_with_tag(tag::Purchases)->send(msg::purchases::Buy, std::string("3000"));
  s.game->frames(1);
  s.ready(false);
  ASSERT_NO_FATAL_FAILURE(s.close_ad());
  EXPECT_EQ(s.money(), before);
  EXPECT_FALSE(s.ui()->find("loading_splash")->active_self());
}

TEST(Ads, TheInterstitialServiceShowsOnlyALoadedAd) {
  Ads s("interstitial");
  s.game->frames(1);
  auto* im = s.game->services_scene()->find_component<ads_manager>();
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->client.loads, 1);
  im->ShowADS();
  EXPECT_EQ(im->client.shows, 0) << "nothing loaded yet: it loads one";
  EXPECT_EQ(im->client.loads, 2);
  im->client.fill = true;
  im->ShowADS();  // loads
  EXPECT_TRUE(im->ads_ready);
  im->ShowADS();
  EXPECT_EQ(im->client.shows, 1);
  im->client.close();
  EXPECT_TRUE(im->ads_ready) << "the next one loads when it closes";
}

TEST(Analytics, EventsGoOutUnderTheCategoryNamedLastIntoThePlayersLog) {
  Ads s("analytics");
  analitics& a = s.analytics();
  EXPECT_TRUE(a.client->tracking && a.client->advertising_id);
  SceneObject* o = s.game->scene().find_with_tag(tag::Analytics);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(s.has_event("moneyHave", std::to_string(s.money()))) << "the editor's start";
  o->send(msg::analytics::Event, std::string("CastelDestroyed:castle"));
  EXPECT_TRUE(s.has_event("moneyHave", "CastelDestroyed:castle")) << "the category named last";
  o->send(msg::analytics::SetCategory, std::string("Base"));
  o->send(msg::analytics::Event, std::string("OPenBase"));
  std::ifstream log(a.client->log());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("\tGame\tBase\tOPenBase\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\tGameStart\tFirst\tLoadLevel\n"), std::string::npos) << text.str();
  EXPECT_EQ(a.client->log().parent_path(), s.data);
}

TEST(Ads, TheFifthStartOfPlayShowsAFullScreenAdAndItsClosePaysNoOffer) {
  Ads s("counter");
  s.close_first_start_notices();
  s.ready(true);
  const int before = s.money();
  // Past the editor starts at which the silver offer opens by itself.
  keys::set_int(s.game->services().settings(), keys::Big, 100);
  for (int start = 1; start <= 5; ++start) {
    ASSERT_TRUE(s.press(ui_path::PlayButton)) << start;
    s.game->frames(5);
    EXPECT_EQ(s.overlay(), start == 5) << "start " << start;
    if (start == 5) {
      ASSERT_NO_FATAL_FAILURE(s.close_ad());
    }
    ASSERT_TRUE(s.press("controls/editor")) << start;
    s.game->frames(40);  // the rebuilt editor takes a moment to start
  }
  EXPECT_EQ(s.policy().client.shown, std::vector<std::string>{"Video"});
  EXPECT_EQ(s.money(), before);
}
