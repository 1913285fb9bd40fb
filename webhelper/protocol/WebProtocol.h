#pragma once

// The texts that travel between the main program and the browser helper over their local
// socket. Both programs use these constants; the values are the wire texts.
//
// A frame is "category:name:payload;" with the payload in standard Base64. Names are letters
// and the payload Base64, so neither ":" nor ";" can occur inside a field.

namespace orvo_web_protoc {

constexpr char suffix[] = ";";

// Main program to helper: configuration values; no answer.
namespace orvo_web_protoc_1_config {
constexpr char prefix[] = "config";
constexpr char _01_title[] = "title";
constexpr char _02_titleIcon[] = "Icon";
constexpr char _10_titleHeight[] = "titleHeight";
constexpr char _11_titleLeft[] = "titleLeft";
constexpr char _12_titleRight[] = "titleRight";
constexpr char _13_titleSkip[] = "titleSkip";
constexpr char _20_titleBackgroundColor[] = "titleBackgroundColor";
constexpr char _21_containerBackgroundColor[] = "containerBackgroundColor";
constexpr char _22_shadowColor[] = "shadowColor";
constexpr char _30_refreshBtnText[] = "refreshText";
constexpr char _31_collectBtnText[] = "collectText";
constexpr char _32_shareBtnText[] = "shareText";
constexpr char _33_channelBtnText[] = "channelText";
constexpr char _34_openoutsideBtnText[] = "openoutsideText";
constexpr char _40_titleLogoData[] = "titleLogoData";
constexpr char _41_titleMinisizeIconData[] = "titleMinisizeIconData";
constexpr char _42_titleMaxsizeIconData[] = "titleMaxsizeIconData";
constexpr char _43_titleRestoreIconData[] = "titleRestoreIconData";
constexpr char _44_titleCloseIconData[] = "titleCloseIconData";
constexpr char _50_windowsRect[] = "windowsRect";
constexpr char _51_miniWidth[] = "miniWidth";
constexpr char _60_infoBoxOk[] = "infoBoxOk";
constexpr char _61_infoBoxCancel[] = "infoBoxCancel";
constexpr char _62_infoBoxSize[] = "infoBoxSize";
constexpr char _63_infoBoxMargin[] = "infoBoxMargin";
constexpr char _64_infoBoxDelete[] = "infoBoxDelete";
constexpr char _65_infoBoxClean[] = "infoBoxClean";
constexpr char _70_accessToken[] = "accessToken";
constexpr char _80_webFileBtnText[] = "webFileText";
constexpr char _81_webFileEmptyText[] = "webFileEmptyText";
constexpr char _82_webFileSuccessText[] = "webFileSuccessText";
constexpr char _83_webFileFailedText[] = "webFileFailedText";
constexpr char _84_webFileOpenInFolderText[] = "webFileOpenInFolderText";
constexpr char _85_webFileBackText[] = "webFileBackText";
constexpr char _86_webFileRedownloadText[] = "webFileRedownloadText";
constexpr char _87_webFileMissedText[] = "webFileMissedText";
constexpr char _88_webFileRemoveAllText[] = "webFileRemoveAllText";
constexpr char _890_webFileRemoveTipsText[] = "webFileRemoveTipsText";
constexpr char _891_webFileRemoveAllTipsText[] = "webFileRemoveAllTipsText";
constexpr char _90_tipsWebFileRemoveItem[] = "tipsWebFileRemoveItem";
constexpr char _91_tipsWebFileRemoveAll[] = "tipsWebFileRemoveAll";
} // namespace orvo_web_protoc_1_config

// Main program to helper: commands to the browser window; no answer.
namespace orvo_web_protoc_2_event {
constexpr char prefix[] = "event";
constexpr char _10_active[] = "active";
constexpr char _20_showUrl[] = "showUrl";
constexpr char _30_updateOpenOutside[] = "updateOpenOutside";
constexpr char _40_updateCheckChannel[] = "updateCheckChannel";
constexpr char _41_updateStoreToOrvo[] = "updateStoreToOrvo";
constexpr char _42_updateShareToFriend[] = "updateShareToFriend";
constexpr char _50_showBoxMessage[] = "showBoxMessage";
} // namespace orvo_web_protoc_2_event

// Helper to main program: button presses and page notices; no answer.
namespace orvo_web_protoc_3_feedback {
constexpr char prefix[] = "feedback";
constexpr char _10_storeToOrvo[] = "storeToOrvo";
constexpr char _11_share[] = "share";
constexpr char _12_channel[] = "channel";
constexpr char _13_refresh[] = "refresh";
constexpr char _14_savePossition[] = "savePosition";
constexpr char _15_openOutside[] = "openOutside";
constexpr char _16_goto_channel[] = "gotoChannel";
constexpr char _17_receive_log[] = "receiveLog";
} // namespace orvo_web_protoc_3_feedback

// Web-download requests of the helper and the main program's answers.
namespace orvo_web_protoc_4_webfile {
constexpr char prefix[] = "webfile";
constexpr char _10_getFileList[] = "getFileList";
constexpr char _11_getFileList[] = "getFileListRes";
constexpr char _20_getDownloadOffset[] = "getDownloadOffset";
constexpr char _21_getDownloadOffset[] = "getDownloadOffsetRes";
constexpr char _30_openFileFolder[] = "openFileFolder";
constexpr char _40_startDownload[] = "startDownload";
constexpr char _41_startDownload[] = "startDownloadRes";
constexpr char _50_restartDownload[] = "restartDownload";
constexpr char _51_restartDownload[] = "restartDownloadRes";
constexpr char _60_removeHistory[] = "removeHistory";
constexpr char _61_removeHistory[] = "removeHistoryRes";
constexpr char _62_removeAllHistory[] = "removeAllHistory";
constexpr char _63_removeAllHistory[] = "removeAllHistoryRes";
} // namespace orvo_web_protoc_4_webfile

// The current user's information for a web page.
namespace orvo_web_protoc_5_iq {
constexpr char prefix[] = "iq";
constexpr char _10_currentUserInfo[] = "currentuserinfo";
constexpr char _11_currentUserInfo[] = "currentuserinfoRes";
} // namespace orvo_web_protoc_5_iq

} // namespace orvo_web_protoc
