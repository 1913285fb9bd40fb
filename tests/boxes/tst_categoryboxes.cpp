// The cloud category boxes against the session manager with its real request engine: the name
// checks in their order and what each sends, the results (only a success for the box's own
// request completes it; any result re-enables it; any failure shows its text), and the chooser
// filled from the opener's rows or from the server's lists, with its choice.

#include "boxes/CreateOrvoCloudCategoryBox.h"
#include "boxes/RenameOrvoCloudCategoryBox.h"
#include "boxes/SelectCategoryBox.h"
#include "boxes/SelectCategoryInner.h"
#include "lang/lang.h"
#include "protocol/wire/files.pb.h"
#include "support/LogCapture.h"
#include "support/SessionFixture.h"
#include "support/WidgetEvents.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/FakeCloudCategoryRows.h"
#include "ui/inputs/inputfield.h"
#include "ui/widgets/flatbutton.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

constexpr quint64 kAllOnes = ~quint64(0);

// What a box's callbacks saw.
struct Calls {
    QStringList checked;                // names given to the name check
    QList<QMap<QString, QString>> done; // maps given to the done callback
    QList<quint64> chosen;
    bool allow = true;

    CloudCategoryNameBox::NameCheck check() {
        return [this](QString name) {
            checked << name;
            return allow;
        };
    }
    CloudCategoryNameBox::Done doneCallback() {
        return [this](QMap<QString, QString> map) { done << map; };
    }
    SelectCategoryBox::Chosen chosenCallback() {
        return [this](quint64 id) { chosen << id; };
    }
};

template <typename Response>
Response withResult(quint32 code, const char *description = "") {
    Response r;
    r.mutable_result()->set_return_code(code);
    r.mutable_result()->set_description(description);
    return r;
}

wire::TavokDirectoryQueryResponse categoryList(const QList<QPair<quint64, QString>> &rows) {
    auto response = withResult<wire::TavokDirectoryQueryResponse>(0);
    for (const auto &row : rows) {
        wire::TavokDirectory *d = response.add_tavokdirectory();
        d->set_directoryid(row.first);
        d->set_name(row.second.toStdString());
        d->set_count(row.first * 3);
    }
    return response;
}

QStringList rowNames(const SelectCategoryInner *inner) {
    QStringList out;
    const CloudCategoryRowModel *model = inner->model();
    for (int i = 0; model && i < model->count(); ++i) {
        const CloudCategoryRow *row = model->categoryByIndex(i);
        out << QStringLiteral("%1:%2").arg(row->id()).arg(row->name());
    }
    return out;
}

// The middle of the row with that index, in the list's coordinates.
QPoint rowPoint(const SelectCategoryInner *inner, int index) {
    const CloudCategoryRow *row = inner->model()->categoryByIndex(index);
    return QPoint(20, row->top() + row->height() / 2);
}

} // namespace

class TestCategoryBoxes : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;
    std::unique_ptr<FakeBoxLayer> _layer;
    std::unique_ptr<ScopedBoxLayer> _useLayer;
    std::unique_ptr<SessionFixture> _fx;
    FakeCloudCategoryRows _rows;
    std::unique_ptr<ScopedCloudCategoryRows> _useRows;

    // Shows the box on the layer, faded in.
    template <typename Box>
    Box *shown(Box *box) {
        Ui::showLayer(box);
        _env->step(300);
        return box;
    }

