#pragma once

#include <QString>

#include "xmpp/JxReadingTable.h"

// The fixed words the client and its server speak beyond standard XMPP: message
// properties and their values, control and system message types, JSON keys of
// attachments and group records, profile fields, user-settings keys, the SASL mechanism
// names and the built-in server defaults. Values are compared exactly (case matters).
// Equal values in different groups are separate constants on purpose: a user of one
// group never relies on the constant of another.

#define TX_WORD(name, text) inline const QString name = QStringLiteral(text)

namespace Xmpp {
namespace Constants {

namespace Common {
TX_WORD(TavokFilePrefix, "tavok_");
namespace Value {
TX_WORD(SwitchOn, "on");
TX_WORD(SwitchOff, "off");
TX_WORD(SwitchOpen, "open");
TX_WORD(SwitchClose, "close");
TX_WORD(xTrue, "true");
TX_WORD(xFalse, "false");
} // namespace Value
} // namespace Common

// Built-in server defaults. Hosts and URLs are deployment configuration; these are the
// values of the default deployment. The XMPP domain is the same text as the XMPP host,
// the SIP domain the same as the SIP host.
namespace AppServer {
TX_WORD(DiscoveryServer, "discovery.tessaly.im");
TX_WORD(Host, "app.tessaly.im");
} // namespace AppServer

namespace XmppServer {
TX_WORD(Host, "xmpp.tessaly.im");
TX_WORD(Domain, "xmpp.tessaly.im");
} // namespace XmppServer

namespace SipServer {
TX_WORD(Host, "sip.tessaly.im");
TX_WORD(Domain, "sip.tessaly.im");
} // namespace SipServer

namespace FileServer {
TX_WORD(FileHost, "https://files.tessaly.im/");
// The storage account's key pair is not built into the program: it is supplied with
// the deployment (see DeploymentSettings) and is empty until it has been loaded.
QString AppKey();
QString SecretKey();
TX_WORD(Bucket, "com-quemato-mobile-zira");
TX_WORD(DumpBucket, "com-quemato-mobile-zira-dumps");
} // namespace FileServer

namespace UserVCard {
namespace Key {
namespace Basic {
TX_WORD(VCard, "vCard");
TX_WORD(Nickname, "NICKNAME");
TX_WORD(Location, "ADR");
} // namespace Basic
namespace Extension {
TX_WORD(Gender, "sex");
TX_WORD(Remark, "remark");
TX_WORD(PublicKey, "public_key");
TX_WORD(BindingId, "binding_ID");
TX_WORD(Passcode, "passcode");
TX_WORD(AppVer, "app_ver");
TX_WORD(AppPlt, "app_plt");
TX_WORD(AvatarUrl, "photo_original_url");
TX_WORD(AvatarThumbUrl, "photo_thumb_url");
TX_WORD(ShowPhone, "show_phone_switch");
TX_WORD(ScreenshotPunish, "screenshot_punish");
} // namespace Extension
} // namespace Key
namespace Value {
TX_WORD(UserTypeFriend, "Friend");
TX_WORD(UserTypeStranger, "Stranger");
TX_WORD(GenderMaleVCard, "male");
TX_WORD(GenderFemaleVCard, "female");
TX_WORD(GenderMale, "Male");
TX_WORD(GenderFemale, "Female");
TX_WORD(SwitchOn, "on");
TX_WORD(SwitchOff, "off");
TX_WORD(PltIOS, "iOS");
TX_WORD(PltAndroid, "Android");
TX_WORD(PltWP, "WP");
TX_WORD(PltWindows, "Windows");
TX_WORD(PltOSX, "OSX");
TX_WORD(PltLinux, "Linux");
} // namespace Value
} // namespace UserVCard

namespace UserSettings {
namespace Key {
TX_WORD(SendRecvReadReceipts, "sendRecvReadReceipts");
TX_WORD(SendDestroyReceipts, "sendDestroyReceipts");
TX_WORD(ShowReceiptsLabel, "showReceiptsLabel");
TX_WORD(AppLock, "appLock");
TX_WORD(AppLockPattern, "appLockPattern");
TX_WORD(PasscodeAuthTouchID, "passcodeAuthTouchID");
TX_WORD(SecurityModeAutoClose, "securityModeAutoClose");
TX_WORD(SecModeSwitchHidden, "secModeSwitchHidden");
TX_WORD(PublicSwitch, "publicSwitch");
TX_WORD(Alias, "alias");
TX_WORD(FocusList, "focusList");
} // namespace Key
namespace Value {
TX_WORD(AppLockClose, "close");
TX_WORD(AppLockDorsk, "dorsk");
TX_WORD(AppLockTouchID, "touchid");
TX_WORD(AppLockPattern, "pattern");
} // namespace Value
} // namespace UserSettings

namespace Group {
namespace Key {
TX_WORD(IDSearchable, "orvoidsearchswitch");
TX_WORD(OrvoID, "orvoid");
TX_WORD(Subject, "subject");
TX_WORD(AudioMode, "only_audio");
TX_WORD(ForbiddenMode, "only_owner_voice");
TX_WORD(News, "news");
TX_WORD(AvatarUrl, "avatarUrl");
TX_WORD(SecurityMode, "security");
TX_WORD(PushState, "pushstatus");
TX_WORD(ScreenshotPunish, "screenshot_punish");
TX_WORD(RemoteDestroySwitch, "remoteDestorySwitch");
TX_WORD(Owner, "owner");
TX_WORD(JID, "jid");
TX_WORD(MemberList, "memlist");
TX_WORD(MemberNickList, "memberinfolist");
TX_WORD(Username, "username");
TX_WORD(Nickname, "nickname");
TX_WORD(PublicGroupSwitch, "ispublic");
TX_WORD(managerList, "managerlist");
} // namespace Key
namespace Value {
TX_WORD(SecurityGroup, "security_group");
TX_WORD(NormalGroup, "normal_group");
TX_WORD(Attention, "attention");
} // namespace Value
} // namespace Group

namespace Message {
TX_WORD(CurrentEncryptVersion, "1");

namespace Key {
TX_WORD(Type, "message.prop.type");
TX_WORD(Destroy, "message.prop.destroy");
TX_WORD(Time, "message.prop.time");
TX_WORD(ChatType, "message.prop.chattype");
TX_WORD(ID, "message.prop.id");
TX_WORD(Security, "message.prop.security");
TX_WORD(With, "message.prop.with");
TX_WORD(OrvoType, "message.prop.orvo");
TX_WORD(CtrlMsgType, "message.prop.ctrl.msgtype");
TX_WORD(SysMsgType, "message.prop.sys.msgtype");
TX_WORD(TextMsgType, "message.prop.im.msgtype");
TX_WORD(Timestamp, "message.prop.timestamp");
// The two the message reading table names (xmpp/message_reading.json).
TX_WORD(Attention, JX_READING_ATTENTION_PROPERTY);
TX_WORD(AttentionSender, "message.prop.attentionsender");
TX_WORD(AtSomeone, JX_READING_MENTION_PROPERTY);
TX_WORD(SourceDevice, "message.prop.source_device");
TX_WORD(WithDevice, "message.prop.with_divice");
TX_WORD(ReceivedId, "message.prop.received");
TX_WORD(SeqNo, "message.prop.seqNo");
TX_WORD(Storage, "message.prop.storage");
TX_WORD(StorageKeys, "keys");
TX_WORD(StorageSize, "size");
TX_WORD(StorageFiles, "files");
TX_WORD(ReplyUid, "message.prop.ref_uid");
TX_WORD(ReplyBody, "message.prop.ref_body");
TX_WORD(ReplySrc, "message.prop.ref_src");
TX_WORD(ReplyType, "message.prop.ref_original_msg_type");
TX_WORD(ReplyEncryptHead, "message.prop.ref_original_msg_head");
TX_WORD(EncryptVer, "message.prop.encryptVer");
} // namespace Key

namespace Value {
TX_WORD(TypeChat, "message.prop.type.chat");
TX_WORD(TypeCtrl, "message.prop.type.ctrl");
TX_WORD(TypeSys, "message.prop.type.sys");
TX_WORD(BurnNever, "never_burn");
TX_WORD(BurnShould, "burn_after_read");
TX_WORD(SingleChat, "single");
TX_WORD(GroupChat, "group");
TX_WORD(ChannelChat, "channel");
TX_WORD(BotChat, "bot");
TX_WORD(Encryption, "encryption");
TX_WORD(Plain, "plain");
TX_WORD(Velsk, "orvo.sw");
TX_WORD(Dorsk, "orvo.bt");
TX_WORD(Wemsk, "orvo.usb");
TX_WORD(Jorsk, "orvo.tf");

// Message type words: "text" is the im type of a chat message, "collect_log" the type
// of a system message, every other word the type of a control message.
TX_WORD(MsgTypeText, "text");
TX_WORD(MsgTypeImage, "image");
TX_WORD(MsgTypeAudio, "audio");
TX_WORD(MsgTypeVideo, "video");
TX_WORD(MsgTypeFile, "file");
TX_WORD(MsgTypeCard, "card");
TX_WORD(MsgTypeGroupVote, "muc_vote");
TX_WORD(MsgTypeGroupReview, "muc_review");
TX_WORD(MsgTypeChannelArticle, "articles");
TX_WORD(MsgTypeShare, "webpage");
TX_WORD(MsgTypeReadReceipt, "read_receipts");
TX_WORD(MsgTypeRecvReceipt, "recv_receipts");
TX_WORD(MsgTypeBurnReceipt, "destroy_receipts");
TX_WORD(MsgTypeGroupReadReceipt, "muc_read_receipts");
TX_WORD(MsgTypeGroupRecvReceipt, "muc_recv_receipts");
TX_WORD(MsgTypeGroupBurnReceipt, "muc_destroy_receipts");
TX_WORD(MsgTypeGroupSomeoneReadReceipt, "muc_someone_read_receipts");
TX_WORD(MsgTypeGroupAllReadReceipt, "muc_all_read_receipts");
TX_WORD(MsgTypeGroupSomeoneBurnReceipt, "muc_someone_destroy_receipts");
TX_WORD(MsgTypeGroupAllBurnReceipt, "muc_all_destroy_receipts");
TX_WORD(MsgTypeRemoteDestroy, "remote_destroy");
TX_WORD(MsgTypeBulkRemoteDestroy, "bulk_remote_destroy");
TX_WORD(MsgTypeRoomRemoteDestroy, "room_remote_destroy");
TX_WORD(MsgTypeJidRemoteDestroy, "jid_remote_destroy");
TX_WORD(MsgTypeJidDestroyReceipt, "jid_destroy_all_receipts");
TX_WORD(MsgTypeDestroyReceipt, "remote_destroy_receipts");
TX_WORD(MsgTypeBulkDestroyReceipt, "bulk_remote_destroy_receipts");
TX_WORD(MsgTypeGroupDestroyReceipt, "muc_remote_destroy_receipts");
TX_WORD(MsgTypeRoomDestroyReceipt, "room_remote_destroy_receipts");
TX_WORD(MsgTypeScreenshot, "screenshot");
TX_WORD(MsgTypeGroupJoinApplication, "mucroom_reply");
TX_WORD(MsgTypeCipherTextDestroy, "ciphertext_destroy");
TX_WORD(MsgTypeCipherTextDestroyReceipt, "ciphertext_destroy_receipts");
TX_WORD(MsgTypeLogCollection, "collect_log");
TX_WORD(MsgTypeVoipCall, "voip_call");
TX_WORD(MsgTypeVoipKick, "voip_kick");
TX_WORD(MsgTypeVoipAudioCtrl, "voip_audio_control");
TX_WORD(MsgTypeVoipVideoCtrl, "voip_video_control");
TX_WORD(MsgTypeTranslateAttention, "translate_atten_msg");
} // namespace Value
} // namespace Message

namespace Attachment {
namespace Key {
TX_WORD(SourceUrl, "srcUri");
TX_WORD(ThumbUrl, "thumbUri");
TX_WORD(OriginUrl, "originUri");
TX_WORD(SourceKey, "key");
TX_WORD(ThumbKey, "thumbKey");
TX_WORD(SourceHash, "hash");
TX_WORD(ThumbHash, "thumbHash");
TX_WORD(OriginKey, "originKey");
TX_WORD(Width, "width");
TX_WORD(Height, "height");
TX_WORD(AudioLength, "audioLength");
TX_WORD(SourceSize, "size");
TX_WORD(ThumbSize, "thumbSize");
TX_WORD(OriginSize, "originSize");
TX_WORD(AntiShot, "antiShot");
TX_WORD(OriginTextLen, "originTextLen");
TX_WORD(NoShotEffect, "noshotEffect");
TX_WORD(MIMEType, "mimeType");
TX_WORD(ArticleTitle, "aTitle");
TX_WORD(ArticleUrl, "aUrl");
TX_WORD(ArticleDesc, "aDesc");
TX_WORD(ArticleImgUrl, "aImgUrl");
TX_WORD(ReplyMsgContent, "rMsgContent");
TX_WORD(ReplayMsgType, "rMsgType");
TX_WORD(ReplayMsgSrc, "rMsgSrc");
TX_WORD(ReplayMsgUid, "rMsgUid");
TX_WORD(ReplayMsgEncryptHead, "rMsgEncryptHead");
TX_WORD(EncryptHead, "encryptHead");
} // namespace Key
namespace Value {
TX_WORD(NoShotEffectFlash, "default");
TX_WORD(NoShotEffectGesture, "gesture");
} // namespace Value
} // namespace Attachment

} // namespace Constants

namespace XmppSaslMechanism {
TX_WORD(XmppSaslMechanismZIRADESKTOP, "ZIRA-DESKTOP");
TX_WORD(XmppSaslMechanismZIRADESKTOPSIGNATUREPWD, "PRIO-JMPWIMO-IMUSTVHLW-HPF");
} // namespace XmppSaslMechanism

} // namespace Xmpp

#undef TX_WORD
