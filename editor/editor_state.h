#pragma once
// The editor's states and the one table of its transitions: which operation is accepted in which
// state and which states it may leave the editor in. The editor's components ask the table before
// they act (`accepts`) and change the state through it (`allows` checks the move), so the rules
// live here and nowhere else.
#include <array>
#include <span>
#include <string_view>

#include "editor/messages.h"

namespace gy::editor_state {

inline constexpr std::string_view Null = "null";                 // created, nothing loaded yet
inline constexpr std::string_view HelpQuestion = "help_q";       // first start: the help question
inline constexpr std::string_view Help = "help";                 // help pages open
inline constexpr std::string_view Building = "constructor";      // the resting state
inline constexpr std::string_view Removing = "destroy";
inline constexpr std::string_view RemoveAllQuestion = "remove_all";
inline constexpr std::string_view ForeignBlockNotice = "cant_build";
inline constexpr std::string_view Menu = "menu";
inline constexpr std::string_view SaveDialog = "save";
inline constexpr std::string_view LoadList = "load";
inline constexpr std::string_view NoMachineNotice = "mes";
inline constexpr std::string_view SharedList = "user_mechs";
inline constexpr std::string_view Settings = "graphics";
inline constexpr std::string_view BlockHelp = "obj_help";
inline constexpr std::string_view Painting = "color_paint";
inline constexpr std::string_view CameraTarget = "recenter";
inline constexpr std::string_view ControlsMenu = "controls_q";
inline constexpr std::string_view NewButton = "create_button";
inline constexpr std::string_view BindParts = "add_objs_to_button";
inline constexpr std::string_view PartDirections = "change_objs_rotation";
inline constexpr std::string_view ButtonIcon = "select_ico";
inline constexpr std::string_view DeleteButtons = "delete_button";
inline constexpr std::string_view DelayPickPart = "delay_select_obj";
inline constexpr std::string_view DelaySetting = "delay_control";
inline constexpr std::string_view UnlockQuestion = "true_bai_item";
inline constexpr std::string_view NoMoney = "no_money";
inline constexpr std::string_view Shop = "shop";
inline constexpr std::string_view SilverOffer = "true_bay_silver_skin";
inline constexpr std::string_view SilverNeeded = "no_silver_skin";
inline constexpr std::string_view PublishQuestion = "send_q";
inline constexpr std::string_view TooSmallToPublish = "ban_20";
inline constexpr std::string_view CreatorName = "input_constructor_name";
inline constexpr std::string_view Play = "game";

inline constexpr std::string_view kAll[] = {
    Null,       HelpQuestion,  Help,           Building,       Removing,     RemoveAllQuestion, ForeignBlockNotice,
    Menu,       SaveDialog,    LoadList,       NoMachineNotice, SharedList,  Settings,          BlockHelp,
    Painting,   CameraTarget,  ControlsMenu,   NewButton,      BindParts,    PartDirections,    ButtonIcon,
    DeleteButtons, DelayPickPart, DelaySetting, UnlockQuestion, NoMoney,     Shop,              SilverOffer,
    SilverNeeded, PublishQuestion, TooSmallToPublish, CreatorName, Play};

// One row: the operation, the states it is accepted in (none listed: any state) and the states it
// may leave behind.
struct Transition {
  std::string_view operation;
  std::array<std::string_view, 2> from;
  std::array<std::string_view, 3> to;
};

// Operations that are not messages of their own.
inline constexpr std::string_view FirstStart = "first start";   // the palette is made, no help answered
inline constexpr std::string_view LoadEnded = "end of loading";

namespace detail {
using S = std::array<std::string_view, 2>;
inline constexpr S Any{};
}  // namespace detail

// The transitions, row by row.
inline constexpr Transition kTransitions[] = {
    {FirstStart, detail::Any, {HelpQuestion}},
    {msg::HelpYes, detail::Any, {Help}},
    {msg::HelpNo, detail::Any, {Building}},
    {msg::CloseHelpPages, detail::Any, {Building}},
    // A named machine whose file is gone ends in the notice that there is none.
    {LoadEnded, detail::Any, {Building, SilverNeeded, NoMachineNotice}},
    {msg::ToggleRemoval, {Building}, {Removing}},
    {msg::ToggleRemoval, {Removing}, {Building}},
    {msg::AskRemoveAll, {Removing}, {RemoveAllQuestion}},
    {msg::RemoveAll, detail::Any, {Removing}},
    {msg::CancelRemoveAll, detail::Any, {Removing}},
    {msg::ForeignBlockNotice, {Building}, {ForeignBlockNotice}},
    {msg::CloseForeignBlockNotice, detail::Any, {Building}},
    {msg::RemoveForeignMachine, detail::Any, {Building}},
    {msg::OpenMenu, {Building}, {Menu}},
    {msg::CloseMenu, {Menu}, {Building}},
    {msg::OpenSave, {Menu}, {SaveDialog}},
    {msg::CancelSave, {SaveDialog}, {Building}},
    {msg::SaveMachine, detail::Any, {Building}},
    {msg::OpenLoadList, {Menu}, {LoadList, NoMachineNotice}},
    {msg::CancelLoad, detail::Any, {Menu}},
    {msg::CloseNoMachineNotice, detail::Any, {Menu, Building}},
    {msg::OpenSharedList, {Menu}, {SharedList}},
    {msg::CloseSharedList, {SharedList}, {Building}},
    {msg::OpenSettings, detail::Any, {Settings}},
    {msg::CloseSettings, detail::Any, {Building}},
    {msg::OpenBlockHelp, {Building}, {BlockHelp}},
    {msg::CloseBlockHelp, detail::Any, {Building}},
    {msg::OpenPainting, {Building}, {Painting}},
    {msg::ClosePainting, {Painting}, {Building}},
    {msg::RecentreCamera, {Building, Painting}, {CameraTarget}},
    {msg::RecentreCamera, {CameraTarget}, {Building, Painting}},
    {msg::SelectBlock, {Building}, {UnlockQuestion, SilverOffer}},
    {msg::ConfirmUnlock, {UnlockQuestion}, {NoMoney, Building}},
    {msg::CancelUnlock, {UnlockQuestion}, {Building}},
    {msg::CloseNoMoney, {NoMoney}, {Building}},
    {msg::OpenShop, {Building, NoMoney}, {Shop}},
    {msg::CloseShop, {Shop}, {Building}},
    {msg::BuySilver, detail::Any, {Building}},
    {msg::CancelSilver, detail::Any, {Building}},
    {msg::CancelSilverLoad, detail::Any, {Building}},
    {msg::OfferSilverForLoad, detail::Any, {SilverOffer}},
    {msg::PublishAllowed, detail::Any, {PublishQuestion, TooSmallToPublish}},
    {msg::CloseTooSmall, detail::Any, {Building}},
    {msg::CloseForeignPublish, detail::Any, {Building}},
    {msg::RemoveForeignPublish, detail::Any, {Building}},
    {msg::CancelPublish, detail::Any, {Building}},
    {msg::PayToPublish, detail::Any, {NoMoney, CreatorName}},
    {msg::EnterCreatorName, detail::Any, {CreatorName}},
    {msg::SendMachine, {CreatorName}, {Menu}},
    {msg::StartPlay, {Building}, {Play}},
    {msg::CancelOffer, detail::Any, {Building}},
    {msg::OpenControlsMenu, {Building}, {ControlsMenu}},
    {msg::CloseControlsMenu, detail::Any, {Building}},
    {msg::NewButton, {ControlsMenu}, {NewButton}},
    {msg::NewButtonPlaced, detail::Any, {BindParts}},
    {msg::PartsBound, detail::Any, {PartDirections}},
    {msg::DirectionsChosen, detail::Any, {ButtonIcon}},
    {msg::IconChosen, detail::Any, {Building}},
    {msg::CancelNewButton, detail::Any, {Building}},
    {msg::DeleteButtons, {ControlsMenu}, {DeleteButtons}},
    {msg::DeleteButtonsDone, detail::Any, {Building}},
    {msg::OpenDelay, {ControlsMenu}, {DelayPickPart}},
    {msg::DelayPartPicked, {DelayPickPart}, {DelaySetting}},
    {msg::DelayDone, {DelaySetting}, {Building}},
    {msg::CancelDelay, detail::Any, {Building}},
};

template <size_t N>
constexpr bool listed(const std::array<std::string_view, N>& states, std::string_view s) {
  for (std::string_view x : states)
    if (!x.empty() && x == s) return true;
  return false;
}
constexpr bool any_state(const Transition& t) { return t.from[0].empty(); }

// Whether `operation` acts in `state`. An operation without a row is not a transition and acts
// in any state.
constexpr bool accepts(std::string_view operation, std::string_view state) {
  bool has_row = false;
  for (const Transition& t : kTransitions) {
    if (t.operation != operation) continue;
    has_row = true;
    if (any_state(t) || listed(t.from, state)) return true;
  }
  return !has_row;
}

// Whether `operation`, accepted in `from`, may leave the editor in `to`.
constexpr bool allows(std::string_view operation, std::string_view from, std::string_view to) {
  for (const Transition& t : kTransitions)
    if (t.operation == operation && (any_state(t) || listed(t.from, from)) && listed(t.to, to)) return true;
  return false;
}

}  // namespace gy::editor_state
