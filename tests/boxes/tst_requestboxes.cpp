// The boxes of asking and answering against the session manager with its real request
// engine: the one limit of the texts, the join application with each kind of answer (a late
// one included), the contact request, the one-field editor and the alias and nickname boxes,
// and the box of pending requests (its rows, selection, the answers it sends and its summary).

#include "boxes/ApplicationInformBox.h"
#include "boxes/BoxTextLimits.h"
#include "boxes/ChangeSelfNicknameBox.h"
#include "boxes/JoinGroupBox.h"
#include "boxes/PropertySetBox.h"
#include "boxes/SetUserAliasBox.h"
#include "boxes/SubscribeUserBox.h"
#include "lang/lang.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "support/PixelChecks.h"
#include "support/SessionFixture.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "ui/boxes/TipsMessageBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "xmpp/JxClient.h"

#include <QDomDocument>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

const QString k16 = QStringLiteral("abcdefghijklmnop");
const QString k15 = k16.left(15);

// The registry's copy of a new user or group.
Xmpp::User *addUser(const QString &name, const QString &nickname, bool contact) {
    Xmpp::User user(name);
    user.setAutoSave(false);
    user.setNickname(nickname);
    Xmpp::User *held = Xmpp::peerData()->addUser(&user, false);
    if (contact) Xmpp::peerData()->addContact(name, false);
    return held;
}

Xmpp::Group *addGroup(const QString &name, const QString &nickname, const QString &orvoId) {
    Xmpp::Group group(name);
    group.setAutoSave(false);
    group.setNickname(nickname);
    group.setOrvoId(orvoId);
    return Xmpp::peerData()->addGroup(&group, false);
}

void pressEnter(InputField *field) { QTest::keyClick(field->inner(), Qt::Key_Return); }

} // namespace

