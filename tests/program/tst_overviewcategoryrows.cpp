// The category chooser on the program's own category rows (the shared-files screen's): filled
// from the server's list, it shows the categories in id order with consecutive tops, merges a
// known id by name, and hit-tests and copies the rows as the screen's column does.

#include "boxes/SelectCategoryBox.h"
#include "boxes/SelectCategoryInner.h"
#include "program/OverviewCategoryRows.h"
#include "protocol/wire/files.pb.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeBoxLayer.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"

#include <QtTest>

#include <memory>

using namespace TestSupport;

using ScopedRows = ScopedInstall<const CloudCategoryRows, &setCloudCategoryRows>;

// Checks the category rows in two ways: straight through the model they make, and through a
// chooser box that fills itself from a server reply. Both cases feed the ids out of order, so the
// order they read back comes from the model and not from arrival. The widget environment is shared
// by both cases, while the rows, model, layer and session are built anew in each.
class TestOverviewCategoryRows : public QObject {
    Q_OBJECT

    std::unique_ptr<WidgetTestEnv> _env;

private slots:
    void initTestCase() { _env = std::make_unique<WidgetTestEnv>(); }
    void cleanupTestCase() { _env.reset(); }

    void modelRows() {
        OverviewCategoryRows rows;
        std::unique_ptr<CloudCategoryRowModel> model = rows.makeModel();
        // With a height of 40 each, ids 0, 1 and 105 end up at tops 0, 40 and 80, whatever order
        // they went in.
        for (quint64 id : {quint64(105), quint64(0), quint64(1)}) {
            CloudCategoryRow *row = rows.makeRow(QPixmap(), QStringLiteral("c%1").arg(id), id, 2);
            row->setHeight(40);
            model->insertCategory(row);
        }
        // Id 105 is already present, so the count stays 3 and the row at index 2 takes the new
        // name; the total height of 120 shows that no fourth row was stacked.
        model->insertCategory(rows.makeRow(QPixmap(), QStringLiteral("Work"), 105, 9));
        QCOMPARE(model->count(), 3);
        QCOMPARE(model->categoryByIndex(2)->name(), QStringLiteral("Work"));
        QCOMPARE(model->categoryByIndex(2)->top(), 80);
        QCOMPARE(model->categoryByIndex(3), nullptr);
        // y = 45 falls in the second row, which spans 40 to 79; y = 121 lies below the content
        // height of 120 and gives null.
        QCOMPARE(model->categoryByPoint(QPoint(3, 45))->id(), quint64(1));
        QCOMPARE(model->categoryByPoint(QPoint(3, 121)), nullptr);
        QCOMPARE(model->indexOfCategory(model->categoryById(105)), 2);
        QCOMPARE(model->contentHeight(), 120);
        // The clone belongs to the caller, hence the unique_ptr; it carries the name and the top
        // along.
        std::unique_ptr<CloudCategoryRow> copy(model->categoryById(105)->clone());
        QCOMPARE(copy->name(), QStringLiteral("Work"));
        QCOMPARE(copy->top(), 80);
    }

    // The chooser asks the server for the categories and lists them in these rows.
    void chooserFromServer() {
        OverviewCategoryRows rows;
        // The rows must be installed before the box is made, since the chooser takes its model
        // from them.
        ScopedRows useRows(&rows);
        FakeBoxLayer layer;
        ScopedBoxLayer useLayer(&layer);
        SessionFixture fx;
        fx.clientState = 2;
        auto *box = new SelectCategoryBox([](quint64) {});
        Ui::showLayer(box);
        _env->step(300);
        QCOMPARE(fx.iqs().size(), 1);
        const SentStanza request = fx.iqs().last();
        QCOMPARE(request.element, QStringLiteral("tavokdirectoryquery"));
        wire::TavokDirectoryQueryResponse response;
        response.mutable_result()->set_return_code(0);
        for (const auto &[id, name] : std::vector<std::pair<quint64, const char *>>{
                 {105, "Work"}, {0, "Default"}, {1, "Favourites"}}) {
            wire::TavokDirectory *d = response.add_tavokdirectory();
            d->set_directoryid(id);
            d->set_name(name);
            d->set_count(id == 105 ? 1 : 0);
        }
        QVERIFY(fx.answerResult(request, response));
        const CloudCategoryRowModel *model = box->inner()->model();
        QVERIFY(model);
        QStringList names;
        for (int i = 0; i < model->count(); ++i) names << model->categoryByIndex(i)->name();
        QCOMPARE(names, QStringList({"Default", "Favourites", "Work"}));
        // Compared with the first row's own height, so the check holds for whatever height the
        // chooser gives its rows.
        QCOMPARE(model->categoryByIndex(1)->top(), model->categoryByIndex(0)->height());
        // Closes the box while the fake layer and the session are still alive; the model pointer
        // came from the box and is not used after this.
        Ui::hideLayer(true);
    }
};

QTEST_MAIN(TestOverviewCategoryRows)
#include "tst_overviewcategoryrows.moc"
