#pragma once
// The interface paths the editor looks up below the interface root (tag "GUI"), written once.
// The constant's name says what the object is; its value is the path the interface content uses
// (tools/content/gui.py), which must not change. The wiring test checks that the shipped
// interface holds each of them.
#include <string_view>

#include "model/catalogue/scene_names.h"

namespace gy::ui_path {
inline constexpr std::string_view HelpQuestion = "help_q";  // the first-start question whether to see the help
inline constexpr std::string_view RecentreButton = "recenter";  // the camera target button
inline constexpr std::string_view RecentreButtonLabel = "recenter/Text";
inline constexpr std::string_view RecentreHint = "recenter_help";  // the hint shown while choosing a camera target
inline constexpr std::string_view EditorPanel = part::EditorPanel;  // the editor panel; carries the press guard
inline constexpr std::string_view SelectedBlockImage = "constructor/obj_img";
inline constexpr std::string_view BuildButtonLabel = "constructor/build/Text";
inline constexpr std::string_view RemoveButtonLabel = "constructor/destroy/Text";
inline constexpr std::string_view NoMachineNotice = "mes";  // there is no machine to load
inline constexpr std::string_view Palette = "constructor/elements";  // the palette's scroll area; its lists are <category>/buttons
inline constexpr std::string_view RemoveAllButton = "constructor/remove_all";
inline constexpr std::string_view RemoveAllQuestion = "constructor/remove_all_q";
inline constexpr std::string_view ForeignBlockNotice = "constructor/build_1";  // the machine holds another player's blocks
inline constexpr std::string_view PlayButton = "constructor/play";
inline constexpr std::string_view TurnTenButton = "constructor/rot_ten";
inline constexpr std::string_view TurnButton = "constructor/rot";
inline constexpr std::string_view TiltTenButton = "constructor/rot_y";
inline constexpr std::string_view MenuButton = "constructor/menu";
inline constexpr std::string_view RemovalHint = "constructor/del_help";
inline constexpr std::string_view PlaceHint = "constructor/place_help";  // tap an anchor before building
inline constexpr std::string_view PaintButton = "constructor/color_paint";
inline constexpr std::string_view RatingQuestion = "constructor/rate_q";
inline constexpr std::string_view MoneyCounter = "constructor/money";
inline constexpr std::string_view UndoButton = "constructor/undo";
inline constexpr std::string_view RedoButton = "constructor/redo";
inline constexpr std::string_view MirrorToggle = "constructor/mirror";
inline constexpr std::string_view MirrorToggleMark = "constructor/mirror/lit";  // lit while mirror building is on
inline constexpr std::string_view MirrorNotice = "constructor/mirror_notice";  // a mirror image was refused
inline constexpr std::string_view MirrorNoticeText = "constructor/mirror_notice/Text";
inline constexpr std::string_view CostMeter = "constructor/cost";  // the physics-cost meter under the money
inline constexpr std::string_view CostMeterLight = "constructor/cost/ind";
inline constexpr std::string_view CostMeterText = "constructor/cost/Text";
inline constexpr std::string_view Controls = "controls";  // the play controls panel; custom buttons go here
inline constexpr std::string_view SpeedSlider = "controls/time";
inline constexpr std::string_view FireButton = "controls/fire";
inline constexpr std::string_view LampsButtonImage = "controls/fari/img";
inline constexpr std::string_view LoadList = "load_gui";
inline constexpr std::string_view LoadError = "mech_load_error";  // a machine file could not be read
inline constexpr std::string_view Menu = "menu_window";
inline constexpr std::string_view ControlsMenu = "controls_q";  // the custom button menu
inline constexpr std::string_view NewButtonWindow = "create_button";
inline constexpr std::string_view NewButtonReady = "create_button/ready";
inline constexpr std::string_view BindPartsHint = "create_button_select_obj";
inline constexpr std::string_view PartDirectionsHint = "create_button_rot_obj";
inline constexpr std::string_view DeleteButtonsHint = "destroy_button_help";
inline constexpr std::string_view ButtonIconWindow = "create_button_ico";
inline constexpr std::string_view DelayPickHint = "delay_select_obj_help";
inline constexpr std::string_view DelayWindow = "delay_controler";
inline constexpr std::string_view DelayText = "delay_controler/Panel/delay_text";
inline constexpr std::string_view DelayScroll = "delay_controler/Panel/delay_scroll";
inline constexpr std::string_view WorkText = "delay_controler/Panel/doing_text";
inline constexpr std::string_view WorkScroll = "delay_controler/Panel/doing_scroll";
inline constexpr std::string_view ControlsMenuButton = "constructor/controls";  // opens the custom button menu
inline constexpr std::string_view BindingsNotice = "bindings_dropped";  // a loaded machine's buttons lost bindings
inline constexpr std::string_view HelpPages = "new_helps";
inline constexpr std::string_view WhatsNew = "wats_new";
inline constexpr std::string_view PaintWindow = "color_paint";
inline constexpr std::string_view MoneyText = "constructor/money/Text";
inline constexpr std::string_view UnlockQuestion = "constructor/true_bay_element";
inline constexpr std::string_view SilverOffer = "constructor/true_bay_silver_skin";
inline constexpr std::string_view SilverNeeded = "constructor/no_silver_skin";
inline constexpr std::string_view NoMoney = "constructor/no_money";
inline constexpr std::string_view Shop = "constructor/shop";  // the money offers
inline constexpr std::string_view EarnedMoney = "controls/money";  // the money counter of play
inline constexpr std::string_view EditorFuelGauge = "constructor/fuel/ind";
inline constexpr std::string_view PlayFuelGauge = "controls/fuel/ind";
inline constexpr std::string_view Offer = "offer";
inline constexpr std::string_view OfferPrice = "offer/cost";
inline constexpr std::string_view NoAdNotice = "has_not_ad";
inline constexpr std::string_view NotYetNotice = "not_yet";  // a part of the game that is still to come
inline constexpr std::string_view FuelShop = "fuel_shop";
inline constexpr std::string_view PaintPalette = "color_paint/palette";
inline constexpr std::string_view PaintPresets = "color_paint/color_buttons";
inline constexpr std::string_view PresetColourShown = "color_paint/color_buttons/col_ind";
inline constexpr std::string_view PalettePicture = "color_paint/palette/pal";
inline constexpr std::string_view RedSlider = "color_paint/palette/r";
inline constexpr std::string_view GreenSlider = "color_paint/palette/g";
inline constexpr std::string_view BlueSlider = "color_paint/palette/b";
inline constexpr std::string_view DarknessSlider = "color_paint/palette/a";
inline constexpr std::string_view PaletteColourShown = "color_paint/palette/col";
inline constexpr std::string_view SaveDialog = "save_gui";
inline constexpr std::string_view SaveName = "save_gui/Panel/name";  // the save dialog's name field
inline constexpr std::string_view SaveRenamedNotice = "save_renamed";  // saved under another name
inline constexpr std::string_view SaveRenamedText = "save_renamed/message";
inline constexpr std::string_view LoadEntries = "load_gui/scroll/buttons";
inline constexpr std::string_view ForeignPublishNotice = "constructor/send_ban";
inline constexpr std::string_view TooSmallNotice = "constructor/send_ban_20";
inline constexpr std::string_view PublishPrice = "send_cost";
inline constexpr std::string_view CreatorName = "sender_nick";
inline constexpr std::string_view Settings = "constructor/graphics";
// The settings panel's ten controls: nine switches and the shadow quality slider.
inline constexpr std::string_view SettingImmortality = "constructor/graphics/Panel/immortality";
inline constexpr std::string_view SettingAutoSteer = "constructor/graphics/Panel/auto_rul";
inline constexpr std::string_view SettingFrameRate = "constructor/graphics/Panel/fps";
inline constexpr std::string_view SettingFollowCamera = "constructor/graphics/Panel/cam";
inline constexpr std::string_view SettingNight = "constructor/graphics/Panel/night";
inline constexpr std::string_view SettingShadows = "constructor/graphics/Panel/swadows";
inline constexpr std::string_view SettingShadowQuality = "constructor/graphics/Panel/shadows_quality";
inline constexpr std::string_view SettingLamps = "constructor/graphics/Panel/lights";
inline constexpr std::string_view SettingDepthOfField = "constructor/graphics/Panel/deph";
inline constexpr std::string_view SettingBloom = "constructor/graphics/Panel/bloom";
inline constexpr std::string_view AdOverlay = "ad_overlay";  // the stand-in full-screen advertisement
inline constexpr std::string_view SettingTouches = "constructor/graphics/Panel/touches";  // the touch markers
inline constexpr std::string_view BlockHelp = "constructor/obj_help";
inline constexpr std::string_view BlockHelpText = "constructor/obj_help/Text";
inline constexpr std::string_view ShareMenu = "share_menu";
inline constexpr std::string_view SharedList = "users_mechs";  // the shared list's panel
inline constexpr std::string_view SharedListLeft = "users_mechs/left";  // the previous page
inline constexpr std::string_view SharedListRight = "users_mechs/right";  // the next page
inline constexpr std::string_view SharedListScroll = "users_mechs/scroll";
inline constexpr std::string_view SharedListRows = "users_mechs/scroll/buttons";  // one row per machine
inline constexpr std::string_view SharedListPage = "users_mechs/page";  // which entries the page shows
inline constexpr std::string_view ConnectError = "connect_error";  // a request to the shared database failed
inline constexpr std::string_view LoadingSplash = "loading_splash";
inline constexpr std::string_view LoadingSplashText = "loading_splash/Text";  // "Loading…", or what is being done
inline constexpr std::string_view ScreenRefused = "screen_refused";  // a machine of the list failed its test drive
inline constexpr std::string_view ScreenRefusedText = "screen_refused/message";
inline constexpr std::string_view AlreadyVoted = "aready_rate";
inline constexpr std::string_view Published = "sended";
inline constexpr std::string_view CreatorNameField = "sender_nick/Panel/name";
inline constexpr std::string_view BanNotice = "ban_mess";

}  // namespace gy::ui_path

