// The department choice box and the department group box against the real session manager:
// the path of a department, the local and the server submit, only the latest request's
// answer, the forbid signal, and the group text's limit, its empty form, its failure (known
// by the text it sent) and a second OK.

#include "boxes/OrganizationListBox.h"
#include "boxes/OrganizationListView.h"
#include "boxes/SetDepartmentGroupBox.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/XmppManager.h"
#include "session/registry/DepartmentManager.h"
#include "support/SessionFixture.h"
#include "support/WidgetEvents.h"
#include "support/fakes/OrganizationFixture.h"
#include "ui/inputs/inputfield.h"

#include "BoxLayerWorld.h"

#include <QtTest>

using namespace TestSupport;

namespace {

// One call of the callback adds one entry to each list, so the last entries of the three belong to
// the same department.
struct Chosen {
    QList<quint64> ids;
    QStringList names, paths;
};

// Picks a department in the box's tree by a click on its name.
void choose(OrganizationListView *view, quint64 id) {
    ListView *list = view->listView();
    list->init();
    // The position among the shown rows. A department under a folded parent has none, and
    // indexOf() then gives -1.
    const int index = view->shownIds().indexOf(id);
    ListViewRow *row = list->rowByIndex(index);
    // On failure this returns from the helper alone; the test is marked as failed, but its next
    // lines still run.
    QVERIFY(row);
    sendEnter(list->inner());
    // The view takes the place of the click from the last pointer move, so the move must come
    // first. The point lies near the right end of the row, away from the triangle, which would
    // fold the row instead of choosing it.
    sendMouse(list->inner(), QEvent::MouseMove, QPoint(row->width() - 40, row->y() + 5),
              Qt::NoButton);
    view->mouseEventItemIndex(list, index, ListViewDelegate::MouseClick);
}

// Return code 0 is the success answer; the refusals in these tests are sent with answerError()
// instead.
wire::UserPublicSetResponse okAnswer() {
    wire::UserPublicSetResponse ok;
    ok.mutable_result()->set_return_code(0);
    return ok;
}

} // namespace

class TestDepartmentBoxes : public QObject {
    Q_OBJECT

    BoxLayerWorld _world;

private slots:
    void initTestCase() { _world.start(); }
    void init() { _world.enter(); }
    void cleanup() { _world.leave(); }

    // Three boxes share one session and one `chosen`, so requests and entries of the earlier parts
    // are still there in the later ones.
    void departmentBox() {
        SessionFixture session;
        session.clientState = 2;
        OrganizationFixture organization;
        Chosen chosen;
        auto done = [&chosen](quint64 id, QString name, QString path) {
            chosen.ids << id;
            chosen.names << name;
            chosen.paths << path;
        };
        auto *local = _world.show(
            new OrganizationListBox(done, OrganizationListBox::SubmitLocal, int(st::boxWideWidth)));
        // The tree is empty until this signal, and the box has to exist by then to hear it.
        emit DepartmentManager::shareInstance()->loadedDepartments();
        local->onSubmit(); // nothing chosen: the root
        QCOMPARE(chosen.ids, QList<quint64>{0});
        QCOMPARE(chosen.paths, QStringList(QString()));
        // 111 stands under 11, and 11 under 10, so both must be unfolded, outermost first, before
        // 111 has a row to click.
        local->tree()->showNodeByID(10);
        local->tree()->showNodeByID(11);
        choose(local->tree(), 111);
        local->onSubmit();
        QCOMPARE(chosen.ids.last(), quint64(111));
        QCOMPARE(chosen.paths.last(), QStringLiteral("Head Office - Engineering - Platform"));
        // A local submit reports the choice and leaves the box open, which is why the same box
        // could be submitted twice above.
        QVERIFY(_world.layer->current == local);
        emit session.manager->serverForbiddenEditUserBasicinfoChange(true);
        QVERIFY(!_world.layer->hiding); // a local box stays
        _world.leave();
        _world.enter();

        // The server submit: nothing chosen closes without a request.
        auto *first = _world.show(new OrganizationListBox(done, OrganizationListBox::SubmitServer,
                                                          int(st::boxWideWidth)));
        first->onSubmit();
        // The session is the one from the local part, so this also shows that the local submits
        // sent nothing.
        QVERIFY(session.iqs().isEmpty());
        QVERIFY(_world.layer->hiding);
        _world.leave();
        _world.enter();

        auto *server = _world.show(new OrganizationListBox(done, OrganizationListBox::SubmitServer,
                                                           int(st::boxWideWidth)));
        emit DepartmentManager::shareInstance()->loadedDepartments();
        choose(server->tree(), 20);
        server->onSubmit();
        // Copied by value, because the next submit adds a newer request and last() then gives that
        // one.
        const SentStanza stale = session.iqs().last();
        server->onSubmit(); // the first answer is stale now
        const SentStanza latest = session.iqs().last();
        // Were no second request sent, last() would return the first again and the checks below
        // would prove nothing.
        QVERIFY(stale.id != latest.id);
        const int before = chosen.ids.size();
        // The session takes the stale answer, but the box drops it: no new entry and no closing.
        QVERIFY(session.answerResult(stale, okAnswer()));
        QCOMPARE(chosen.ids.size(), before);
        QVERIFY(!_world.layer->hiding);
        // The server submit reports the choice when its answer arrives, not at the click, and
        // closes then.
        QVERIFY(session.answerResult(latest, okAnswer()));
        QCOMPARE(chosen.ids.last(), quint64(20));
        QCOMPARE(chosen.paths.last(), QStringLiteral("Field Office"));
        QVERIFY(_world.layer->hiding);
    }

