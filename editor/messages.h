#pragma once
// The names of the messages the editor's components answer, written once. The constant's name
// says what the message does; its value is the spelling the interface and the other components
// use, which stored content relies on and must not change.
#include <string_view>

// The switch into play, the removal toggle's spelling and the custom buttons' step message are
// shared with the machine and the world.
#include "machine/messages.h"
#include "model/catalogue/messages.h"

namespace gy::msg {

// ---- start-up and loading (constructor) ----
inline constexpr std::string_view Load = "Loading";                      // string: machine name
inline constexpr std::string_view HelpYes = "Help_q_Yes";
inline constexpr std::string_view HelpNo = "Help_q_No";
inline constexpr std::string_view CloseHelpPages = "CloseNewHelps";
inline constexpr std::string_view CloseNoMachineNotice = "PonMes";
inline constexpr std::string_view QuitGame = "QuitGame";
inline constexpr std::string_view CloseWhatsNew = "CloseWatsNew";
inline constexpr std::string_view CloseLoadError = "CloseLoadError";
inline constexpr std::string_view CloseNoAdNotice = "CloseHasNotAd";
inline constexpr std::string_view CloseNotYetNotice = "CloseNotYet";
inline constexpr std::string_view RecentreCamera = "RecenterCamera";

// ---- placing and removing (constructor) ----
inline constexpr std::string_view SelectBlock = "Changeobj";            // int: catalogue index
inline constexpr std::string_view PlacementVerdict = "CanCreate";       // bool: the preview fits
inline constexpr std::string_view TurnPreview = "rotate";
inline constexpr std::string_view TurnPreviewTen = "rotate_ten";
inline constexpr std::string_view TiltPreviewTen = "rotatex_ten";
inline constexpr std::string_view Place = "Create";
inline constexpr std::string_view ToggleRemoval = Destroy;
// Spelled with an n in "Renove". The value has to keep that form to match what stored content
// sends.
inline constexpr std::string_view AskRemoveAll = "RenoveQ";
inline constexpr std::string_view RemoveAll = "RemoveAll";
inline constexpr std::string_view CancelRemoveAll = "RemoveAllCansel";
inline constexpr std::string_view ForeignBlockNotice = "BuildNatification";
inline constexpr std::string_view CloseForeignBlockNotice = "CloseBuildNatification";
inline constexpr std::string_view RemoveForeignMachine = "RemoveBuildNatification";

// ---- play (constructor) ----
inline constexpr std::string_view BackToEditor = "ReloadLevel";
inline constexpr std::string_view ToggleLamps = "FariOnOff";
// The drive controls (bool: held), forwarded to the machine.
inline constexpr std::string_view DriveForward = "Rool";
// The argument is a state and not a pulse, so letting go of a control has to send false as well.
inline constexpr std::string_view DriveBack = "RoolBack";
inline constexpr std::string_view SteerLeft = "TurnLeft";
inline constexpr std::string_view SteerRight = "TurnRight";
inline constexpr std::string_view LiftUp = "FunUp";
inline constexpr std::string_view LiftDown = "FunDowm";
inline constexpr std::string_view Fire = "TFire";
// A control of its own, although the value reads like the end of firing. Letting go of Fire is
// Fire with false.
inline constexpr std::string_view FireAlt = "FireEnd";

// ---- saving and the library (library) ----
inline constexpr std::string_view OpenSave = "Save";                    // bool: publish afterwards
inline constexpr std::string_view SaveNameEntered = "EnterEnded";
inline constexpr std::string_view CancelSave = "CenselSave";
inline constexpr std::string_view SaveMachine = "SaveCar";
inline constexpr std::string_view OpenLoadList = "Load";
inline constexpr std::string_view DeleteMachine = "Remove";             // string: machine name
inline constexpr std::string_view CancelLoad = "CenselLoad";
inline constexpr std::string_view OpenSharedList = "OpenUsersMechs";
inline constexpr std::string_view CloseSharedList = "CloseUserMecs";
// Its page turns keep the shared list's own names (msg::shared_list), which the editor passes on.
inline constexpr std::string_view SortByRating = "SortByRating";
inline constexpr std::string_view SortByDate = "SortByDate";
inline constexpr std::string_view CloseAlreadyVoted = "AlreadyCloseMess";
inline constexpr std::string_view Publish = "SendApparatButton";
// True lets publishing go on, although the value "BanControl" suggests the reverse. A banned
// player is reported with false.
inline constexpr std::string_view PublishAllowed = "BanControl";         // bool: not banned
inline constexpr std::string_view CloseTooSmall = "CloseTwentyBan";
inline constexpr std::string_view CloseForeignPublish = "BanSendOk";
inline constexpr std::string_view RemoveForeignPublish = "BanSendRemove";
inline constexpr std::string_view CancelPublish = "CanselSendApparat";
inline constexpr std::string_view PayToPublish = "BaySendApparat";
inline constexpr std::string_view EnterCreatorName = "StateInput";
inline constexpr std::string_view SendMachine = "SendMech";

// ---- painting (painter) ----
inline constexpr std::string_view OpenPainting = "OpenColorPaint";
inline constexpr std::string_view ClosePainting = "CloseColorPaint";
// The button may arrive as an object or as a string, so the receiver has to deal with both forms.
inline constexpr std::string_view PresetColour = "SetColor";              // object or string: the button
inline constexpr std::string_view OpenPalette = "OpenPalette";
inline constexpr std::string_view ClosePalette = "ClosePalette";
inline constexpr std::string_view PickColour = "PickColor";
// The value has a small b, and case counts when strings are compared.
inline constexpr std::string_view Darken = "Setblack";

// ---- money, unlocking and fuel (shop) ----
inline constexpr std::string_view ShowMoney = "UpdateMoney";
inline constexpr std::string_view AddMoney = "AddMoney";                  // int
// The sign gives the direction: to take 50 from the player, send -50, not 50.
inline constexpr std::string_view TakeMoney = "TakeMoney";                // int (negative takes)
inline constexpr std::string_view ConfirmUnlock = "TrueBayItem";
inline constexpr std::string_view CancelUnlock = "CanselTrueBayItem";
inline constexpr std::string_view CloseNoMoney = "CanselNoMoney";
inline constexpr std::string_view OpenShop = "OpenShop";
inline constexpr std::string_view CloseShop = "CloseShop";
inline constexpr std::string_view BuyMoney = "TrueBayGold";               // string: the offer
inline constexpr std::string_view FreeMoney = "TrueGetFreeGold";
inline constexpr std::string_view MoneyBack = "GetMoneyBack";
inline constexpr std::string_view OfferSilverForLoad = "BayNoSilverOnLoad";
inline constexpr std::string_view BuySilver = "TrueBaySilverSkin";
inline constexpr std::string_view CancelSilver = "CanselBaySilverSkin";
inline constexpr std::string_view UnlockSilver = "UnlockSilverSkin";
inline constexpr std::string_view CancelSilverLoad = "CanselNoSilverLoad";
inline constexpr std::string_view OfferPrice = "OfferCost";               // string
inline constexpr std::string_view BuyOffer = "TrueGetOffer";
inline constexpr std::string_view CancelOffer = "CanselOffer";
// Contained whole in BuyOffer's "TrueGetOffer", so a text search for this value finds both
// messages.
inline constexpr std::string_view GrantOffer = "GetOffer";
inline constexpr std::string_view GrantEndlessFuel = "GetInfFuelTrue";
inline constexpr std::string_view BuyEndlessFuel = "FuelGetInf";
inline constexpr std::string_view FreeFuel = "FuelGetFree";
inline constexpr std::string_view CloseFuelShop = "CloseFuelWindow";
inline constexpr std::string_view AdFailed = "AdError";

// ---- menus and help (menus) ----
inline constexpr std::string_view OpenMenu = "OpemMenu";
// Opening and closing the menu both ask the editor's accepts first. A message that comes in an
// unsuitable state is dropped without a reply, so a sender cannot take the menu's change for
// granted.
inline constexpr std::string_view CloseMenu = "CloseMenu";
inline constexpr std::string_view OpenSettings = "OpenGraphics";
inline constexpr std::string_view CloseSettings = "CloseGraphics";
inline constexpr std::string_view OpenBlockHelp = "OpenObjHelp";
inline constexpr std::string_view CloseBlockHelp = "CloseObjHelp";
inline constexpr std::string_view OpenShareMenu = "OpenShareMenu";
inline constexpr std::string_view CloseShareMenu = "CloseShareMenu";
inline constexpr std::string_view SharePicture = "ShareImage";
inline constexpr std::string_view RateGame = "RateGame";
// Only hides the question. The handler in menus records no answer.
inline constexpr std::string_view RateLater = "RateNo";
// The value says site, but the handler opens a mail to support_mail. The rules page has its own
// message, OpenRules.
inline constexpr std::string_view OpenSupportMail = "OpenSite";
inline constexpr std::string_view OpenRules = "OpenRulezz";

// ---- undo, redo and mirror building (undo_history, mirror_building) ----
inline constexpr std::string_view UndoEdit = "Undo";             // takes back the last edit
inline constexpr std::string_view RedoEdit = "Redo";             // makes the last undone edit again
// Carries no wanted state: each message flips mirror_on, so sending it twice restores the earlier
// setting. A sender that needs a certain state has to look at mirror_on first.
inline constexpr std::string_view MirrorOnOff = "MirrorOnOff";   // mirror building on or off

// ---- the settings panel (graphics_manager): each reads its control, applies it and stores it ----
inline constexpr std::string_view ApplyImmortality = "Immo";
// Like its neighbours it brings no value along, so the control must already show the new setting
// when the message is sent.
inline constexpr std::string_view ApplyAutoSteer = "AutoRull";
inline constexpr std::string_view ApplyFrameRate = "FpsEn";
inline constexpr std::string_view ApplyFollowCamera = "AutoCam";
inline constexpr std::string_view ApplyDayNight = "DayNight";
inline constexpr std::string_view ApplyShadows = "ShadowsEn";
inline constexpr std::string_view ApplyShadowQuality = "ShadowsQuality";
inline constexpr std::string_view ApplyLamps = "LightsEnDis";
inline constexpr std::string_view ApplyDepthOfField = "DephEn";
inline constexpr std::string_view ApplyBloom = "BloomEn";

// ---- custom control buttons and work/pause cycles (button_editor) ----
inline constexpr std::string_view OpenControlsMenu = "Controlsq";
inline constexpr std::string_view CloseControlsMenu = "CloseButtonsMenu";
inline constexpr std::string_view NewButton = "CreateButton";
inline constexpr std::string_view NewButtonPlaced = "CreateButtonReady";
inline constexpr std::string_view PartsBound = "SelectObjsReady";
inline constexpr std::string_view DirectionsChosen = "ChangeObjRotReady";
inline constexpr std::string_view IconChosen = "SelectIcoReady";          // int: icon index
inline constexpr std::string_view CancelNewButton = "CanselCreateButton";
inline constexpr std::string_view DeleteButtons = "DeleteButton";
// Written "Delet" here but "Delete" in the value above, so neither can be derived from the other.
inline constexpr std::string_view DeleteButtonsDone = "DeletButtonReady";
inline constexpr std::string_view OpenDelay = "OpenDelayDialog";
// Starts like OpenDelay's "OpenDelayDialog", but reports a picked part instead of opening the
// dialog.
inline constexpr std::string_view DelayPartPicked = "OpenDelayControl";
inline constexpr std::string_view DelayDone = "DelayControlReady";
inline constexpr std::string_view CancelDelay = "CanselDelay";
inline constexpr std::string_view CloseBindingsNotice = "CloseBindingsNotice";

// ---- the editor's small parts ----
inline constexpr std::string_view SetPaletteIndex = "SetIndex";           // int, on a palette button
inline constexpr std::string_view Click = "Click";
inline constexpr std::string_view GuardDown = "Down";                     // the press guard
inline constexpr std::string_view GuardUp = "Up";
inline constexpr std::string_view ToRemoval = "ToDestroy";
// Has to reach a local row before LoadEntry or DeleteEntry, because both pass on the stored
// target_file. A row that was given no name would send an empty one.
inline constexpr std::string_view TakeTarget = "TakeTarget";              // string: machine name
inline constexpr std::string_view LoadEntry = "SendLoad";
// Goes to the row, not to the library. The row passes the request on as DeleteMachine and then
// removes itself from the scene.
inline constexpr std::string_view DeleteEntry = "SendRemove";
inline constexpr std::string_view CastVote = "ChangeRating";              // a shared-list row's vote button

}  // namespace gy::msg