// Names below the interface objects the editor works with: the children of its interface
// templates and the palette's areas below the editor panel.
namespace gy::ui_part {

inline constexpr std::string_view Text = part::CounterText;  // a button's label, named as a counter's number
inline constexpr std::string_view Image = "Image";  // a button's picture
inline constexpr std::string_view Lock = "lock";    // a palette button's lock of a locked entry
inline constexpr std::string_view Price = "cost";   // the lock's price
inline constexpr std::string_view QuestionMessage = "message";  // a question's or notice's text
inline constexpr std::string_view Swatch = "color"; // a colour preset's swatch
inline constexpr std::string_view EntryName = "name";  // a shared-list row's machine name
inline constexpr std::string_view EntryRating = "rait";  // a shared-list row's rating
inline constexpr std::string_view EntryDate = "img/data";  // a shared-list row's publication date
inline constexpr std::string_view EntryCreator = "creator";  // a shared-list row's creator

// Below the editor panel: the palette's areas ("elements/<category>") and its tabs.
inline constexpr std::string_view PanelPalette = "elements";
inline constexpr std::string_view PanelPaletteTabs = "elements/catigories";

// A palette list: "constructor/elements/<category>/buttons".
inline constexpr std::string_view PaletteListPrefix = "constructor/elements/";
inline constexpr std::string_view PaletteListSuffix = "/buttons";

}  // namespace gy::ui_part
