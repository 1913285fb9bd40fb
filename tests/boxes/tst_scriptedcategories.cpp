// The cloud category boxes over a real stream to the scripted XMPP server, whose rows answer
// the create with a new id (once, then silence), the rename with a non-zero "return_code" and
// its description, and the list with three categories; protoc reads back what the server
// received.

#include "session/ops/SignedInSession.h"

#include "boxes/CreateOrvoCloudCategoryBox.h"
#include "boxes/RenameOrvoCloudCategoryBox.h"
#include "boxes/SelectCategoryBox.h"
#include "boxes/SelectCategoryInner.h"
#include "protocol/wire/files.pb.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeCloudCategoryRows.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"

#include <QPointer>
#include <QtTest>

using namespace TestSupport;

namespace {

// Maps the name of a request in the stream to the protobuf message that decodes it. The list query
// has no entry, and the expected list at the end has no line for it either.
const QMap<QString, QString> kRequestTypes = {
    {"tavokdirectorycreate", "TavokDirectoryCreateRequest"},
    {"tavokdirectorymodify", "TavokDirectoryModifyRequest"},
};

} // namespace

class TestScriptedCategories : public QObject {
    Q_OBJECT

    OpsTest::ScriptedStream _stream;

private slots:
    // The four boxes share one session and their order matters: the create row answers a single
    // time, so the box that expects an id must come before the one that expects silence.
    void overTheStream() {
        WidgetTestEnv env;
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        FakeCloudCategoryRows rows;
        ScopedCloudCategoryRows useRows(&rows);
        const std::unique_ptr<OpsTest::SignedInSession> session = _stream.signIn();
        if (!session) return;
        TestServers::FakeXmppServer &server = session->xmpp;

        // Return code 0 marks success, and the id 42 must come back to the callback as the string
        // "42".
        auto created = OpsTest::withResult<wire::TavokDirectoryCreateResponse>(0);
        created.set_directoryid(42);
        // The closing quote in the key ties the match to the end of the name, and the last
        // argument limits the row to one answer.
        server.addRow("iq/tavokdirectorycreate\"",
                      OpsTest::resultRow("tavokdirectorycreate", created), 1);
        server.addRow("iq/tavokdirectorymodify\"",
                      OpsTest::resultRow("tavokdirectorymodify",
                                         OpsTest::withResult<wire::TavokDirectoryModifyResponse>(
                                             7, "Name in use")));
        auto list = OpsTest::withResult<wire::TavokDirectoryQueryResponse>(0);
        // The ids are sent as 5, 0, 1 so that sorting shows: by id, index 2 is "Trips" with 5,
        // while in the order sent it would be "Favourites".
        for (const auto &row : {std::make_pair(5, "Trips"), std::make_pair(0, "Default"),
                                std::make_pair(1, "Favourites")}) {
            wire::TavokDirectory *d = list.add_tavokdirectory();
            d->set_directoryid(row.first);
            d->set_name(row.second);
            d->set_count(3);
        }
        server.addRow("iq/tavokdirectoryquery\"", OpsTest::resultRow("tavokdirectoryquery", list));
        server.setAutoAnswer(true);

        // The create answered with its new id: done, then closed.
        QList<QMap<QString, QString>> done;
        // This check accepts any text, so whatever stops a box below comes from the server or from
        // its silence.
        const auto allow = [](QString) { return true; };
        // Each finished operation adds one map. The size staying at 1 later on proves that neither
        // the time-out nor the refusal reports success.
        const auto keep = [&done](QMap<QString, QString> map) { done << map; };
        auto *create = new CreateOrvoCloudCategoryBox(allow, keep);
        Ui::showLayer(create, true);
        // The trailing space must be gone both in the callback's map and in the request the server
        // reads.
        create->field()->setText(QStringLiteral("Trips "));
        sendClick(create->confirmButton());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);
        const QMap<QString, QString> expected{{"categoryName", "Trips"}, {"categoryId", "42"}};
        QCOMPARE(done[0], expected);
        QVERIFY(layer.hiding);
        layer.hideLayer(true);

        // The next create meets silence: three sends, then the time-out's text, enabled again.
        QPointer<CreateOrvoCloudCategoryBox> silent = new CreateOrvoCloudCategoryBox(allow, keep);
        Ui::showLayer(silent, true);
        silent->field()->setText(QStringLiteral("Photos"));
        sendClick(silent->confirmButton());
        // The field is locked while the request is under way, and the time-out has to unlock it
        // again.
        QVERIFY(!silent->field()->isEnabled());
        // The count covers both boxes: one create from the first and one from this. Waiting for 2
        // makes sure the request has reached the server before the fixture's time moves.
        QTRY_COMPARE_WITH_TIMEOUT(server.countSeen("iq/tavokdirectorycreate\""), 2, 15000);
        // The time-out is driven through the fixture and not waited for, so the error text must be
        // there on the next line.
        session->fixture.tick(30);
        QCOMPARE(silent->errorText(), Xmpp::orvoErrorCodeToString(-2));
        QVERIFY(silent->field()->isEnabled());
        QCOMPARE(done.size(), 1);
        layer.hideLayer(true);

        // The rename refused: the server's description under the field.
        auto *rename = new RenameOrvoCloudCategoryBox(QStringLiteral("Trips"), 5, allow, keep);
        Ui::showLayer(rename, true);
        rename->field()->setText(QStringLiteral("Travel"));
        sendClick(rename->confirmButton());
        // Return code 7 arrives with its own description, and that text is what the field's error
        // line must show.
        QTRY_COMPARE_WITH_TIMEOUT(rename->errorText(), QStringLiteral("Name in use"), 15000);
        QVERIFY(rename->field()->isEnabled());
        QCOMPARE(done.size(), 1);
        layer.hideLayer(true);

        // The chooser fills itself from the server's list, in id order.
        auto *select = new SelectCategoryBox([](quint64) {});
        Ui::showLayer(select, true);
        // The box asks for the list itself, so the model is polled until all three rows have
        // arrived.
        QTRY_COMPARE_WITH_TIMEOUT(select->inner()->model()->count(), 3, 15000);
        QCOMPARE(select->inner()->model()->categoryByIndex(2)->name(), QStringLiteral("Trips"));
        layer.hideLayer(true);

        const std::optional<QStringList> read = OpsTest::readRequests(server, kRequestTypes);
        // The checks on the boxes have run by now; only the reading of the raw requests depends on
        // protoc.
        if (!read) QSKIP("protoc or the source tree is not available");
        // The parent id is 2^64 - 1, the value that -1 takes in an unsigned 64-bit field. The list
        // also fixes the order of the requests, and shows the names trimmed.
        const QStringList sent = {
            "tavokdirectorycreate: name: \"Trips\" parentDirectoryId: 18446744073709551615",
            "tavokdirectorycreate: name: \"Photos\" parentDirectoryId: 18446744073709551615",
            "tavokdirectorymodify: directoryId: 5 name: \"Travel\"",
        };
        QCOMPARE(*read, sent);
    }
};

QTEST_MAIN(TestScriptedCategories)
#include "tst_scriptedcategories.moc"
