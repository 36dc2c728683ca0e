#pragma once
// The names of the messages the game sends to its service controllers (advertising, analytics,
// purchases, the shared machine list), written once. The scene may lack any of them: a sender
// looks its controller up by tag (model/catalogue/scene_names.h) and does without it.
#include <string_view>

namespace gy::msg {

namespace ads {
inline constexpr std::string_view Show = "ShowADS";  // an interstitial, if one is due
inline constexpr std::string_view kAll[] = {Show};
}  // namespace ads

namespace analytics {
inline constexpr std::string_view SetCategory = "SetCat";  // string: the next event's category
inline constexpr std::string_view Event = "SendEvent";     // string: the event
inline constexpr std::string_view kAll[] = {SetCategory, Event};
}  // namespace analytics

namespace purchases {
inline constexpr std::string_view Buy = "TrueBay";                 // string: the offer ("100", "offer", "fuel")
inline constexpr std::string_view FreeMoney = "GetFreeMoney";       // a rewarded advertisement for money
inline constexpr std::string_view MoneyBack = "TrueGetMoneyBack";
inline constexpr std::string_view BuySilver = "BaySilver";
inline constexpr std::string_view FreeFuel = "TrueGetFreeFuel";     // a rewarded advertisement for fuel
inline constexpr std::string_view kAll[] = {Buy, FreeMoney, MoneyBack, BuySilver, FreeFuel};
}  // namespace purchases

namespace shared_list {
inline constexpr std::string_view Publish = "SetMech";               // string: the saved machine's name
inline constexpr std::string_view Open = "GetMechs";
inline constexpr std::string_view Close = "ClearData";
inline constexpr std::string_view CheckBan = "CheckBanList";          // string: this device's id
inline constexpr std::string_view FocusCreatorName = "FocusInput";
inline constexpr std::string_view TakeCreatorName = "SetSenderName";
inline constexpr std::string_view PreviousPage = "LeftPage";
inline constexpr std::string_view NextPage = "RightPage";
inline constexpr std::string_view SortByRating = "SortMechsByRating";
inline constexpr std::string_view SortByDate = "SortMechsByDate";
inline constexpr std::string_view CloseAlreadyVoted = "CloseAlreadyMess";
inline constexpr std::string_view Download = "LoadApparat";          // string: the machine's name
inline constexpr std::string_view CloseConnectionError = "CloseConnectError";  // the window's own button
inline constexpr std::string_view ClosePublished = "CloseSended";    // the published message's own button
inline constexpr std::string_view CloseBanNotice = "CloseBanMess";   // the ban notice's own button
inline constexpr std::string_view CloseRefusal = "CloseScreenRefused";  // the refused machine's notice's button
inline constexpr std::string_view VoteUp = "RatingPluse";            // string: the machine's name
inline constexpr std::string_view VoteDown = "RatingMinus";          // string: the machine's name
inline constexpr std::string_view kAll[] = {Publish,  Open,         Close,      CheckBan,     FocusCreatorName,
                                            TakeCreatorName, PreviousPage, NextPage, SortByRating, SortByDate,
                                            CloseAlreadyVoted, Download, CloseConnectionError, ClosePublished,
                                            CloseBanNotice, CloseRefusal, VoteUp, VoteDown};
}  // namespace shared_list

}  // namespace gy::msg