class TestRequestBoxes : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;
    std::unique_ptr<SessionFixture> _fx;
    // The presences the client wrote: "type to status".
    QStringList _presences;

    template <typename Box>
    Box *shown(Box *box) {
        Ui::showLayer(box);
        _env->step(300);
        return box;
    }
    // Closed (or closing) means the layer no longer shows it.
    template <typename Box>
    bool closing(const QPointer<Box> &box) const {
        return !box || _layer->current != box.data() || _layer->hiding;
    }
    QList<SentStanza> iqsNamed(const QString &xmlnsEnd) const {
        QList<SentStanza> out;
        for (const SentStanza &s : _fx->iqs())
            if (s.xmlns.endsWith(xmlnsEnd)) out << s;
        return out;
    }
    // The join-application records of the own groups, answering the pending fetch.
    void answerRecords(const QString &json) {
        const QList<SentStanza> fetches = iqsNamed(QStringLiteral("mucroom#request_new"));
        QVERIFY(!fetches.isEmpty());
        QVERIFY(_fx->answerText(fetches.last(), json));
    }

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void init() {
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
        _fx = std::make_unique<SessionFixture>(true, SessionFixture::Storage::AccountDatabases);
        _fx->clientState = 2;
        _presences.clear();
        _fx->manager->client()->setStanzaWriter([this](const JxStanza &stanza) {
            const QDomElement root = SessionFixture::stanzaDocument(stanza).documentElement();
            if (root.localName() == QLatin1String("presence")) {
                _presences << QStringLiteral("%1 %2 %3")
                                  .arg(root.attribute(QStringLiteral("type")),
                                       root.attribute(QStringLiteral("to")),
                                       root.firstChildElement(QStringLiteral("status")).text())
                                  .trimmed();
            }
            return _fx->writable;
        });
    }
    void cleanup() {
        _useLayer.reset();
        _layer.reset();
        _fx->manager->client()->setStanzaWriter({});
        _fx.reset();
    }
    void cleanupTestCase() { _env.reset(); }

    // One limit for every field: trimmed, in UTF-16 code units.
    void limits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fits");
        QTest::newRow("15") << k15 << BoxTextLimits::kNameLimit << true;
        QTest::newRow("16") << k16 << BoxTextLimits::kNameLimit << false;
        QTest::newRow("15 with blanks around")
            << "  " + k15 + "\t " << BoxTextLimits::kNameLimit << true;
        // U+1F600 is a surrogate pair: 14 + 2 code units.
        QTest::newRow("non-BMP counts 2") << k15.left(14) + QString::fromUcs4(U"\U0001F600")
                                          << BoxTextLimits::kNameLimit << false;
        QTest::newRow("label 20") << QString(20, QLatin1Char('x')) << BoxTextLimits::kLabelLimit
                                  << true;
        QTest::newRow("label 21") << QString(21, QLatin1Char('x')) << BoxTextLimits::kLabelLimit
                                  << false;
    }
    void limits() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(bool, fits);
        QCOMPARE(BoxTextLimits::fits(text, limit), fits);
    }

    // The box's texts, and a comment of 16 characters + Enter refused before anything is sent.
    void joinBoxTextsAndLimit() {
        Xmpp::Group *group =
            addGroup(QStringLiteral("u1_5"), QStringLiteral("Design"), QStringLiteral("design"));
        auto *box = shown(new JoinGroupBox(group));
        QCOMPARE(box->title(), QStringLiteral("Join group"));
        QCOMPARE(box->secondLine().plainText(), QStringLiteral("@design"));
        box->field()->setText(k16);
        pressEnter(box->field());
        QCOMPARE(box->errorText(), QStringLiteral("Comments limited to 15 chars"));
        QVERIFY(box->field()->decoration().error());
        QVERIFY(_fx->iqs().isEmpty());

        // Exactly 15, trimmed, goes out; a second submit sends a second application.
        box->field()->setText("  " + k15 + " ");
        sendClick(box->submitButton());
        sendClick(box->submitButton());
        const QList<SentStanza> sent = iqsNamed(QStringLiteral("mucroom#sub"));
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent[0].id != sent[1].id);
        QVERIFY(sent[0].req.contains(QStringLiteral("\"reason\":\"%1\"").arg(k15)));
        QVERIFY(sent[0].req.contains(QStringLiteral("\"mucroomname\":\"u1_5\"")));
    }

    // The answer: 0 refreshes the records and closes; 2 and 1 show their texts and keep it.
    void joinResults_data() {
        QTest::addColumn<QString>("answer"); // "result", "error" or "silence"
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("closed");
        QTest::newRow("success") << "result" << QString() << true;
        QTest::newRow("time-out") << "silence"
                                  << "Orvo service unavailable, please retry" << false;
        QTest::newRow("error with description") << "error:Application refused"
                                                << "Application refused" << false;
        QTest::newRow("error without description") << "error:" << QString() << false;
    }
    void joinResults() {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        QFETCH(bool, closed);
        Xmpp::Group *group =
            addGroup(QStringLiteral("u1_5"), QStringLiteral("Design"), QStringLiteral("design"));
        QPointer<LayeredWidget> box = shown(new JoinGroupBox(group));
        auto *join = static_cast<JoinGroupBox *>(box.data());
        join->field()->setText(QStringLiteral("hi"));
        sendClick(join->submitButton());
        const SentStanza request = iqsNamed(QStringLiteral("mucroom#sub")).value(0);
        QVERIFY(!request.id.isEmpty());
        if (answer == QLatin1String("result")) {
            QVERIFY(_fx->answer(
                request.id, QStringLiteral("result"),
                QStringLiteral("<mucroom xmlns='%1'><result/></mucroom>").arg(request.xmlns)));
        } else if (answer.startsWith(QLatin1String("error:"))) {
            const QString description = answer.mid(6);
            QVERIFY(_fx->answer(request.id, QStringLiteral("error"),
                                QStringLiteral("<error type='modify'><bad-request "
                                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                               "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>"
                                               "{\"description\":\"%1\",\"return_code\":\"7\"}"
                                               "</text></error>")
                                    .arg(description)));
        } else {
            _fx->tick(61);
        }
        QCOMPARE(closing(box), closed);
        QCOMPARE(iqsNamed(QStringLiteral("mucroom#request_new")).size(), closed ? 1 : 0);
        if (!closed) {
            QCOMPARE(join->errorText(), error);
            QVERIFY(join->field()->decoration().error());
        }
    }

    // Escape before the answer: the late answer reaches nothing and fetches no records.
    void joinLateAnswer() {
        Xmpp::Group *group =
            addGroup(QStringLiteral("u1_5"), QStringLiteral("Design"), QStringLiteral("design"));
        QPointer<JoinGroupBox> box = shown(new JoinGroupBox(group));
        sendClick(box->submitButton());
        const SentStanza request = iqsNamed(QStringLiteral("mucroom#sub")).value(0);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box.data(), &escape);
        QVERIFY(_layer->hiding);
        // While it fades, and after it is gone.
        QVERIFY(_fx->answer(
            request.id, QStringLiteral("result"),
            QStringLiteral("<mucroom xmlns='%1'><result/></mucroom>").arg(request.xmlns)));
        _env->step(400);
        QVERIFY(!box);
        QVERIFY(iqsNamed(QStringLiteral("mucroom#request_new")).isEmpty());
    }

    // The request goes out as a subscribe presence with the comment, and the box closes; a
    // request that cannot be written keeps it with "Internal server error.".
    void contactRequest() {
        Xmpp::User *user = addUser(QStringLiteral("u7"), QStringLiteral("Gus"), false);
        QPointer<SubscribeUserBox> box = shown(new SubscribeUserBox(user));
        QCOMPARE(box->title(), QStringLiteral("Add contact"));
        _fx->writable = false;
        box->field()->setText(QStringLiteral(" hello "));
        sendClick(box->submitButton());
        QCOMPARE(box->errorText(), QStringLiteral("Internal server error."));
        QVERIFY(!closing(box));

        _fx->writable = true;
        _presences.clear();
        pressEnter(box->field());
        QCOMPARE(_presences, QStringList{QStringLiteral("subscribe u7@im.test hello")});
        QVERIFY(closing(box));
    }

    // The editor's contract: not connected never calls the function; false keeps the box;
    // Enter submits the trimmed text; an edit clears the error line.
    void propertyEditor() {
        QStringList calls;
        bool result = false;
        QPointer<PropertySetBox> box =
            shown(new PropertySetBox(QStringLiteral("Label"), QStringLiteral("type"), QString(),
                                     [&](QString text, PropertySetBox *b) {
                                         calls << text;
                                         if (!result) b->showError(QStringLiteral("no"));
                                         return result;
                                     }));
        QVERIFY(box->field()->getLastText().isEmpty());
        _fx->clientState = 1;
        box->field()->setText(QStringLiteral("x"));
        sendClick(box->okButton());
        QCOMPARE(box->errorText(),
                 QStringLiteral("Service not responding, check your network and try again later."));
        QVERIFY(calls.isEmpty());
        box->field()->setText(QStringLiteral("y"));
        QVERIFY(box->errorText().isEmpty());

        _fx->clientState = 2;
        box->field()->setText(QStringLiteral("   "));
        pressEnter(box->field());
        QCOMPARE(calls, QStringList{QString()});
        QCOMPARE(box->errorText(), QStringLiteral("no"));
        QVERIFY(!closing(box));

        result = true;
        box->field()->setText(QStringLiteral(" ok "));
        pressEnter(box->field());
        QCOMPARE(calls.last(), QStringLiteral("ok"));
        QVERIFY(closing(box));
    }

    // The error line lies whole under the field, clear of its underline and above OK: as
    // many rows of ink as the same text drawn alone.
    void errorLineWhole() {
        const QString error = lang(lng_set_groupname_too_long);
        PropertySetBox *box =
            shown(new PropertySetBox(QStringLiteral("Change Group Name"), QStringLiteral("name"),
                                     QStringLiteral("x"), [&](QString, PropertySetBox *b) {
                                         b->showError(error);
                                         return false;
                                     }));
        pressEnter(box->field());
        QCOMPARE(box->errorText(), error);
        const QColor ink = st::setErrColor->color;
        auto inkRows = [&ink](const QImage &image, const QRect &area) {
            QList<int> rows;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (TestSupport::onBlend(image.pixelColor(x, y), Qt::white, ink, 0.6)) {
                        rows << y;
                        break;
                    }
                }
            }
            return rows;
        };
        const int textWidth = st::boxTextFont->width(error);
        QImage alone(textWidth + 20, 3 * st::boxTextFont->height, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter p(&alone);
            p.setFont(st::boxTextFont->qfont);
            p.setPen(ink);
            p.drawText(10, st::boxTextFont->height + st::boxTextFont->ascent, error);
        }
        const QList<int> expected = inkRows(alone, alone.rect());
        QVERIFY(!expected.isEmpty());

        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int left = box->field()->x();
        const QList<int> rows = inkRows(shot, QRect(left, 0, textWidth, shot.height()));
        QCOMPARE(rows.size(), expected.size());
        QVERIFY2(rows.first() >= box->field()->y() + box->field()->height(),
                 qPrintable(QString::number(rows.first())));
        QVERIFY(rows.last() < box->okButton()->y());
    }

    // The alias box: what is sent, and which answers close it.
    void alias_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<QString>("answer"); // "ok", "other" (ok for another contact), "fail"
        QTest::addColumn<QString>("sent");   // the alias sent, "-" for nothing
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("closed");
        const QString failed = QStringLiteral("Set alias failed, please try again later");
        QTest::newRow("empty alias sent") << "  " << true << "ok"
                                          << "" << QString() << true;
        QTest::newRow("15 trimmed") << " " + k15 + " " << true << "ok" << k15 << QString() << true;
        QTest::newRow("16") << k16 << true << ""
                            << "-"
                            << "Alias should be up to 15 characters" << false;
        QTest::newRow("answer about another contact") << "Bo" << true << "other"
                                                      << "Bo" << QString() << false;
        QTest::newRow("failure") << "Bo" << true << "fail"
                                 << "Bo" << failed << false;
        QTest::newRow("not a contact") << "Bo" << false << ""
                                       << "-" << failed << false;
    }
    void alias() {
        QFETCH(QString, typed);
        QFETCH(bool, contact);
        QFETCH(QString, answer);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        QFETCH(bool, closed);
        addUser(QStringLiteral("u7"), QStringLiteral("Gus"), contact);
        addUser(QStringLiteral("u8"), QStringLiteral("Hal"), true);
        QPointer<SetUserAliasBox> box = shown(new SetUserAliasBox(QStringLiteral("u7"), QString()));
        box->field()->setText(typed);
        pressEnter(box->field());
        QList<SentStanza> iqs = _fx->iqs();
        QCOMPARE(iqs.size(), sent == QLatin1String("-") ? 0 : 1);
        if (!iqs.isEmpty()) {
            QVERIFY(iqs[0].req.contains(QStringLiteral("\"alias\":\"%1\"").arg(sent)));
            QVERIFY(iqs[0].req.contains(QStringLiteral("\"name\":\"u7\"")));
            if (answer == QLatin1String("other")) {
                emit _fx->manager->setUserAliasResult(true, QStringLiteral("u8"), sent);
            } else if (answer == QLatin1String("ok")) {
                QVERIFY(_fx->answer(iqs[0].id, QStringLiteral("result"),
                                    QStringLiteral("<userexproperties xmlns='%1'><result/>"
                                                   "</userexproperties>")
                                        .arg(iqs[0].xmlns)));
            } else {
                QVERIFY(_fx->answerError(iqs[0]));
            }
        }
        QCOMPARE(closing(box), closed);
        if (box) QCOMPARE(box->errorText(), error);
    }

    // The nickname box refuses empty and long names, closes once sent, and closes when the
    // server forbids editing (not when it allows it).
    void nickname() {
        QPointer<ChangeSelfNicknameBox> box =
            shown(new ChangeSelfNicknameBox(QStringLiteral("u100"), QStringLiteral("Me")));
        QCOMPARE(box->field()->getLastText(), QStringLiteral("Me"));
        box->field()->setText(QStringLiteral("   "));
        pressEnter(box->field());
        QCOMPARE(box->errorText(), QStringLiteral("Nickname can not be empty"));
        box->field()->setText(k16);
        pressEnter(box->field());
        QCOMPARE(box->errorText(), QStringLiteral("Nickname should be up to 15 characters"));
        QVERIFY(_fx->iqs().isEmpty());
        emit _fx->manager->serverForbiddenEditUserBasicinfoChange(false);
        QVERIFY(!closing(box));
        emit _fx->manager->serverForbiddenEditUserBasicinfoChange(true);
        QVERIFY(closing(box));

        QPointer<ChangeSelfNicknameBox> second =
            shown(new ChangeSelfNicknameBox(QStringLiteral("u100"), QString()));
        second->field()->setText(QStringLiteral(" Neo "));
        sendClick(second->okButton());
        QCOMPARE(_fx->iqs().size(), 1);
        QVERIFY(_fx->iqs()[0].xmlns.endsWith(QStringLiteral("userpublicinfo")));
        QVERIFY(closing(second));
    }

    // Rows: requesting users, then groups, each in name order, with their status lines; a
    // key whose peer is missing still has its own row.
    void pendingRows() {
        addUser(QStringLiteral("u9"), QStringLiteral("Zed"), false);
        addUser(QStringLiteral("u3"), QStringLiteral("Ann"), false);
        addGroup(QStringLiteral("u100_2"), QStringLiteral("Gamma"), QString());
        _fx->manager->addUserSubscription(QStringLiteral("u9"), QString());
        _fx->manager->addUserSubscription(QStringLiteral("u3"), QStringLiteral("x"));
        _fx->manager->addUserSubscription(QStringLiteral("u4"), QStringLiteral("gone"));
        auto *box = shown(new ApplicationInformBox);
        answerRecords(
            j("[{'mucroomname':'u100_2','requester':'u5','reason':'a','direction':'from'},"
              "{'mucroomname':'u100_2','requester':'u6','reason':'b','direction':'from'}]"));
        ApplicationInformInner *inner = box->inner();
        QCOMPARE(inner->contactsList(), (QStringList{"u3", "u4", "u9", "u100_2"}));
        QCOMPARE(inner->rowData("u3").status.plainText(), QStringLiteral("reason: x"));
        QCOMPARE(inner->rowData("u9").status.plainText(),
                 QStringLiteral("wants to become friends with you"));
        QCOMPARE(inner->rowData("u100_2").status.plainText(),
                 QStringLiteral("2 users sent the join applications"));
        QCOMPARE(inner->rowData("u4").name.plainText(), QStringLiteral("u4"));
        QCOMPARE(inner->height(), 4 * inner->rowHeight());

        // A click on the row of a key without a peer selects that key, not the next one.
        const int h = inner->rowHeight();
        sendClick(inner, QPoint(30, h + h / 2));
        QCOMPARE(box->selected(), QStringList{"u4"});
        sendClick(inner, QPoint(30, 2 * h + h / 2));
        sendClick(inner, QPoint(30, h + h / 2));
        QCOMPARE(box->selected(), QStringList{"u9"});

        // Select All: each key once, in row order.
        sendClick(box->selectAllButton());
        QCOMPARE(box->selected(), inner->contactsList());

        // A new request rebuilds the list and clears the selection.
        _fx->manager->addUserSubscription(QStringLiteral("u2"), QString());
        QVERIFY(box->selected().isEmpty());
        QCOMPARE(inner->contactsList().first(), QStringLiteral("u2"));
    }

    // Accept of two users and a group of three: the answers and the exact summary that takes
    // the box's place; a user no longer pending is skipped; nothing selected stays.
    void pendingAccept() {
        addUser(QStringLiteral("u3"), QStringLiteral("A"), false);
        addUser(QStringLiteral("u4"), QStringLiteral("B"), false);
        addUser(QStringLiteral("u5"), QStringLiteral("C"), false);
        addGroup(QStringLiteral("u100_2"), QStringLiteral("G"), QString());
        for (const char *name : {"u3", "u4", "u5"})
            _fx->manager->addUserSubscription(QLatin1String(name), QString());
        QPointer<ApplicationInformBox> box = shown(new ApplicationInformBox);
        answerRecords(
            j("[{'mucroomname':'u100_2','requester':'u6','reason':'','direction':'from'},"
              "{'mucroomname':'u100_2','requester':'u7','reason':'','direction':'from'},"
              "{'mucroomname':'u100_2','requester':'u8','reason':'','direction':'from'}]"));
        sendClick(box->acceptButton());
        QCOMPARE(_layer->current, box.data());

        for (const char *key : {"u3", "u4", "u5", "u100_2"})
            box->setSelect(QLatin1String(key), true);
        // u5's request was answered elsewhere meanwhile.
        _fx->manager->removeUserSubscription(QStringLiteral("u5"), false);
        _presences.clear();
        const int before = iqsNamed(QStringLiteral("mucroom#reply")).size();
        QSignalSpy answered(box.data(), &ApplicationInformBox::answered);
        const QPointer<ApplicationInformInner> list = box->inner();
        // The button's slot itself: the test layer deletes the replaced box at once.
        box->onAccept();
        // The list goes with the box.
        QVERIFY(!box);
        QVERIFY(!list);

        QCOMPARE(_presences, (QStringList{"subscribed u3@im.test", "subscribe u3@im.test",
                                          "subscribed u4@im.test", "subscribe u4@im.test"}));
        const QList<SentStanza> replies = iqsNamed(QStringLiteral("mucroom#reply"));
        QCOMPARE(replies.size() - before, 3);
        QVERIFY(replies.last().req.contains(QStringLiteral("\"requester\":\"u8\"")));
        auto *tips = qobject_cast<TipsMessageBox *>(_layer->current);
        QVERIFY(tips);
        QCOMPARE(answered.value(0).value(0).toString(),
                 QStringLiteral("Added:\nA\nB\nAccepted 3 members joined [G]"));
    }

    // Ignore: users are refused without a request back; the applicants leave the kept records
    // at once; an answer that cannot be written is listed apart, not as done.
    void pendingIgnore() {
        addUser(QStringLiteral("u3"), QStringLiteral("A"), false);
        addGroup(QStringLiteral("u100_2"), QStringLiteral("G"), QString());
        _fx->manager->addUserSubscription(QStringLiteral("u3"), QString());
        auto *box = shown(new ApplicationInformBox);
        answerRecords(
            j("[{'mucroomname':'u100_2','requester':'u6','reason':'','direction':'from'}]"));
        box->setSelect(QStringLiteral("u3"), true);
        box->setSelect(QStringLiteral("u100_2"), true);
        _fx->writable = false;
        QSignalSpy answered(box, &ApplicationInformBox::answered);
        box->onIgnore();
        QVERIFY(_fx->manager->groupApprovalRecords().isEmpty());
        QVERIFY(_fx->manager->userIsOnSubscription(QStringLiteral("u3")));
        auto *tips = qobject_cast<TipsMessageBox *>(_layer->current);
        QVERIFY(tips);
        QCOMPARE(answered.value(0).value(0).toString(),
                 QStringLiteral("Ignored 1 member joined [G]\nNot sent:\nA"));
    }
};

QTEST_MAIN(TestRequestBoxes)
#include "tst_requestboxes.moc"
