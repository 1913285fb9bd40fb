// The language table: key inventory, built-in texts, name lookups and the store of values.

#include "LangTestSupport.h"
#include "lang/lang.h"
#include "lang/langloader.h"
#include "support/PythonScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using LangTest::marker;

// Checks the table from two sides: a Python reader's account of the source file against the
// compiled keys, and fixed rows for names, numbers and texts. BareLoader gives access to the
// loader's lookups and to feedKeyValue() without a language file. Most tests expect the built-in
// texts in the table that the process shares, so the one test that feeds values stands last, and
// QtTest keeps the declared order.
class TableTest : public QObject {
    Q_OBJECT

private slots:
    // Every key, text, tag and counted triple against an independent reading of the source.
    void inventoryMatchesSource() {
        // The script prints JSON with two lists, keys and tags. The position of an entry in its
        // list is the number expected of the matching LangKey or tag, so the order is checked
        // along with the names.
        const auto run = TestSupport::runPythonFile(QStringLiteral(TESSALY_LANG_READER),
                                                    {QStringLiteral(TESSALY_LANG_STRINGS)});
        QVERIFY2(run.ok, qPrintable(run.error));
        const QJsonObject root = QJsonDocument::fromJson(run.output).object();
        const QJsonArray keys = root.value(QStringLiteral("keys")).toArray();
        const QJsonArray tags = root.value(QStringLiteral("tags")).toArray();
        // Both sizes are checked before the loops below, which use list positions as key and tag
        // numbers.
        QCOMPARE(keys.size(), int(lngkeys_cnt));
        QCOMPARE(tags.size(), int(lngtags_cnt));

        LangTest::BareLoader loader;
        for (int t = 0; t < tags.size(); ++t) {
            QCOMPARE(loader.tagIndex(tags[t].toString().toLatin1()), ushort(t));
        }
        int plain = 0, tagged = 0, sub = 0;
        QVector<int> tagUses(lngtags_cnt);
        for (int i = 0; i < keys.size(); ++i) {
            const QJsonObject k = keys[i].toObject();
            const LangKey key = LangKey(i);
            const QString name = k.value(QStringLiteral("name")).toString();
            const QString kind = k.value(QStringLiteral("kind")).toString();
            QCOMPARE(QString::fromLatin1(langKeyName(key)), name);
            QCOMPARE(QString(lang(key)), k.value(QStringLiteral("text")).toString());
            // This holds only while nothing has been fed to the table.
            QCOMPARE(QString(langOriginal(key)), QString(lang(key)));

            // The extra place is for lngtags_cnt, the value that stands for no tag. It stays
            // false, so the loop below checks that no key takes it.
            QVector<bool> takes(lngtags_cnt + 1);
            for (const auto t : k.value(QStringLiteral("tags")).toArray()) {
                takes[t.toInt()] = true;
                ++tagUses[t.toInt()];
            }
            // Holds the number of the first sub-key for a counted tag and -1 for the others. A
            // pair in the JSON is the tag and that first number; the other two forms follow
            // directly after it.
            QVector<int> firstSub(lngtags_cnt + 1, -1);
            for (const auto c : k.value(QStringLiteral("counted")).toArray()) {
                firstSub[c.toArray()[0].toInt()] = c.toArray()[1].toInt();
            }
            // The loop runs one past the last tag on purpose, to ask about lngtags_cnt as well.
            for (ushort t = 0; t <= lngtags_cnt; ++t) {
                QCOMPARE(loader.tagReplaced(key, t), bool(takes[t]));
                // Form 3 is one more than a tag can have and must give lngkeys_cnt. If the first
                // sub-key were number 200, the four answers would be 200, 201, 202 and
                // lngkeys_cnt.
                for (ushort form = 0; form < 4; ++form) {
                    const int expected =
                        (firstSub[t] >= 0 && form < 3) ? firstSub[t] + form : int(lngkeys_cnt);
                    QCOMPARE(int(loader.subkeyIndex(key, t, form)), expected);
                }
            }

            if (kind == QLatin1String("plain")) {
                ++plain;
                QCOMPARE(int(loader.keyIndex(name.toLatin1())), i);
            } else if (kind == QLatin1String("tagged")) {
                ++tagged;
                // The ending "__tagged" has 8 characters. A language file names such a key without
                // it, so the short name must be found and the full name must not.
                QCOMPARE(int(loader.keyIndex(name.chopped(8).toLatin1())), i);
                QCOMPARE(loader.keyIndex(name.toLatin1()), lngkeys_cnt);
            } else {
                ++sub;
                // Sub-keys cannot be named directly; they are reached only through subkeyIndex().
                QCOMPARE(loader.keyIndex(name.toLatin1()), lngkeys_cnt);
            }
        }
        // The three kinds add up to 1388 + 233 + 123 = 1744, the value of lngkeys_cnt. The 123
        // sub-keys are 41 counted tags with three forms apiece. A change to the source file has to
        // be followed here.
        QCOMPARE(plain, 1388);
        QCOMPARE(tagged, 233);
        QCOMPARE(sub, 123);
        // A tag that no key uses would be a leftover in the list, so it fails the test under its
        // own name.
        for (int t = 0; t < lngtags_cnt; ++t)
            QVERIFY2(tagUses[t] > 0, qPrintable(tags[t].toString()));
    }