private slots:
    void initTestCase() {
        _env = std::make_unique<WidgetTestEnv>();
        _useRows = std::make_unique<ScopedCloudCategoryRows>(&_rows);
    }
    void init() {
        _layer = std::make_unique<FakeBoxLayer>();
        _useLayer = std::make_unique<ScopedBoxLayer>(_layer.get());
        _fx = std::make_unique<SessionFixture>();
        _fx->clientState = 2;
    }
    void cleanup() {
        _useLayer.reset();
        _layer.reset();
        _fx.reset();
        QCOMPARE(_rows.alive, 0);
    }
    void cleanupTestCase() {
        _useRows.reset();
        _env.reset();
    }

    // The checks in their order; the first that fails shows its text and stops. Only the
    // connection's text leaves the field unmarked; the opener's check is asked last, once, with
    // the trimmed name.
    void nameChecks_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("error"); // empty: sent
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QStringList>("checked");
        const QString a45(45, QLatin1Char('a'));
        QTest::newRow("not connected")
            << 1 << "Trips" << true << QString(lang(lng_orvo_error_server_tiemout)) << false
            << QStringList();
        QTest::newRow("spaces only")
            << 2 << "   " << true << QString(lang(lng_overview_type_add_new_name_empty)) << true
            << QStringList();
        QTest::newRow("45 after trimming")
            << 2 << "  " + a45 + " " << true << QString() << false << QStringList{a45};
        QTest::newRow("46") << 2 << a45 + "b" << true
                            << QString(lang(lng_overview_type_add_new_name_length)) << true
                            << QStringList();
        for (const QChar c : QStringLiteral("/\\:*?\"<>|")) {
            QTest::addRow("refused %c", c.toLatin1())
                << 2 << QStringLiteral("Trip") + c + QStringLiteral("s") << true
                << QString(lang(lng_overview_type_add_new_name_invalid)) << true << QStringList();
        }
        QTest::newRow("check false")
            << 2 << " Trips " << false << QString(lang(lng_overview_type_add_new_name_exist))
            << true << QStringList{"Trips"};
        QTest::newRow("accepted") << 2 << " Trips " << true << QString() << false
                                  << QStringList{"Trips"};
    }
    void nameChecks() {
        QFETCH(int, state);
        QFETCH(QString, typed);
        QFETCH(bool, allow);
        QFETCH(QString, error);
        QFETCH(bool, marked);
        QFETCH(QStringList, checked);
        _fx->clientState = state;
        Calls calls;
        calls.allow = allow;
        auto *box = shown(new CreateOrvoCloudCategoryBox(calls.check(), calls.doneCallback()));
        box->field()->setText(typed);
        sendClick(box->confirmButton());

        QCOMPARE(box->errorText(), error);
        QCOMPARE(box->field()->decoration().error(), marked);
        QCOMPARE(calls.checked, checked);
        const QList<SentStanza> sent = _fx->iqs();
        if (!error.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QVERIFY(box->requestId().isEmpty());
            QVERIFY(box->field()->isEnabled());
            return;
        }
        // Sent with the trimmed name under no parent (all 64 bits set); waiting, disabled.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].element, QStringLiteral("tavokdirectorycreate"));
        QCOMPARE(box->requestId(), sent[0].id);
        const auto request = sent[0].payload<wire::TavokDirectoryCreateRequest>();
        QCOMPARE(QString::fromStdString(request.name()), checked.value(0));
        QCOMPARE(quint64(request.parentdirectoryid()), kAllOnes);
        QVERIFY(!box->field()->isEnabled());
        QVERIFY(!box->confirmButton()->isEnabled());
    }

    // Enter in the field submits too; an edit clears the error line.
    void enterAndEdit() {
        _fx->clientState = 0;
        Calls calls;
        auto *box = shown(new CreateOrvoCloudCategoryBox(calls.check(), calls.doneCallback()));
        box->field()->setText(QStringLiteral("Trips"));
        QTest::keyClick(box->field()->inner(), Qt::Key_Return);
        QCOMPARE(box->errorText(), lang(lng_orvo_error_server_tiemout));
        box->field()->setText(QStringLiteral("Trips 2"));
        QVERIFY(box->errorText().isEmpty());
        _fx->clientState = 2;
        QTest::keyClick(box->field()->inner(), Qt::Key_Return);
        QCOMPARE(_fx->iqs().size(), 1);
    }

    // The results of the create: a success of another request only re-enables the box; a
    // failure of any request of the kind shows its text; the box's own success completes it.
    void createResults() {
        Calls calls;
        QPointer<CreateOrvoCloudCategoryBox> box =
            shown(new CreateOrvoCloudCategoryBox(calls.check(), calls.doneCallback()));
        QSignalSpy closed(box.data(), &LayeredWidget::closed);
        box->field()->setText(QStringLiteral("  Trips"));
        sendClick(box->confirmButton());
        const SentStanza request = _fx->iqs().last();
        QVERIFY(!box->field()->isEnabled());

        emit _fx->manager->createOrvoCloudCategoryResult(true, 77, QStringLiteral("another-id"));
        QVERIFY(box->field()->isEnabled());
        QVERIFY(box->confirmButton()->isEnabled());
        QVERIFY(box->errorText().isEmpty());
        QVERIFY(calls.done.isEmpty());
        QCOMPARE(closed.count(), 0);

        emit _fx->manager->createOrvoCloudCategoryResult(false, 0, QStringLiteral("their failure"));
        QCOMPARE(box->errorText(), QStringLiteral("their failure"));

        // The server refuses the box's own request: its description is shown.
        QVERIFY(_fx->answerResult(
            request, withResult<wire::TavokDirectoryCreateResponse>(12, "name taken")));
        QCOMPARE(box->errorText(), QStringLiteral("name taken"));
        QVERIFY(calls.done.isEmpty());

        // Submitted again; the success for this request completes the box.
        sendClick(box->confirmButton());
        const SentStanza again = _fx->iqs().last();
        QVERIFY(again.id != request.id);
        auto ok = withResult<wire::TavokDirectoryCreateResponse>(0);
        ok.set_directoryid(42);
        QVERIFY(_fx->answerResult(again, ok));
        QCOMPARE(calls.done.size(), 1);
        const QMap<QString, QString> expected{{"categoryName", "Trips"}, {"categoryId", "42"}};
        QCOMPARE(calls.done[0], expected);
        QCOMPARE(box->categoryId(), QStringLiteral("42"));
        QCOMPARE(closed.count(), 1);

        // A late result reaches nothing once the layer deleted the box.
        _env->step(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!box);
        emit _fx->manager->createOrvoCloudCategoryResult(true, 43, again.id);
        QCOMPARE(calls.done.size(), 1);
    }

    // The rename starts from the old name, selected, sends the category's id and reports it.
    void rename() {
        Calls calls;
        auto *box = shown(new RenameOrvoCloudCategoryBox(QStringLiteral("Work"), 7, calls.check(),
                                                         calls.doneCallback()));
        QSignalSpy closed(box, &LayeredWidget::closed);
        QCOMPARE(box->field()->getLastText(), QStringLiteral("Work"));
        QVERIFY(box->field()->inner()->textCursor().hasSelection());
        QCOMPARE(box->categoryId(), QStringLiteral("7"));

        box->field()->setText(QStringLiteral("Projects "));
        sendClick(box->confirmButton());
        const SentStanza request = _fx->iqs().last();
        QCOMPARE(request.element, QStringLiteral("tavokdirectorymodify"));
        const auto payload = request.payload<wire::TavokDirectoryModifyRequest>();
        QCOMPARE(quint64(payload.directoryid()), quint64(7));
        QCOMPARE(QString::fromStdString(payload.name()), QStringLiteral("Projects"));

        // A create's result is not of this box's kind.
        emit _fx->manager->createOrvoCloudCategoryResult(false, 0, QStringLiteral("elsewhere"));
        QVERIFY(box->errorText().isEmpty());
        QVERIFY(!box->field()->isEnabled());

        QVERIFY(_fx->answerResult(request, withResult<wire::TavokDirectoryModifyResponse>(0)));
        const QMap<QString, QString> expected{{"categoryName", "Projects"}, {"categoryId", "7"}};
        QCOMPARE(calls.done.size(), 1);
        QCOMPARE(calls.done[0], expected);
        QCOMPARE(closed.count(), 1);
    }

    // The chooser built from the opener's rows shows copies: the opener's later changes, and
    // its freeing them, do not reach it. OK without a choice closes without a call.
    void selectFromMap() {
        QMap<quint64, CloudCategoryRow *> opener;
        for (quint64 id : {quint64(5), quint64(0), quint64(1)}) {
            CloudCategoryRow *row = _rows.makeRow(QPixmap(), QStringLiteral("c%1").arg(id), id, 2);
            row->setHeight(st::overviewTypeInnerHeight);
            opener.insert(id, row);
        }
        Calls calls;
        auto *box = shown(new SelectCategoryBox(opener, calls.chosenCallback()));
        QSignalSpy closed(box, &LayeredWidget::closed);
        QCOMPARE(rowNames(box->inner()), (QStringList{"0:c0", "1:c1", "5:c5"}));
        QCOMPARE(box->inner()->height(), 3 * int(st::overviewTypeInnerHeight));
        QCOMPARE(box->inner()->width(), box->width());

        static_cast<FakeCloudCategoryRow *>(opener.value(5))->setName(QStringLiteral("changed"));
        qDeleteAll(opener);
        opener.clear();
        QCOMPARE(rowNames(box->inner()), (QStringList{"0:c0", "1:c1", "5:c5"}));

        sendClick(box->okButton());
        QVERIFY(calls.chosen.isEmpty());
        QCOMPARE(closed.count(), 1);
    }

    // Clicking a row, then another, leaves the second chosen (its name on the label); pressing
    // it again keeps it; OK reports it, id 0 included.
    void selectChoice_data() {
        QTest::addColumn<int>("second");
        QTest::addColumn<quint64>("id");
        QTest::newRow("default") << 0 << quint64(0);
        QTest::newRow("custom") << 2 << quint64(5);
    }
    void selectChoice() {
        QFETCH(int, second);
        QFETCH(quint64, id);
        QMap<quint64, CloudCategoryRow *> opener;
        for (quint64 rowId : {quint64(0), quint64(1), quint64(5)}) {
            CloudCategoryRow *row =
                _rows.makeRow(QPixmap(), QStringLiteral("c%1").arg(rowId), rowId, 0);
            row->setHeight(st::overviewTypeInnerHeight);
            opener.insert(rowId, row);
        }
        Calls calls;
        auto *box = shown(new SelectCategoryBox(opener, calls.chosenCallback()));
        qDeleteAll(opener);
        SelectCategoryInner *inner = box->inner();
        sendPress(inner, rowPoint(inner, 1));
        QCOMPARE(inner->selectedId(), qint64(1));
        QCOMPARE(box->selectedLabel()->text(), QStringLiteral("c1"));
        sendPress(inner, rowPoint(inner, second));
        QCOMPARE(inner->selectedId(), qint64(id));
        sendPress(inner, rowPoint(inner, second));
        QCOMPARE(inner->selectedId(), qint64(id));
        QCOMPARE(box->selectedLabel()->toolTip(), QStringLiteral("c%1").arg(id));
        // The right button chooses nothing.
        sendMouse(inner, QEvent::MouseButtonPress, rowPoint(inner, 1), Qt::RightButton,
                  Qt::RightButton);
        QCOMPARE(inner->selectedId(), qint64(id));
        sendClick(box->okButton());
        QCOMPARE(calls.chosen, QList<quint64>{id});
    }

    // Without rows the chooser asks the server; every list result fills it, a later one merged
    // by id (rows keep their place, take the new names); a failure only writes a line.
    void selectFromServer() {
        Calls calls;
        LogCapture log;
        auto *box = shown(new SelectCategoryBox(calls.chosenCallback()));
        QCOMPARE(_fx->iqs().size(), 1);
        const SentStanza request = _fx->iqs().last();
        QCOMPARE(request.element, QStringLiteral("tavokdirectoryquery"));
        QCOMPARE(rowNames(box->inner()), QStringList());

        QVERIFY(_fx->answerResult(request,
                                  categoryList({{7, "Trips"}, {0, "Default"}, {1, "Favourites"}})));
        QCOMPARE(rowNames(box->inner()), (QStringList{"0:Default", "1:Favourites", "7:Trips"}));
        const auto *trips =
            static_cast<const FakeCloudCategoryRow *>(box->inner()->model()->categoryById(7));
        QCOMPARE(trips->count(), quint64(21));
        QCOMPARE(trips->height(), int(st::overviewTypeInnerHeight));
        QCOMPARE(trips->width(), box->inner()->width());
        QCOMPARE(box->inner()->height(), 3 * int(st::overviewTypeInnerHeight));

        // Another box's list request answers this one too.
        const QString other = _fx->manager->queryOrvoCloudCategory();
        SentStanza second = _fx->iqs().last();
        QCOMPARE(second.id, other);
        QVERIFY(_fx->answerResult(second, categoryList({{9, "New"}, {7, "Travel"}})));
        QCOMPARE(rowNames(box->inner()),
                 (QStringList{"0:Default", "1:Favourites", "7:Travel", "9:New"}));
        QCOMPARE(box->inner()->model()->categoryById(7)->top(),
                 2 * int(st::overviewTypeInnerHeight));

        const QString third = _fx->manager->queryOrvoCloudCategory();
        QVERIFY(_fx->answerResult(_fx->iqs().last(),
                                  withResult<wire::TavokDirectoryQueryResponse>(3, "busy")));
        QCOMPARE(rowNames(box->inner()).size(), 4);
        QVERIFY2(log.text().contains(QStringLiteral("onQueryAllCategory falied:busy")),
                 qPrintable(log.text()));
        Q_UNUSED(third);
    }
};

QTEST_MAIN(TestCategoryBoxes)
#include "tst_categoryboxes.moc"
