// The open topic side panel on an X server of the test's own, as ImageMagick's import takes it
// from the screen: the topic bar with its title, the day rows and the messages with the
// oldest at the top, each crop of the screen compared by ImageMagick with the same crop of
// what the panel paints; and the day rows' pills found where the list puts them, top to
// bottom in date order. Run with TZ=UTC.

#include "SideBarWorld.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "core/settings.h"
#include "history/BubbleWorld.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryTexts.h"
#include "main/mainwidget.h"
#include "main/sidebarwidget.h"
#include "main/topicbar.h"
#include "support/MagickCompare.h"
#include "support/WidgetTestEnv.h"
#include "support/XvfbDisplay.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using namespace SideBarWorld;

class XSideBarTest : public QObject {
    Q_OBJECT

public:
    explicit XSideBarTest(bool xserver) : _xserver(xserver) {}

private:
    bool _xserver;
    QTemporaryDir _dir;

    // A crop of a picture file by ImageMagick.
    QString crop(const QString &picture, const QRect &r, const QString &name) {
        const QString path = _dir.filePath(name + ".png");
        runTool("convert",
                {picture, "-crop",
                 QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()),
                 "+repage", path});
        return QFile::exists(path) ? path : QString();
    }

private slots:
    void initTestCase() {
        _dir.setAutoRemove(qEnvironmentVariableIsEmpty("TESSALY_KEEP_PICTURES"));
        if (!_xserver) QSKIP("no X server (Xvfb) to take the screen from");
        if (QStandardPaths::findExecutable("import").isEmpty()) QSKIP("ImageMagick is missing");
        qputenv("TZ", "UTC");
    }

    void openPanelOnTheScreen() {
        WidgetTestEnv env;
        historyInit();
        App::prepareAllCorners();
        BubbleWorld::setBubbleIcons();
        BubbleWorld::Environment environment;
        ScopedPeerEnvironment useEnvironment(&environment);
        World world;
        HistoryMessageFactory real;
        world.useFactory.reset();
        HistoryWorld::ScopedFactory useReal(&real);

        QWidget holder;
        holder.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        holder.setGeometry(0, 0, 1000, 700);
        cSetWideMode(true);
        auto main = std::make_unique<MainWidget>(&holder, nullptr);
        main->resize(1000, 700);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        main->showTopicHistory(kGroup, "#plan");
        auto *panel = static_cast<SideBarWidget *>(main->sideBar());
        SideHistoryInner *list = panel->list();
        QTRY_VERIFY(!list->loading());
        QTRY_VERIFY(!panel->slide());
        QCOMPARE(rowsOf(list), kPlanRows);
        QTest::qWait(300);

        const QString screen = _dir.filePath("screen.png");
        runTool("import", {"-window", "root", screen});
        QVERIFY(QFile::exists(screen));
        const QString painted = _dir.filePath("painted.png");
        QVERIFY(holder.grab().save(painted));

        // The regions in holder (= screen) coordinates: the bar's title, and each row.
        TopicBar *bar = panel->topicBar();
        QList<QPair<QString, QRect>> regions;
        regions << qMakePair(
            QStringLiteral("title"),
            QRect(bar->mapTo(&holder, bar->backRect().topLeft()), bar->backRect().size()));
        int y = int(st::historyPadding);
        const QPoint listAt = list->mapTo(&holder, QPoint(0, 0));
        QList<int> dateTops;
        for (const QString &key : list->rowKeys()) {
            HistoryItem *row = list->row(key);
            const QRect r(listAt.x(), listAt.y() + y, list->width(), row->height());
            if (list->isDateRow(key)) dateTops << r.y();
            regions << qMakePair(QString(list->isDateRow(key) ? "date-" : "row-") + key, r);
            y += row->height();
        }
        QCOMPARE(dateTops.size(), 3);
        QVERIFY(dateTops[0] < dateTops[1] && dateTops[1] < dateTops[2]);
        for (const auto &region : regions) {
            const QRect r = region.second.intersected(QRect(0, 0, 1000, 700));
            QVERIFY2(!r.isEmpty(), qPrintable(region.first));
            const QString onScreen = crop(screen, r, region.first + "-screen");
            const QString reference = crop(painted, r, region.first + "-painted");
            QVERIFY(!onScreen.isEmpty() && !reference.isEmpty());
            const qint64 bad = magickDifferingPixels(onScreen, reference, QStringLiteral("3%"));
            QVERIFY2(bad == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels differ").arg(region.first).arg(bad)));
            // Not an empty stretch of background: the crop holds a text, a pill or a bubble.
            const QString colours =
                runTool("convert", {onScreen, "-format", "%k", "info:"}).trimmed();
            QVERIFY2(colours.toInt() > 20, qPrintable(region.first + " " + colours));
        }
        // The oldest message is the first below the first day row.
        QCOMPARE(list->rowKeys().at(1), QStringLiteral("m01"));

        main.reset();
        BubbleWorld::clearBubbleIcons();
        App::releaseCorners();
    }
};

int main(int argc, char **argv) {
    XvfbDisplay display("1024x768x24");
    QApplication app(argc, argv);
    XSideBarTest test(display.running());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xsidebar.moc"
