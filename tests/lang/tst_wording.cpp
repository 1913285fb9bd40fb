// The English texts read as written for people: none is its key's name cut into words ("Bg
// from gallery" for lng_settings_bg_from_gallery) unless it is on the reviewed list of texts
// that rightly say what their key says, and none holds a misspelling of the reviewed list
// beside this test (refused_wording.txt: misspellings and grammar slips found before), so
// that a new text cannot bring one back; and none holds a slip of punctuation of the table
// below (two dots for an ellipsis, a space before a question mark, none after an exclamation
// mark, a space or line feed at either end...), in the English texts and, for the marks every
// language shares, in the shipped Chinese ones. The texts' wording is otherwise left as written.

#include "lang/lang.h"
#include "lang/langloaderplain.h"
#include "lang/langresources.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QtTest>

#include <vector>

namespace {

// Keys whose built-in text equals a run of their own words and is the right caption all the
// same: the text a control must show, reviewed.
const char *const kReviewed[] = {
    "lng_add_contact",
    "lng_add_contact_button",
    "lng_allow_discover_self",
    "lng_bad_access_token",
    "lng_channel_add_admin",
    "lng_channel_add_admins",
    "lng_channel_add_members",
    "lng_channel_hide_comments",
    "lng_channel_webbroswer_webfile_download_again",
    "lng_choose_images",
    "lng_confirm_contact_data",
    "lng_context_cancel_upload",
    "lng_context_close_file",
    "lng_context_close_image",
    "lng_context_copy_hashtag",
    "lng_context_view_bot_profile",
    "lng_context_view_channel_profile",
    "lng_context_view_group_profile",
    "lng_context_view_user_profile",
    "lng_create_group_invite_link",
    "lng_create_group_link",
    "lng_create_group_photo",
    "lng_create_private_channel_title",
    "lng_create_public_channel_title",
    "lng_custom_stickers",
    "lng_deleted_message",
    "lng_disable_notifications_from_tray",
    "lng_dlg_new_channel_name",
    "lng_dlg_new_group_name",
    "lng_dlg_search_for_messages",
    "lng_enable_notifications_from_tray",
    "lng_forwarded_from",
    "lng_group_review_close_review",
    "lng_group_review_export_feedback",
    "lng_group_review_my_feedback_title",
    "lng_group_review_score_title",
    "lng_group_vote_close_vote",
    "lng_group_vote_export_feedback",
    "lng_group_vote_msg_option_1",
    "lng_group_vote_msg_option_2",
    "lng_group_vote_my_feedback_title",
    "lng_in_reply_to",
    "lng_intro_sign_up",
    "lng_join_group_application_sent",
    "lng_join_group_submit_application",
    "lng_join_group_title",
    "lng_mac_menu_add_contact",
    "lng_mac_menu_hide_others",
    "lng_mac_menu_new_channel",
    "lng_mac_menu_new_group",
    "lng_mac_menu_show_all",
    "lng_mediaview_channel_photo",
    "lng_message_channel_article",
    "lng_minimize_to_tray",
    "lng_organization_no_department_member",
    "lng_orvo_cloud_store_file",
    "lng_profile_add_contact",
    "lng_profile_block_bot",
    "lng_profile_block_user",
    "lng_profile_bot_help",
    "lng_profile_bot_info",
    "lng_profile_bot_settings",
    "lng_profile_channel_info",
    "lng_profile_clear_history",
    "lng_profile_cloud_storage",
    "lng_profile_create_public_link",
    "lng_profile_delete_channel",
    "lng_profile_delete_conversation",
    "lng_profile_edit_contact",
    "lng_profile_edit_public_link",
    "lng_profile_enable_group_auto_agree_request",
    "lng_profile_enable_group_member_invisible",
    "lng_profile_group_info",
    "lng_profile_group_vote",
    "lng_profile_leave_channel",
    "lng_profile_set_group_photo",
    "lng_profile_shared_media",
    "lng_profile_unblock_bot",
    "lng_profile_unblock_user",
    "lng_public_load_more",
    "lng_receipts_group_all_read",
    "lng_receipts_group_someone_burnt",
    "lng_receipts_group_someone_read",
    "lng_reconnecting_try_now",
    "lng_save_audio",
    "lng_save_file",
    "lng_save_video",
    "lng_settings_open_group_to_public",
    "lng_settings_open_self_to_public_user",
    "lng_settings_restart_later",
    "lng_settings_restart_now",
    "lng_settings_screenshot_punish",
    "lng_settings_section_cloud_storage",
    "lng_settings_section_contact_info",
    "lng_start_chat_button",
    "lng_subscribe_user_submit_application",
    "lng_top_article_no_result",
};

// Whether the text is a run of two or more of the key's words, written as a sentence: the
// first letter raised, the rest as the key spells it ("Workmode tray").
bool cutFromKey(const QString &key, const QString &text) {
    const QStringList words = key.mid(4).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (int from = 0; from < words.size(); ++from) {
        for (int to = from + 2; to <= words.size(); ++to) {
            QString run = words.mid(from, to - from).join(QLatin1Char(' '));
            run[0] = run[0].toUpper();
            if (run == text) return true;
        }
    }
    return false;
}

// Slips of punctuation: a name, the expression (it sees a text as the refused-wording list
// does: a tag as "{}", the number of a counted form as "#"), what to write instead, and
// whether it holds in every language or in the English texts only (Chinese rightly writes
// full-width marks, with no spaces around them).
struct PunctuationSlip {
    const char *name;
    const char *expression;
    const char *instead;
    bool everyLanguage;
};

const PunctuationSlip kPunctuation[] = {
    {"two dots", "(?<!\\.)\\.\\.(?!\\.)", "three dots for an ellipsis (\"Loading...\")", true},
    {"space before a mark", " [?!;,.]| :(?![()])",
     "the mark against its word (\"Delete vote?\"); \" :(\" is a face", false},
    {"full-width mark", "[\\x{FF01}\\x{FF0C}\\x{FF1A}\\x{FF1B}\\x{FF1F}\\x{3002}]",
     "the mark of English texts (\"?\" for \"\\u{FF1F}\")", false},
    {"no space after a mark", "[a-z][.!?][A-Z][a-z]|[A-Za-z][,:;][A-Za-z{]",
     "a space after it (\"Failed! Please\", \"platform: {}\")", false},
    {"corner bracket against a word", "[A-Za-z]\\x{300C}|\\x{300D}[A-Za-z]",
     "a space between (\"Make \\u{300C}{}\\u{300D} manager?\")", false},
    {"space at an end", "^\\s|\\s$",
     "the text without it; a piece that code joins to other text is listed in kJoinedPieces", true},
    {"doubled space", "  ", "one space", true},
    {"comma at the end", ",$", "the text without it", true},
};

// Texts that code joins to a value or to other texts, whose spaces at the ends are the join's
// ("Store " + file + " to " + category; a label "Can select " before a field): the slips of
// spaces are not looked for in them.
const char *const kJoinedPieces[] = {
    "lng_bot_id_text",
    "lng_box_title_groups__count0",
    "lng_box_title_members__count0",
    "lng_channel_id_text",
    "lng_group_review_score_unit",
    "lng_group_vote_option_detail",
    "lng_group_vote_select_count",
    "lng_group_vote_select_count_2",
    "lng_orvo_cloud_store_category_tips",
    "lng_orvo_cloud_store_content_tips",
    "lng_scerren_shot_with_app_hotkey",
    "lng_screen_shot_without_app_hotkey",
    "lng_tips_join_group_by_invitation_sep",
    "lng_voip_conference_members",
    "lng_voip_conference_subject",
};

bool isSpaceSlip(const PunctuationSlip &slip) {
    const QLatin1String name(slip.name);
    return name == QLatin1String("space at an end") || name == QLatin1String("doubled space");
}

struct Refused {
    QRegularExpression pattern;
    QString instead;
    int line = 0;
};

// The entries of the refused-wording list; an entry that is no valid expression fails here.
std::vector<Refused> readRefused(QString *error) {
    std::vector<Refused> list;
    QFile file(QStringLiteral(TESSALY_REFUSED_WORDING));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + file.fileName();
        return list;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int split = line.indexOf(QStringLiteral(" => "));
        Refused entry;
        entry.line = i + 1;
        QString expression = split < 0 ? line : line.left(split);
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (expression.startsWith(QStringLiteral("(?i)"))) {
            expression = expression.mid(4);
            options |= QRegularExpression::CaseInsensitiveOption;
        }
        entry.pattern = QRegularExpression(expression, options);
        entry.instead = split < 0 ? QString() : line.mid(split + 4);
        if (split < 0 || !entry.pattern.isValid() || entry.instead.isEmpty()) {
            *error += QStringLiteral("line %1 is no \"expression => instead\": %2\n")
                          .arg(entry.line)
                          .arg(entry.pattern.errorString());
            continue;
        }
        list.push_back(entry);
    }
    return list;
}

