// Tag replacement, counted forms and the generated tag functions.

#include "LangTestSupport.h"
#include "core/textcommands.h"
#include "lang/lang.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <type_traits>

using LangTest::marker;

// A call must name the key's tags in order, each with the right kind of value.
static_assert(std::is_invocable_v<decltype(lng_tips_group_owner_changed), lngtag_oldowner, QString,
                                  lngtag_newowner, QString>);
// Swapping the two tags must fail to compile, so a call cannot put the new owner where the text
// names the old one.
static_assert(!std::is_invocable_v<decltype(lng_tips_group_owner_changed), lngtag_newowner, QString,
                                   lngtag_oldowner, QString>);
// Leaving out a tag must not compile either, since its marker would stay in the text that is
// shown.
static_assert(
    !std::is_invocable_v<decltype(lng_tips_group_owner_changed), lngtag_oldowner, QString>);
// A counted tag takes a number and not text, because the number also picks which form of the text
// is used.
static_assert(!std::is_invocable_v<decltype(lng_selected_count), lngtag_count, QString>);
// A tag that belongs to other keys is refused, even with a value of the right kind.
static_assert(!std::is_invocable_v<decltype(lng_mac_menu_hide_norvello), lngtag_owner, QString>);
// The count travels as a double, so fractions such as 1.5 reach the choice of form unrounded.
// Changing this signature breaks the build here first.
static_assert(std::is_same_v<decltype(&langCounted), LangString (*)(LangKey, ushort, double)>);