    // Fixes some numbers by hand, apart from the Python reader. A key put in before one of these
    // moves it up by one, and the number here has to follow.
    void namedIndices() {
        QCOMPARE(int(lng_app_link_name), 0);
        QCOMPARE(int(lng_app_name), 2);
        QCOMPARE(int(lng_month12), 81);
        QCOMPARE(int(lng_weekday1), 82);
        QCOMPARE(int(lng_weekday7_full), 95);
        QCOMPARE(int(lng_box_ok), 100);
        // This is not the highest number: 1727 to 1743 still lie between it and lngkeys_cnt.
        QCOMPARE(int(lng_file_save_as_suffix_info), 1726);
        QCOMPARE(int(lngkeys_cnt), 1744);
        QCOMPARE(int(lt_current), 0);
        QCOMPARE(int(lt_max), 1);
        QCOMPARE(int(lt_count), 8);
        QCOMPARE(int(lt_count_online), 15);
        QCOMPARE(int(lt_second), 16);
        QCOMPARE(int(lt_norvello), 65);
        QCOMPARE(int(lt_bot), 76);
        QCOMPARE(int(lngtags_cnt), 77);
    }

    void outsideTheTable() {
        // The three values lie just below the table, just past it and far past it.
        for (const int key : {-1, int(lngkeys_cnt), 5000}) {
            QVERIFY(lang(LangKey(key)).isEmpty());
            QVERIFY(langOriginal(LangKey(key)).isEmpty());
            // The pointer is checked first because the next line reads through it.
            QVERIFY(langKeyName(LangKey(key)) != nullptr);
            QCOMPARE(langKeyName(LangKey(key))[0], '\0');
        }
        // QCOMPARE compares the characters of two C strings, not their addresses.
        QCOMPARE(langKeyName(lng_app_name), "lng_app_name");
        QCOMPARE(langKeyName(lng_reconnecting__tagged), "lng_reconnecting__tagged");
        QCOMPARE(langKeyName(lng_reconnecting__count0), "lng_reconnecting__count0");
    }