// The text as the refused-wording list sees it: every tag as "{}", and in a counted form
// (a key "<name>__<tag>0" to "2") the number as "#", as the language file writes it.
QString readable(const QString &text, bool countedForm = false) {
    static const QRegularExpression tag(QStringLiteral("\\x{10}\\x{20}.\\x{10}"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QString out = text;
    return out.replace(tag, countedForm ? QStringLiteral("#") : QStringLiteral("{}"));
}

bool isCountedForm(const char *keyName) {
    static const QRegularExpression form(QStringLiteral("__[a-z_]+[012]$"));
    return form.match(QLatin1String(keyName)).hasMatch();
}

// The first entry that refuses the text, or null.
const Refused *refusing(const std::vector<Refused> &list, const QString &text,
                        bool countedForm = false) {
    const QString seen = readable(text, countedForm);
    for (const Refused &entry : list) {
        if (entry.pattern.match(seen).hasMatch()) return &entry;
    }
    return nullptr;
}

// The first slip of punctuation in the text, or null; a joined piece is not looked at for
// spaces, and a text of another language only for the slips every language shares.
const PunctuationSlip *punctuationSlip(const QString &text, bool countedForm = false,
                                       bool joinedPiece = false, bool english = true) {
    const QString seen = readable(text, countedForm);
    for (const PunctuationSlip &slip : kPunctuation) {
        if (!english && !slip.everyLanguage) continue;
        if (joinedPiece && isSpaceSlip(slip)) continue;
        const QRegularExpression pattern(QString::fromUtf8(slip.expression),
                                         QRegularExpression::UseUnicodePropertiesOption);
        if (pattern.match(seen).hasMatch()) return &slip;
    }
    return nullptr;
}

QSet<QString> joinedPieces() {
    QSet<QString> pieces;
    for (const char *key : kJoinedPieces) pieces.insert(QLatin1String(key));
    return pieces;
}

} // namespace

class WordingTest : public QObject {
    Q_OBJECT

private slots:
    // The detector itself: what it takes for cut-up key names and what it leaves.
    void detector_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole key") << "lng_settings_bg_tile"
                                   << "Settings bg tile" << true;
        QTest::newRow("tail of the key") << "lng_settings_bg_tile"
                                         << "Bg tile" << true;
        QTest::newRow("reworded") << "lng_settings_bg_tile"
                                  << "Tile background" << false;
        QTest::newRow("title case") << "lng_context_copy_link"
                                    << "Copy Link" << false;
        QTest::newRow("one word") << "lng_cancel"
                                  << "Cancel" << false;
        QTest::newRow("a word of its own") << "lng_topbar_info"
                                           << "Info" << false;
    }

    void detector() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QCOMPARE(cutFromKey(key, text), cut);
    }

    void everyEnglishText() {
        QSet<QString> reviewed;
        for (const char *key : kReviewed) reviewed.insert(QLatin1String(key));
        QStringList cut, stale;
        QSet<QString> flagged;
        for (int k = 0; k < lngkeys_cnt; ++k) {
            const LangKey key = LangKey(k);
            const QString name = QLatin1String(langKeyName(key));
            const QString text = langOriginal(key);
            if (!cutFromKey(name, text)) continue;
            flagged.insert(name);
            if (!reviewed.contains(name)) cut << name + QStringLiteral(" = \"") + text + '"';
        }
        // A reviewed key that no longer reads as its name leaves the list.
        for (const QString &name : reviewed) {
            if (!flagged.contains(name)) stale << name;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("texts cut from their key's name:\n  ") +
                                           cut.join(QStringLiteral("\n  "))));
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("reviewed keys whose text changed: ") +
                                             stale.join(QStringLiteral(", "))));
    }

    // The list itself: it refuses misspellings and the grammar slips found before, tags
    // included, and leaves their corrections and the texts' own wording and punctuation.
    void refusedList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        const QString tag = QString(QChar(0x10)) + QChar(0x20) + QChar(0x25) + QChar(0x10);
        QTest::newRow("misspelt") << "Please upgrade immedietely" << true;
        QTest::newRow("misspelt, capital") << "COMFRIM" << true;
        QTest::newRow("corrected") << "Please upgrade immediately" << false;
        QTest::newRow("split word") << "Some one read" << true;
        QTest::newRow("joined") << "Someone read" << false;
        QTest::newRow("run together") << "Generate a QRcode" << true;
        QTest::newRow("kept apart") << "Generate a QR code" << false;
        QTest::newRow("name without capitals") << "Please input your orvo id" << true;
        QTest::newRow("name") << "Set Orvo ID" << false;
        QTest::newRow("misspelt after a tag")
            << "Are you sure, you want to unsubsribe \u300C" + tag + "\u300D ?" << true;
        QTest::newRow("a limit in characters")
            << "Group name should be up to 15 characters" << false;
        QTest::newRow("be in a length") << "Group name should be in 15 characters" << true;
        QTest::newRow("limited in") << "Comments limited in 15 chars" << true;
        QTest::newRow("limited to") << "Comments limited to 15 chars" << false;
        QTest::newRow("a length in words") << "Duty limited to 48 words" << true;
        QTest::newRow("words of a kind") << "Orvo ID should be number or words only!" << false;
        QTest::newRow("bracket after a word") << "Please input index name(limited to 20)" << true;
        QTest::newRow("bracket after a space")
            << "Please input index name (limited to 20)" << false;
        QTest::newRow("comma after sure") << "Are you sure, you want to leave?" << true;
        QTest::newRow("capital you inside") << "Only You can scan result" << true;
        QTest::newRow("capital you first") << "You can subscribe 3 videos at most" << false;
        QTest::newRow("left from") << tag + " left from this group" << true;
        QTest::newRow("passive without was") << tag + " hired as manager" << true;
        QTest::newRow("hired by a subject") << tag + " hired " + tag + " as manager" << false;
        QTest::newRow("support to") << "Does not support to send card to Bot" << true;
        QTest::newRow("an before a consonant") << "if you don't have an Tessaly account" << true;
        QTest::newRow("an before a vowel") << "you can send your friend an invitation" << false;
        QTest::newRow("there is a list") << "You created this new group, there is: " + tag << true;
        QTest::newRow("present after a tag") << tag + " send an attention message" << true;
        QTest::newRow("past after a tag") << tag + " sent an attention message" << false;
        QTest::newRow("has after a tag") << tag + " has closed the group public switch" << true;
        QTest::newRow("has later on") << "Sorry, " + tag + " has access to messages" << false;
        QTest::newRow("verb form after a tag") << tag + " invite " + tag + " to join" << true;
        QTest::newRow("past of succeed") << "file " + tag + " send succeed" << true;
        QTest::newRow("present and succeeded") << "file " + tag + " send succeeded" << true;
        QTest::newRow("sent successfully") << "file " + tag + " sent successfully" << false;
        QTest::newRow("verb and success") << "Submit success" << true;
        QTest::newRow("a heading of success") << "Export Success" << false;
        QTest::newRow("can not contains") << "Nickname can not contains  /" << true;
        QTest::newRow("does not exist") << "User does not exist." << false;
        QTest::newRow("th after a tag") << "Jan " + tag + "th" << false;
        QTest::newRow("number before a plural") << tag + " polls" << false;
        QTest::newRow("heading verb") << "Introduce" << false;
        QTest::newRow("join in") << tag + " invited " + tag + " to join in this group" << true;
        QTest::newRow("join") << tag + " invited " + tag + " to join this group" << false;
    }
    void refusedList() {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QString error;
        const std::vector<Refused> list = readRefused(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const Refused *entry = refusing(list, text);
        QVERIFY2(bool(entry) == refused,
                 qPrintable(entry ? QStringLiteral("refused by line %1").arg(entry->line)
                                  : QStringLiteral("not refused")));
    }

    // The punctuation table: every slip is caught, tags and counted forms included, and its
    // corrections, faces, times, date formats, links and other languages' marks are left.
    void punctuation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("slip");
        const QString tag = QString(QChar(0x10)) + QChar(0x20) + QChar(0x25) + QChar(0x10);
        const QString none;
        QTest::newRow("two dots") << "Connecting.." << true << "two dots";
        QTest::newRow("two dots after a tag") << "Sent to " + tag + ".." << true << "two dots";
        QTest::newRow("two dots inside") << "Save Image As.. now" << true << "two dots";
        QTest::newRow("two dots, Chinese")
            << QStringLiteral("\u6B63\u5728\u8FDE\u63A5..") << false << "two dots";
        QTest::newRow("three dots") << "Save Image As..." << true << none;
        QTest::newRow("three dots, Chinese")
            << QStringLiteral("\u6B63\u5728\u8FDE\u63A5...") << false << none;
        QTest::newRow("space before ?") << "Delete vote ?" << true << "space before a mark";
        QTest::newRow("space before ? after a tag")
            << "unsubscribe \u300C" + tag + "\u300D ?" << true << "space before a mark";
        QTest::newRow("space before :")
            << "Delete Category : " + tag + "?" << true << "space before a mark";
        QTest::newRow("space before !") << "Cleared !" << true << "space before a mark";
        QTest::newRow("mark against its word") << "Delete Category: " + tag + "?" << true << none;
        QTest::newRow("a face") << "Update check failed :(" << true << none;
        QTest::newRow("a word after a slash") << "IP/domain/ID" << true << none;
        QTest::newRow("full-width ?") << "Make it manager\uFF1F" << true << "full-width mark";
        QTest::newRow("full-width !") << "Failed\uFF01" << true << "full-width mark";
        QTest::newRow("full-width in Chinese") << "\u4FEE\u6539\u5931\u8D25\uFF01" << false << none;
        QTest::newRow("none after !")
            << "Change Failed!Please try again later" << true << "no space after a mark";
        QTest::newRow("none after .")
            << "become unavailable.Sure to save?" << true << "no space after a mark";
        QTest::newRow("none after :")
            << "mobile platform:" + tag << true << "no space after a mark";
        QTest::newRow("none after ,") << "Sent,Read" << true << "no space after a mark";
        QTest::newRow("space after !") << "Change Failed! Please try again later" << true << none;
        QTest::newRow("time") << tag + ":" + tag << true << none;
        QTest::newRow("date format") << "d.MM.yy" << true << none;
        QTest::newRow("link") << "[a href=\"https://tessaly.example/\"]Tessaly[/a]." << true
                              << none;
        QTest::newRow("bracket against a word")
            << "Make\u300C" + tag + "\u300Dmanager?" << true << "corner bracket against a word";
        QTest::newRow("bracket spaced") << "Make \u300C" + tag + "\u300D manager?" << true << none;
        QTest::newRow("bracket alone") << "\u300Cdraft\u300D" << true << none;
        QTest::newRow("leading space") << " Create Group Fail" << true << "space at an end";
        QTest::newRow("trailing space")
            << "Password saved expiration " << true << "space at an end";
        QTest::newRow("trailing line feed") << "Set Orvo ID failed!\n" << true << "space at an end";
        QTest::newRow("trailing space, Chinese")
            << QStringLiteral("\u59D3\u540D ") << false << "space at an end";
        QTest::newRow("line feeds inside") << "Warning!\n\nReset?" << true << none;
        QTest::newRow("doubled space") << "The most important  thing" << true << "doubled space";
        QTest::newRow("comma at the end")
            << "app version: " + tag + "," << true << "comma at the end";
    }
    void punctuation() {
        QFETCH(QString, text);
        QFETCH(bool, english);
        QFETCH(QString, slip);
        const PunctuationSlip *found = punctuationSlip(text, false, false, english);
        QCOMPARE(found ? QString::fromLatin1(found->name) : QString(), slip);
    }

    // A piece that code joins to other text keeps its spaces, and only those.
    void joinedPiecesKeepTheirSpaces() {
        QVERIFY(!punctuationSlip(QStringLiteral("Store "), false, true));
        QVERIFY(!punctuationSlip(QStringLiteral("  Alt + F1"), false, true));
        const PunctuationSlip *slip =
            punctuationSlip(QStringLiteral("Can select  mostly.."), false, true);
        QVERIFY(slip);
        QCOMPARE(QLatin1String(slip->name), QLatin1String("two dots"));
        // Each listed piece still has a space at an end or a doubled one; one that lost them
        // leaves the list.
        QMap<QString, LangKey> keys;
        for (int k = 0; k < lngkeys_cnt; ++k)
            keys.insert(QLatin1String(langKeyName(LangKey(k))), LangKey(k));
        for (const char *key : kJoinedPieces) {
            QVERIFY2(keys.contains(QLatin1String(key)), key);
            const QString text = langOriginal(keys.value(QLatin1String(key)));
            QVERIFY2(punctuationSlip(text, isCountedForm(key)) != nullptr, key);
        }
    }

    // Every built-in English text, counted forms included, and the texts the shipped Chinese
    // files give, against the punctuation table.
    void noPunctuationSlips() {
        const QSet<QString> pieces = joinedPieces();
        QStringList found;
        const auto look = [&](LangKey key, const QString &text, bool english) {
            const QString name = QLatin1String(langKeyName(key));
            const bool counted = isCountedForm(langKeyName(key));
            if (const PunctuationSlip *slip =
                    punctuationSlip(text, counted, pieces.contains(name), english)) {
                found << QStringLiteral("%1 = \"%2\" (%3: %4)")
                             .arg(name, readable(text, counted), QLatin1String(slip->name),
                                  QString::fromUtf8(slip->instead));
            }
        };
        for (int k = 0; k < lngkeys_cnt; ++k) look(LangKey(k), langOriginal(LangKey(k)), true);
        langInitResources();
        for (const QString &file : {QStringLiteral(":/langs/lang_zh.strings"),
                                    QStringLiteral(":/langs/lang_zh_cover.strings")}) {
            LangLoaderPlain chinese(file, LangLoaderRequest(lngkeys_cnt));
            QVERIFY2(chinese.errors().isEmpty(), qPrintable(chinese.errors()));
            const QMap<LangKey, QString> texts = chinese.found();
            QVERIFY(!texts.isEmpty());
            for (auto i = texts.cbegin(); i != texts.cend(); ++i) look(i.key(), i.value(), false);
        }
        for (const QString &line : found) qWarning("punctuation: %s", qUtf8Printable(line));
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("%1 texts hold slips of punctuation (the lines above)")
                                .arg(found.size())));
    }

    // Every built-in English text, counted forms included, against the refused wording.
    void noRefusedWording() {
        QString error;
        const std::vector<Refused> list = readRefused(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!list.empty());
        QStringList found;
        for (int k = 0; k < lngkeys_cnt; ++k) {
            const LangKey key = LangKey(k);
            const QString text = langOriginal(key);
            const bool counted = isCountedForm(langKeyName(key));
            if (const Refused *entry = refusing(list, text, counted)) {
                found << QStringLiteral("%1 = \"%2\" (line %3: %4)")
                             .arg(QLatin1String(langKeyName(key)), readable(text, counted))
                             .arg(entry->line)
                             .arg(entry->instead);
            }
        }
        // One line each: a message of the check itself would be cut short.
        for (const QString &line : found) qWarning("refused wording: %s", qUtf8Printable(line));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 texts hold refused wording (the "
                                                            "lines above)")
                                                 .arg(found.size())));
    }
};

QTEST_GUILESS_MAIN(WordingTest)
#include "tst_wording.moc"