    void groupBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        // Two blanks, 48 letters and one blank are 51 characters typed; the limit of 48 applies
        // after trimming, so this is sent.
        QTest::newRow("48 after trimming")
            << QString(QStringLiteral("  ") + QString(48, 'x') + QStringLiteral(" ")) << true;
        QTest::newRow("49") << QString(49, 'x') << false;
        // Trims to an empty text, which is a valid value to send and not a reason to refuse.
        QTest::newRow("blanks only") << QStringLiteral("   ") << true;
    }
    void groupBox() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        SessionFixture session;
        session.clientState = 2;
        QStringList stored;
        auto *box = _world.show(new SetDepartmentGroupBox(
            QStringLiteral("Core"), [&stored](QString group) { stored << group; }));
        box->field()->setText(typed);
        box->onSubmit();
        // The pending request's id doubles as the sign that something was sent.
        QCOMPARE(!box->pendingRequest().isEmpty(), sent);
        if (!sent) {
            // A text over the limit is refused before any request, so the row ends here: there is
            // no stanza to answer.
            QCOMPARE(box->errorText(), QStringLiteral("Department Group limited to 48 characters"));
            return;
        }
        QVERIFY(session.answerResult(session.iqs().last(), okAnswer()));
        // For the blanks row this is a list with one empty string, not an empty list: the callback
        // did run.
        QCOMPARE(stored, QStringList(typed.trimmed()));
        QVERIFY(_world.layer->hiding);
    }

    // A failure is known by the text sent; a second OK makes the first answer stale.
    void groupBoxFailure() {
        SessionFixture session;
        session.clientState = 2;
        QStringList stored;
        auto *box = _world.show(
            new SetDepartmentGroupBox(QString(), [&stored](QString group) { stored << group; }));
        // Three submits without an answer in between: asked[0] is North, asked[1] South, and East
        // is left as the pending one.
        QList<SentStanza> asked;
        for (const char *text : {"North", "South", "East"}) {
            box->field()->setText(QString::fromLatin1(text));
            box->onSubmit();
            asked << session.iqs().last();
        }
        QVERIFY(session.answerResult(asked[0], okAnswer())); // stale
        QVERIFY(stored.isEmpty());
        // This failure belongs to South while East is pending, so the box must neither show an
        // error nor give up waiting.
        QVERIFY(session.answerError(asked[1])); // another text: not the pending request
        QVERIFY(box->errorText().isEmpty());
        QVERIFY(session.answerError(session.iqs().last()));
        QCOMPARE(box->errorText(), QStringLiteral("Set alias failed, please try again later"));
        // The failure ends the wait but leaves the box open, so the forbid signal below still has
        // a box to close.
        QVERIFY(box->pendingRequest().isEmpty());
        emit session.manager->serverForbiddenEditUserBasicinfoChange(true);
        QVERIFY(_world.layer->hiding);
    }
};

QTEST_MAIN(TestDepartmentBoxes)
#include "tst_departmentboxes.moc"