    void keyIndex_data() {
        QTest::addColumn<QByteArray>("name");
        // -1 in this column means that the name is not found; the test turns it into lngkeys_cnt,
        // the value keyIndex() gives then.
        QTest::addColumn<int>("key");
        QTest::newRow("plain") << QByteArray("lng_box_ok") << int(lng_box_ok);
        QTest::newRow("first") << QByteArray("lng_app_link_name") << int(lng_app_link_name);
        QTest::newRow("last") << QByteArray("lng_file_save_as_suffix_info")
                              << int(lng_file_save_as_suffix_info);
        QTest::newRow("tagged without ending")
            << QByteArray("lng_reconnecting") << int(lng_reconnecting__tagged);
        // Both names exist in the table, and langKeyName() gives them, but a lookup has to refuse
        // them.
        QTest::newRow("tagged full name") << QByteArray("lng_reconnecting__tagged") << -1;
        QTest::newRow("sub-key") << QByteArray("lng_reconnecting__count0") << -1;
        QTest::newRow("capitals") << QByteArray("LNG_BOX_OK") << -1;
        // One letter in the wrong case is enough to miss, so the lookup does not fold case.
        QTest::newRow("one capital") << QByteArray("lng_box_oK") << -1;
        QTest::newRow("letter missing") << QByteArray("lng_box_o") << -1;
        QTest::newRow("letter more") << QByteArray("lng_box_okk") << -1;
        // A name that only begins like a longer one must not match it.
        QTest::newRow("prefix of a longer name") << QByteArray("lng_app") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        // The length of 11 takes in the nul behind the ten letters. A comparison that stops at the
        // first nul would accept this as lng_box_ok.
        QTest::newRow("embedded nul") << QByteArray("lng_box_ok\0", 11) << -1;
    }
    void keyIndex() {
        QFETCH(QByteArray, name);
        QFETCH(int, key);
        LangTest::BareLoader loader;
        QCOMPARE(int(loader.keyIndex(name)), key < 0 ? int(lngkeys_cnt) : key);
    }

