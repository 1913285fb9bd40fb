#pragma once

// The icons the interface paints with, in load order: accessor, resource name (the file
// ":/gui/art/<name>.png" and its twin "<name>@2x.png"), width and height of the 100 % file,
// and how it is loaded:
//   Common     the "@2x" file on a high-density screen, else the plain file scaled to the
//              interface scale;
//   Circled    the file of the screen kind cut to a circle of the chat-list photo size;
//   AsIs       one file, never scaled and without a device pixel ratio (QR codes);
//   Stretched  one file, drawn stretched by its users: twice as wide on a high-density screen
//              with no device pixel ratio, else scaled to the interface scale.
// The twin of a Common icon is twice the size, except "main_video@2x" (102 x 108).
// The connecting banner's icon is reached as networkUnavailableIcon here, as the shell's
// App::networkUnavailable() gives it through the registered media resources.
//
// A plain list, read by the media resources and by the build's placeholder artwork writer.

// X(accessor, name, width, height, kind)
#define TESSALY_APP_ICONS(X)                                                                       \
    X(aboutIcon, "about_icon_128", 128, 128, Common)                                               \
    X(titleIcon, "title_icon_20", 17, 20, Common)                                                  \
    X(velskIcon, "velsk_20", 15, 18, Common)                                                       \
    X(dorskIcon, "dorsk_20", 15, 18, Common)                                                       \
    X(velskProfileIcon, "velsk_filled_14", 12, 14, Common)                                         \
    X(dorskProfileIcon, "dorsk_filled_14", 12, 14, Common)                                         \
    X(sexManIcon, "n_sex_man_icon", 14, 14, Common)                                                \
    X(sexWomanIcon, "n_sex_woman_icon", 14, 14, Common)                                            \
    X(checkedIcon, "checked_22", 22, 22, Common)                                                   \
    X(checkedGrayIcon, "checked_gray_22", 22, 22, Common)                                          \
    X(uncheckedIcon, "unchecked_22", 22, 22, Common)                                               \
    X(uncheckedGrayIcon, "unchecked_gray_22", 22, 22, Common)                                      \
    X(mainOrvoIcon, "main_orvo", 51, 54, Common)                                                   \
    X(mainOrvoSecurityIcon, "main_orvo_security", 51, 54, Common)                                  \
    X(burnIcon, "burn_35", 35, 35, Common)                                                         \
    X(securityIcon, "security_15", 15, 15, Common)                                                 \
    X(upgradeIcon, "upgrade", 17, 17, Common)                                                      \
    X(informIcon, "inform", 15, 15, Common)                                                        \
    X(orvoCloud, "orvo_cloud", 64, 64, Circled)                                                    \
    X(QRCodePublic, "erweima-geren", 168, 168, AsIs)                                               \
    X(QRCodeEnterprise, "erweima-qiye", 193, 204, AsIs)                                            \
    X(publicUserIcon, "public_user_1", 17, 18, Common)                                             \
    X(publicGroupIcon, "public_group_1", 30, 18, Common)                                           \
    X(titleMiniIcon, "minimize", 23, 19, Common)                                                   \
    X(titleCloseIcon, "close", 23, 19, Common)                                                     \
    X(boxCloseIcon, "close_white_12", 12, 12, Common)                                              \
    X(blackCloseIcon, "close_16", 16, 16, Common)                                                  \
    X(whiteCloseIcon, "white_close", 17, 17, Common)                                               \
    X(overviewFavorIcon, "overview_favor", 16, 16, Common)                                         \
    X(overviewDefaultIcon, "overview_default", 16, 16, Common)                                     \
    X(overviewAddtypeIcon, "overview_addtype", 16, 16, Common)                                     \
    X(videoCallIcon, "videocall", 50, 20, Common)                                                  \
    X(videoMainIcon, "main_video", 54, 54, Common)                                                 \
    X(videoCameraIcon, "video_camera", 40, 40, Common)                                             \
    X(videoCameraCloseIcon, "video_camera_close", 40, 40, Common)                                  \
    X(videoMuteIcon, "video_mute", 40, 40, Common)                                                 \
    X(videoMuteCloseIcon, "video_mute_close", 40, 40, Common)                                      \
    X(videoSubscribeIcon, "video_subscribe", 40, 40, Common)                                       \
    X(videoSubscribeOpenIcon, "video_subscribe_open", 40, 40, Common)                              \
    X(videoAddMemberIcon, "video_add_member", 40, 40, Common)                                      \
    X(videoQuitIcon, "video_quit", 40, 40, Common)                                                 \
    X(videoInviteIcon, "video_invite", 40, 40, Common)                                             \
    X(videoWwitchFormatIcon, "video_switch_format", 40, 40, Common)                                \
    X(inputSwitchIcon, "inputSwitchIcon", 34, 20, Common)                                          \
    X(attachDocumentIcon, "attachDocumentIcon", 44, 20, Common)                                    \
    X(dropDocumentIcon, "dropDocumentIcon", 26, 26, Common)                                        \
    X(attachPhotoIcon, "attachPhoto", 44, 20, Common)                                              \
    X(dropPhotoIcon, "dropPhoto", 26, 26, Common)                                                  \
    X(attachEmojiIcon, "attachEmojiIcon", 44, 20, Common)                                          \
    X(attachRecordIcon, "attachRecordIcon", 26, 38, Common)                                        \
    X(attachRecordingIcon, "attachRecordingIcon", 26, 38, Common)                                  \
    X(attachGroupVoteIcon, "attachGroupVoteIcon", 54, 20, Common)                                  \
    X(attachGroupReviewIcon, "attachGroupReviewIcon", 54, 20, Common)                              \
    X(overviewCustomerIcon, "overview_customer", 16, 16, Common)                                   \
    X(overviewFileDocuIcon, "overview_icon_file_docu", 48, 48, Common)                             \
    X(overviewFileFolderIcon, "overview_icon_file_folder", 48, 48, Common)                         \
    X(overviewFileMusicIcon, "overview_icon_file_music", 48, 48, Common)                           \
    X(overviewFileOtherIcon, "overview_icon_file_other", 48, 48, Common)                           \
    X(overviewFilePDFIcon, "overview_icon_file_pdf", 48, 48, Common)                               \
    X(overviewFilePictureIcon, "overview_icon_file_picture", 48, 48, Common)                       \
    X(overviewFilePPTIcon, "overview_icon_file_ppt", 48, 48, Common)                               \
    X(overviewFileRARIcon, "overview_icon_file_rar", 48, 48, Common)                               \
    X(overviewFileVideoIcon, "overview_icon_file_video", 48, 48, Common)                           \
    X(overviewFileWordIcon, "overview_icon_file_word", 48, 48, Common)                             \
    X(overviewFileXlsIcon, "overview_icon_file_xls", 48, 48, Common)                               \
    X(gobackIcon, "go_back", 16, 16, Common)                                                       \
    X(organizationIcon, "organization", 16, 16, Common)                                            \
    X(downArrowIcon, "down_arrow", 40, 40, Common)                                                 \
    X(attentionMsgIcon, "attention_message", 15, 15, Common)                                       \
    X(attentionBtnIcon, "attention_message", 15, 15, Common)                                       \
    X(atBtnIcon, "at_btn", 44, 20, Common)                                                         \
    X(screenShotIcon, "screenShot", 44, 20, Common)                                                \
    X(screenShotNoAppIcon, "screenShotNoApp", 44, 20, Common)                                      \
    X(screenShotShowAppIcon, "screenShotShowApp", 26, 26, Common)                                  \
    X(screenShotHideAppIcon, "screenShotHideApp", 26, 26, Common)                                  \
    X(screenShotConfirmIcon, "screenShotConfirm", 50, 20, Common)                                  \
    X(screenShotRefuseIcon, "screenShotRefuse", 50, 20, Common)                                    \
    X(screenShotPaintIcon, "screenShotPaint", 22, 22, Common)                                      \
    X(screenShotUndoIcon, "screenShotUndo", 50, 20, Common)                                        \
    X(screenShotSaveIcon, "screenShotSave", 50, 20, Common)                                        \
    X(screenShotRectIcon, "screenShotRect", 22, 22, Common)                                        \
    X(screenShotEllipseIcon, "screenShotEllipse", 22, 22, Common)                                  \
    X(screenShotTextIcon, "screenShotText", 22, 22, Common)                                        \
    X(screenShotCollectIcon, "screenShotCollect", 50, 20, Common)                                  \
    X(screenShotSmallDotIcon, "screenShotSmallDot", 22, 22, Common)                                \
    X(screenShotMidDotIcon, "screenShotMidDot", 22, 22, Common)                                    \
    X(screenShotBigDotIcon, "screenShotBigDot", 22, 22, Common)                                    \
    X(voteMsgIcon, "voteMsgLogo", 56, 56, Common)                                                  \
    X(voteCreateIcon, "vote_create", 20, 20, Common)                                               \
    X(voteDeleteIcon, "vote_delete", 21, 21, Common)                                               \
    X(voteMsgOptioinIcon, "vote_msg_optioin", 11, 11, Common)                                      \
    X(votePollerIcon, "vote_poller", 21, 21, Common)                                               \
    X(voteTypeSelectIcon, "vote_type_select", 19, 19, Common)                                      \
    X(voteTypeUnselectIcon, "vote_type_unselect", 19, 19, Common)                                  \
    X(voteOptionCheckIcon, "vote_option_check", 19, 19, Common)                                    \
    X(voteBGIcon, "vote_background", 800, 746, Stretched)                                          \
    X(reviewMsgIcon, "reviewMsgLogo", 56, 56, Common)                                              \
    X(msgSendFailedIcon, "msg_send_failed", 16, 16, Common)                                        \
    X(introLoginHalfIcon, "intro_login_bg_half", 196, 56, Common)                                  \
    X(introSignupHalfIcon, "intro_signup_bg_half", 196, 56, Common)                                \
    X(introLoginIcon, "intro_login_bg", 300, 56, Common)                                           \
    X(introSignupIcon, "intro_signup_bg", 300, 56, Common)                                         \
    X(introSignupSendsmsIcon, "intro_signup_sendsms", 120, 56, Common)                             \
    X(dlgMuteIcon, "mute_16", 16, 16, Common)                                                      \
    X(chatMuteIcon, "chat_mute", 18, 18, Common)                                                   \
    X(voiceOnlyIcon, "voice_only", 18, 18, Common)                                                 \
    X(voiceOnlyBlackIcon, "voice_only_black", 18, 18, Common)                                      \
    X(silentIcon, "silent", 18, 18, Common)                                                        \
    X(silentBlackIcon, "silent_black", 18, 18, Common)                                             \
    X(channelIcon, "channel_icon", 18, 18, Common)                                                 \
    X(botIcon, "bot_icon", 18, 18, Common)                                                         \
    X(channelTopArticleIcon, "channel_top_article_logo", 21, 21, Common)                           \
    X(unreadAt, "unread_at", 18, 18, Common)                                                       \
    X(unreadReply, "unread_reply", 18, 18, Common)                                                 \
    X(shareIcon, "share", 24, 24, Common)                                                          \
    X(networkUnavailableIcon, "network_unavailable", 22, 22, Common)                               \
    X(wbBoxLogoIcon, "channel_webbroswer_logo", 18, 20, Common)                                    \
    X(wbBoxMinimizeIcon, "minimize", 23, 19, Common)                                               \
    X(wbBoxMaximizeIcon, "maximize", 23, 19, Common)                                               \
    X(wbBoxRestoreIcon, "restore", 23, 19, Common)                                                 \
    X(wbBoxCloseIcon, "close", 23, 19, Common)                                                     \
    X(switcherAddressIcon, "switcherAddress", 22, 18, Common)                                      \
    X(switcherAddressSelectIcon, "switcherAddressSelect", 22, 18, Common)                          \
    X(switcherDialogIcon, "switcherDialog", 22, 18, Common)                                        \
    X(switcherDialogSelectIcon, "switcherDialogSelect", 22, 18, Common)                            \
    X(workspaceCategoryIcon, "workspaceCategory", 21, 21, Common)                                  \
    X(workspaceCategorySelectIcon, "workspaceCategorySelect", 21, 21, Common)                      \
    X(workspaceEmptyAppsIcon, "workspaceEmptyApps", 170, 170, Common)                              \
    X(workspaceStartAppIcon, "workspaceStartApp", 70, 80, Common)                                  \
    X(workspaceDefaultAppIcon, "workspaceDefaultApp", 66, 66, Common)                              \
    X(groupReviewDeleteIcon, "groupReviewDelete", 18, 18, Common)

// Accessors that give the same pixmap as another: A(alias, accessor).
#define TESSALY_APP_ICON_ALIASES(A)                                                                \
    A(titleMaximizeIcon, wbBoxMaximizeIcon)                                                        \
    A(titleRestoreIcon, wbBoxRestoreIcon)