// Checks the filling of markers at run time, from a single replacement up to the generated
// functions. Qt Test calls the private slots in the order they are declared and feeds each test
// from the slot of the same name ending in _data. The last slot changes the process's language
// table and does not restore it, so a new test that reads lng_unread_bar has to stand before it.
class TagsTest : public QObject {
    Q_OBJECT

private slots:
    void tag_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString u = marker(lt_user);
        // One call fills one marker: the text starts and ends with the same marker, and the second
        // one stays.
        QTest::newRow("first marker only") << u + "P" + u << "V"
                                           << "VP" + u;
        QTest::newRow("pieces around") << "P" + u + "Q"
                                       << "V"
                                       << "PVQ";
        QTest::newRow("another tag untouched") << "P" + marker(lt_owner) << "V"
                                               << "P" + marker(lt_owner);
        QTest::newRow("after another tag") << marker(lt_owner) + u << "V" << marker(lt_owner) + "V";
        // A marker is four units long, so its first three at the very end of the text are no
        // marker. The search must neither match them nor read past the end.
        QTest::newRow("three units at the end") << "P" + u.left(3) << "V"
                                                << "P" + u.left(3);
        QTest::newRow("empty text") << QString() << "V" << QString();
        QTest::newRow("empty value removes the marker") << "P" + u + "Q" << QString() << "PQ";
        QTest::newRow("marker only") << u << "V"
                                     << "V";
        // The inserted value is not searched again, so a marker that arrives inside a value stays
        // as it is.
        QTest::newRow("value holding a marker") << u << "A" + u << "A" + u;
        // The address is part of the link command and not visible text, so a marker in it is left
        // alone. The next row shows that the search resumes after the command.
        QTest::newRow("inside a link's address")
            << textcmdStartLink("x" + u) + "L" + textcmdStopLink() << "V"
            << textcmdStartLink("x" + u) + "L" + textcmdStopLink();
        QTest::newRow("after a link")
            << textcmdStartLink("x") + u << "V" << textcmdStartLink("x") + "V";
        // A marker itself begins with 0x10, so two of them stand side by side here. The search has
        // to give up on the first and still recognise the marker that starts one unit later.
        QTest::newRow("stray command character")
            << QString(QChar(0x10)) + u << "V" << QString(QChar(0x10)) + "V";
    }
    void tag() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(QString(LangString(text).tag(lt_user, value)), expected);
    }

    // Forms 1 and 2 of this key read alike, so these rows test form 0 against the others and how
    // the number is written, not singular against plural.
    void counted_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << "Reconnect now...";
        QTest::newRow("1") << 1.0 << "Reconnect in 1 s...";
        QTest::newRow("2") << 2.0 << "Reconnect in 2 s...";
        QTest::newRow("100") << 100.0 << "Reconnect in 100 s...";
        QTest::newRow("-1") << -1.0 << "Reconnect in -1 s...";
        QTest::newRow("1.5") << 1.5 << "Reconnect in 1.5 s...";
        // Cutting 0.5 down to 0 before choosing the form would wrongly give "Reconnect now...".
        QTest::newRow("0.5 is not whole") << 0.5 << "Reconnect in 0.5 s...";
        QTest::newRow("seven digits") << 1234567.0 << "Reconnect in 1234567 s...";
        // A whole number such as 1234567 is written in full, but a fractional one keeps six
        // significant digits: 1234567.5 becomes 1.23457e+06.
        QTest::newRow("six significant digits") << 1234567.5 << "Reconnect in 1.23457e+06 s...";
        // The value is whole but does not fit a 32-bit integer, so it is written in the six-digit
        // style too.
        QTest::newRow("beyond 32 bits") << 1e12 << "Reconnect in 1e+12 s...";
        // NaN equals no number, not even itself, so it must not be taken for zero or for a whole
        // number.
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << "Reconnect in nan s...";
    }
    void counted() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(QString(lng_reconnecting(lt_count, value)), expected);
    }

    // The generated functions differ in their parameters, so each row calls its function while the
    // table is being built and stores the finished text. The test slot then only compares two
    // strings.
    void tagFunctions_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("form 0 without the number")
            << QString(lng_search_found_results(lt_count, 0)) << "No messages found";
        QTest::newRow("found 1") << QString(lng_search_found_results(lt_count, 1))
                                 << "Found 1 message";
        QTest::newRow("2.0 is whole")
            << QString(lng_search_found_results(lt_count, 2.0)) << "Found 2 messages";
        // A form may leave the number out: with 1 the text has no digit, with 4 it starts with
        // one.
        QTest::newRow("form 1 without #")
            << QString(lng_forward_messages(lt_count, 1)) << "Forwarded message";
        QTest::newRow("form 2") << QString(lng_forward_messages(lt_count, 4))
                                << "4 forwarded messages";
        // A single space counts as text. It is returned as it stands, unlike an empty form, which
        // gives way to a lower one.
        QTest::newRow("form of one space") << QString(lng_box_title_members(lt_count, 0)) << " ";
        QTest::newRow("box title 5")
            << QString(lng_box_title_members(lt_count, 5)) << "(5 members)";
        // The counted tag need not be lt_count: here the seconds choose between "Send" and "Resend
        // (30)".
        QTest::newRow("second 0") << QString(lng_intro_sign_up_phone_code_send(lt_second, 0))
                                  << "Send";
        QTest::newRow("second 30")
            << QString(lng_intro_sign_up_phone_code_send(lt_second, 30)) << "Resend (30)";
        QTest::newRow("form 2 in a question")
            << QString(lng_selected_remote_destroy_sure(lt_count, 3))
            << "Do you want to remote destroy 3 messages?";
        // Counts of a poll and of the members taken in: one reads singular, none and many
        // plural, and the number stands in every form.
        QTest::newRow("no votes") << QString(lng_group_vote_poll_count(lt_number, 0)) << "0 polls";
        QTest::newRow("one vote") << QString(lng_group_vote_poll_count(lt_number, 1)) << "1 poll";
        QTest::newRow("one poller")
            << QString(lng_group_vote_poller_count(lt_number, 1)) << "1 poller";
        QTest::newRow("two unreviewers")
            << QString(lng_group_review_unreviewer_count(lt_number, 2)) << "2 unreviewers";
        QTest::newRow("one member, then text")
            << QString(lng_public_accept_group_member_count(lt_count, 1, lt_group, "G"))
            << "Accepted 1 member joined [G]";
        QTest::newRow("count, then text")
            << QString(lng_public_accept_group_member_count(lt_count, 2, lt_group, "G"))
            << "Accepted 2 members joined [G]";
        // The count still picks the form when another tag comes before it: 1 gives "other", 3
        // gives "others".
        QTest::newRow("user first, one other")
            << QString(lng_forwarding_from(lt_user, "U", lt_count, 1)) << "U and 1 other";
        QTest::newRow("user first, others")
            << QString(lng_forwarding_from(lt_user, "U", lt_count, 3)) << "U and 3 others";
        QTest::newRow("two counted tags")
            << QString(lng_chat_status_members_online(lt_count, 1, lt_count_online, 1))
            << "1 member, 1 online";
        // Different numbers show that each lands at its own marker, and that the second one keeps
        // its fraction.
        QTest::newRow("two counted tags apart")
            << QString(lng_chat_status_members_online(lt_count, 12, lt_count_online, 2.5))
            << "12 members, 2.5 online";
        QTest::newRow("counted in a sentence")
            << QString(lng_participant_invite_sorry(lt_count, 200))
            << "Sorry, you can only add the first 200 members to a channel personally.\n\nFrom "
               "now on, people will need to join via your invite link.";
        // The same lt_count takes text here, because this key has no counted forms. Whether a tag
        // wants a number or a string depends on the key.
        QTest::newRow("count as text")
            << QString(lng_mediaview_n_of_count(lt_n, "2", lt_count, "7")) << "Photo 2 of 7";
        QTest::newRow("owners in order")
            << QString(lng_tips_group_owner_changed(lt_oldowner, "A", lt_newowner, "B"))
            << "A migrated this group owner to B";
        QTest::newRow("three tags")
            << QString(lng_save_downloaded(lt_ready, "1", lt_total, "2", lt_mb, "MB"))
            << "1 / 2 MB";
        // The time step searches the text the date step produced: a date value holding the
        // time's marker receives the time, so date is filled first.
        QTest::newRow("date, then time")
            << QString(lng_mediaview_date_time(lt_date, "D" + marker(lt_time), lt_time, "T"))
            << "DT at " + marker(lt_time);
        // The value is itself a placeholder and must come out untouched, so that a name can be put
        // in later.
        QTest::newRow("menu name kept")
            << QString(lng_mac_menu_quit_norvello(lt_norvello, "%1")) << "Quit %1";
    }
    void tagFunctions() {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QCOMPARE(result, expected);
    }

    // Runs last: it empties forms in the process's table.
    void emptyFormsFallDown() {
        LangTest::BareLoader loader;
        // With form 2 empty, a count of 5 falls to form 1 and shows its singular wording with the
        // number 5. Once form 1 is empty as well, both 5 and 1 fall to form 0.
        QVERIFY(loader.feedKeyValue(lng_unread_bar__count2, QString()));
        QCOMPARE(QString(lng_unread_bar(lt_count, 5)), QStringLiteral("5 unread message"));
        QVERIFY(loader.feedKeyValue(lng_unread_bar__count1, QString()));
        QCOMPARE(QString(lng_unread_bar(lt_count, 5)), QStringLiteral("_not_used_"));
        QCOMPARE(QString(lng_unread_bar(lt_count, 1)), QStringLiteral("_not_used_"));
        // Form 0 now holds a marker, which shows that the number is filled in whichever form is
        // reached: 5 gives "#5".
        QVERIFY(
            loader.feedKeyValue(lng_unread_bar__count0, QStringLiteral("#") + marker(lt_count)));
        QCOMPARE(QString(lng_unread_bar(lt_count, 5)), QStringLiteral("#5"));
        // With all three forms empty nothing is left to fall to, and the result is an empty text.
        QVERIFY(loader.feedKeyValue(lng_unread_bar__count0, QString()));
        QVERIFY(lng_unread_bar(lt_count, 5).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TagsTest)
#include "tst_tags.moc"