    void tagIndex_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("tag");
        QTest::newRow("count") << QByteArray("count") << 8;
        // The name begins with that of another tag, count, yet has to give its own number, 15 and
        // not 8.
        QTest::newRow("count_online") << QByteArray("count_online") << 15;
        QTest::newRow("norvello") << QByteArray("norvello") << 65;
        QTest::newRow("bot") << QByteArray("bot") << 76;
        QTest::newRow("current") << QByteArray("current") << 0;
        // 77 is lngtags_cnt, the answer for a name that is no tag.
        QTest::newRow("capital") << QByteArray("Count") << 77;
        QTest::newRow("letter more") << QByteArray("countt") << 77;
        QTest::newRow("letter missing") << QByteArray("coun") << 77;
        QTest::newRow("empty") << QByteArray() << 77;
    }
    void tagIndex() {
        QFETCH(QByteArray, name);
        QFETCH(int, tag);
        LangTest::BareLoader loader;
        QCOMPARE(int(loader.tagIndex(name)), tag);
    }

    void tagsOfKeys() {
        LangTest::BareLoader loader;
        // This key has two counted tags at once, and both must be recognised. Their sub-keys are
        // kept apart by the tag's name, as __count2 and __count_online0 show below.
        QVERIFY(loader.tagReplaced(lng_chat_status_members_online__tagged, lt_count_online));
        QVERIFY(loader.tagReplaced(lng_chat_status_members_online__tagged, lt_count));
        // The text of this sub-key does contain the marker of count, but only the tagged key takes
        // the tag.
        QVERIFY(!loader.tagReplaced(lng_reconnecting__count1, lt_count));
        // 77 is one past the last tag.
        QVERIFY(!loader.tagReplaced(lng_reconnecting__tagged, 77));
        QVERIFY(!loader.tagReplaced(lng_box_ok, lt_count));
        QVERIFY(!loader.tagReplaced(LangKey(-1), lt_count));
        QVERIFY(!loader.tagReplaced(lngkeys_cnt, lt_count));
        QVERIFY(loader.tagReplaced(lng_new_authorization__tagged, lt_location));
        QVERIFY(loader.tagReplaced(lng_notification_from_somebody__tagged, lt_user));

        QCOMPARE(loader.subkeyIndex(lng_chat_status_members_online__tagged, lt_count, 2),
                 lng_chat_status_members_online__count2);
        QCOMPARE(loader.subkeyIndex(lng_chat_status_members_online__tagged, lt_count_online, 0),
                 lng_chat_status_members_online__count_online0);
        QCOMPARE(loader.subkeyIndex(lng_reconnecting__tagged, lt_count, 0),
                 lng_reconnecting__count0);
        // Forms are numbered 0 to 2, so 3 has no sub-key.
        QCOMPARE(loader.subkeyIndex(lng_reconnecting__tagged, lt_count, 3), lngkeys_cnt);
        // The key takes size as plain text only. The loader test shows the effect: a counted form
        // for size is refused with a warning.
        QCOMPARE(loader.subkeyIndex(lng_settings_images_cached__tagged, lt_size, 0), lngkeys_cnt);
        QCOMPARE(loader.subkeyIndex(lng_mediaview_n_of_count__tagged, lt_count, 0), lngkeys_cnt);
        // A sub-key has no forms of its own.
        QCOMPARE(loader.subkeyIndex(lng_reconnecting__count0, lt_count, 0), lngkeys_cnt);
        QCOMPARE(loader.subkeyIndex(lngkeys_cnt, lt_count, 0), lngkeys_cnt);
    }

    // Texts whose exact characters matter, as built in.
    void textsVerbatim_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // The lambda takes a LangKey and stores it as an int, the type of the column.
        const auto row = [](const char *name, LangKey key, const QString &text) {
            QTest::newRow(name) << int(key) << text;
        };
        row("app name", lng_app_name, QStringLiteral("Tessaly"));
        row("language name", lng_language_name, QStringLiteral("English"));
        row("OK", lng_box_ok, QStringLiteral("OK"));
        row("the empty one", lng_empty_history, QString());
        // The space must survive from the source file into the table; trimming would make this
        // text empty.
        row("single space", lng_group_review_score_unit, QStringLiteral(" "));
        row("comma and space", lng_tips_join_group_by_invitation_sep, QStringLiteral(", "));
        row("trailing space", lng_voip_conference_subject, QStringLiteral("Subject: "));
        // marker() gives the placeholder that stands in a stored text where the tag was written.
        row("line feed before a tag", lng_group_export_failed__tagged,
            QStringLiteral("The file could not be written:\n") + marker(lt_error));
        row("two leading spaces", lng_scerren_shot_with_app_hotkey, QStringLiteral("  Alt + F1"));
        row("two leading spaces 2", lng_screen_shot_without_app_hotkey,
            QStringLiteral("  Alt + F2"));
        // Once the C++ escapes are resolved, the text ends in /\:*?"<>|@#\%. The bar, the colon
        // and '#' stand outside any tag and so stay plain.
        row("invalid nickname", lng_intro_sign_up_error_invalidnickname,
            QStringLiteral("Nickname can not contain /\\:*?\"<>|@#\\%"));
        row("invalid type name", lng_overview_type_add_new_name_invalid,
            QStringLiteral("Type Name can not contain /\\:*?\"<>|"));
        row("two line feeds", lng_sure_delete_my_orvo_cloud,
            QStringLiteral("Are you sure you want to remotely destroy all your messages in Orvo "
                           "Cloud?\n\nThis action cannot be undone."));
        row("guillemets", lng_sure_delete_contact__tagged,
            QStringLiteral("Are you sure you want to delete \u00AB") + marker(lt_contact) +
                QStringLiteral("\u00BB from your contact list?"));
        row("corner brackets", lng_in_dlg_draft, QStringLiteral("\u300Cdraft\u300D"));
        row("Chinese name", lng_settings_change_lang, QStringLiteral("\u4E2D\u6587"));
        row("question mark", lng_group_vote_delete_vote_inform, QStringLiteral("Delete vote?"));
        row("tag at the end", lng_tips_join_group_by_application__tagged,
            QStringLiteral("You are approved to join this group, there are: ") + marker(lt_others));
        row("tag at the start", lng_pinner_attention_reply__tagged,
            marker(lt_sender) + QStringLiteral(" sent a reply"));
        row("date format", lng_date_format, QStringLiteral("d.MM.yy"));
        row("the review's own subject", lng_group_review_subject_ph_content,
            QStringLiteral("Please input review subject (limited to 1000 characters)"));
        row("weekday 7", lng_weekday7, QStringLiteral("Sun"));
        row("reconnecting", lng_reconnecting__tagged,
            QStringLiteral("Reconnect ") + marker(lt_count) + QStringLiteral("..."));
        // This form has no marker, so the count does not show: for 0 the whole text reads
        // "Reconnect now...".
        row("reconnecting form 0", lng_reconnecting__count0, QStringLiteral("now"));
        row("reconnecting form 1", lng_reconnecting__count1,
            QStringLiteral("in ") + marker(lt_count) + QStringLiteral(" s"));
        row("form 0 of one space", lng_box_title_members__count0, QStringLiteral(" "));
        row("form 0 without low line", lng_create_group_about__count0, QStringLiteral("_not_used"));
        row("quotes inside", lng_mac_choose_text__tagged,
            QStringLiteral("Choose an application to open the document \"") + marker(lt_file) +
                QStringLiteral("\"."));
        row("crossed privacy names", lng_settings_search_me_by_orvoid,
            QStringLiteral("Searchable by cellphone number"));
    }
    void textsVerbatim() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QCOMPARE(QString(lang(LangKey(key))), text);
        // Compares the table's own isEmpty() with the expected text, so that a single space does
        // not pass for empty.
        QCOMPARE(lang(LangKey(key)).isEmpty(), text.isEmpty());
    }

    void tagsStandInTextOrder() {
        // Markers have to stay where the source has the tags, with the plain text between them
        // unchanged.
        QCOMPARE(QString(lang(lng_orvo_cloud_capacity__tagged)),
                 QStringLiteral("Capacity: ") + marker(lt_current) + QStringLiteral(" / ") +
                     marker(lt_max));
        QCOMPARE(QString(lang(lng_month_day__tagged)),
                 marker(lt_month) + QStringLiteral(" ") + marker(lt_day));
    }

    // Runs last: it changes the process's table.
    void feedKeepsTheBuiltInText() {
        LangTest::BareLoader loader;
        // The first feed replaces the text in use, while the built-in one stays readable through
        // langOriginal().
        QVERIFY(loader.feedKeyValue(lng_box_ok, QStringLiteral("T")));
        QCOMPARE(QString(lang(lng_box_ok)), QStringLiteral("T"));
        QCOMPARE(QString(langOriginal(lng_box_ok)), QStringLiteral("OK"));
        // The second feed is the delicate one: the text it replaces is "T", which must not be
        // taken for the built-in text.
        QVERIFY(loader.feedKeyValue(lng_box_ok, QStringLiteral("U")));
        QCOMPARE(QString(lang(lng_box_ok)), QStringLiteral("U"));
        QCOMPARE(QString(langOriginal(lng_box_ok)), QStringLiteral("OK"));
        // An empty fed text stays empty: no fallback to the built-in one.
        QVERIFY(loader.feedKeyValue(lng_box_ok, QString()));
        QVERIFY(lang(lng_box_ok).isEmpty());
        QCOMPARE(QString(langOriginal(lng_box_ok)), QStringLiteral("OK"));

        // An empty built-in text is recorded as "{}" and read back as empty.
        QVERIFY(loader.feedKeyValue(lng_empty_history, QStringLiteral("T")));
        QCOMPARE(QString(lang(lng_empty_history)), QStringLiteral("T"));
        QVERIFY(langOriginal(lng_empty_history).isEmpty());
        // After a second feed the recorded empty text must still read as empty, neither as "T" nor
        // as the two braces.
        QVERIFY(loader.feedKeyValue(lng_empty_history, QStringLiteral("U")));
        QVERIFY(langOriginal(lng_empty_history).isEmpty());

        // Numbers outside the table are refused with false, at both ends.
        QVERIFY(!loader.feedKeyValue(lngkeys_cnt, QStringLiteral("T")));
        QVERIFY(!loader.feedKeyValue(LangKey(-1), QStringLiteral("T")));
        // Neither the refused key nor any other gained a found flag: only the two fed keys
        // are missing from the list of keys without a value.
        const QString warnings = loader.warnings();
        // With n lines there are n - 1 line feeds, hence the + 1. The expected count is 1744 - 2 =
        // 1742: lng_box_ok was fed three times but counts once, and its last, empty text still
        // counts as given.
        QCOMPARE(warnings.count(QLatin1Char('\n')) + 1, int(lngkeys_cnt) - 2);
        QVERIFY(!warnings.contains(QLatin1String("'lng_box_ok'")));
    }
};

// A core application without GUI is enough, since the test only runs a script and reads the table.
QTEST_GUILESS_MAIN(TableTest)
#include "tst_table.moc"
