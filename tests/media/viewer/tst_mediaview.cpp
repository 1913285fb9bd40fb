// The photo viewer: what it shows (header, date, sender, arrows, actions), stepping through a
// chat's photos with preloading, the save actions, the layout and the controls' timeline,
// clicks on the controls and the backdrop, the actions' menus and the saved notice's link, the
// fit and zoom levels with the caption kept off the picture, the first decode at the fitted
// size, dragging, keys (Ctrl+Q quitting), touch and the wheel.

#include "ViewerWorld.h"
#include "media/viewer/MediaView.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSaveDialog.h"
#include "support/fakes/FakeWindowLayer.h"
#include "support/fakes/FakeWindowScreens.h"
#include "support/fakes/FakeWindowTray.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/rtl.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/popupmenu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>

using MediaViewer::MediaView;
using TestSupport::ViewerWorld;

class MediaViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::WidgetTestEnv> env;
    std::unique_ptr<App::BuiltInMedia> media;

    // A viewer; it takes the screen's size when it shows and then 1440 x 900.
    static std::unique_ptr<MediaView> makeView() { return std::make_unique<MediaView>(); }
    static void showOn1440(MediaView *view) { view->setGeometry(0, 0, 1440, 900); }

    static QStringList menuTexts(PopupMenu *menu) {
        QStringList texts;
        if (menu) {
            for (QAction *action : menu->actions()) texts << action->text();
        }
        return texts;
    }
    static QStringList actionTexts(const MediaView &view) {
        QStringList texts;
        for (MediaView::Action action : view.visibleActions()) {
            texts << MediaView::actionText(action);
        }
        return texts;
    }
    // The offscreen screen is smaller than the viewer: the pointer moves by events of its own.
    static void moveTo(QWidget *view, QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, pos, view->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    static void key(QWidget *view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view, Qt::Key(key), modifiers);
    }
    // One touch point of a touch screen (or a pad) at a window position.
    static void touch(MediaView *view, QEvent::Type type, QPoint pos,
                      QTouchDevice::DeviceType kind = QTouchDevice::TouchScreen) {
        static QTouchDevice *screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        static QTouchDevice *pad = QTest::createTouchDevice(QTouchDevice::TouchPad);
        QTouchEvent::TouchPoint point(0);
        point.setScreenPos(view->mapToGlobal(pos));
        point.setPos(pos);
        const Qt::TouchPointState state = type == QEvent::TouchBegin ? Qt::TouchPointPressed
                                          : type == QEvent::TouchEnd ? Qt::TouchPointReleased
                                                                     : Qt::TouchPointMoved;
        point.setState(state);
        QTouchEvent event(type, kind == QTouchDevice::TouchScreen ? screen : pad, Qt::NoModifier,
                          state, {point});
        QApplication::sendEvent(view, &event);
    }
    static void wheel(MediaView *view, QPoint delta, Qt::ScrollPhase phase) {
        QWheelEvent event(QPointF(700, 400), QPointF(700, 400), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(view, &event);
    }
    // A menu that hid is deleted on the next turn of the event loop.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        env = std::make_unique<TestSupport::WidgetTestEnv>();
        media = std::make_unique<App::BuiltInMedia>();
        media->initMedia();
    }
    // The pointer rests on the backdrop, away from every control, and no menu stays.
    void init() { QCursor::setPos(0, 0); }
    void cleanup() {
        env->step(1000);
        settle();
    }
    void cleanupTestCase() {
        media->deinitMedia(true);
        media.reset();
        env.reset();
    }

    void header_data() {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("known");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::newRow("12 known, 5 loaded, first")
            << 5 << 12 << false << 0 << "Photo 8 of 12" << true << true;
        QTest::newRow("12 known, 5 loaded, last")
            << 5 << 12 << false << 4 << "Photo 12 of 12" << true << false;
        QTest::newRow("no known count") << 3 << 0 << false << 0 << "Photo 1 of 3" << false << true;
        QTest::newRow("no known count, last")
            << 3 << 0 << false << 2 << "Photo 3 of 3" << true << false;
        QTest::newRow("one photo")
            << 1 << 1 << false << 0 << QString(lang(lng_mediaview_single_photo)) << false << false;
        QTest::newRow("one photo in a group")
            << 1 << 0 << true << 0 << QString(lang(lng_mediaview_group_photo)) << false << false;
    }
    void header() {
        QFETCH(int, loaded);
        QFETCH(int, known);
        QFETCH(bool, group);
        QFETCH(int, at);
        ViewerWorld world(loaded, known, group);
        auto view = makeView();
        view->showPhoto(world.photo(at), world.item(at));
        QCOMPARE(view->index(), at);
        QTEST(view->headerText(), "header");
        QTEST(view->leftNavVisible(), "left");
        QTEST(view->rightNavVisible(), "right");
        QVERIFY(view->headerHasLink());
        QCOMPARE(view->senderText(), world.user.displayName());
        QVERIFY(!view->senderText().isEmpty());
    }

    void profileAndSinglePhotos() {
        ViewerWorld world(1, 0);
        auto view = makeView();
        view->showPhoto(world.photo(0), static_cast<Xmpp::Peer *>(&world.user));
        QCOMPARE(view->headerText(), lang(lng_mediaview_profile_photo));
        QCOMPARE(view->senderText(), world.user.displayName());
        QVERIFY(!view->leftNavVisible() && !view->rightNavVisible() && !view->headerHasLink());
        view->moveToNext(1);
        QCOMPARE(view->index(), -1);

        MediaView single;
        single.showSingleMsgPhoto(world.photo(0));
        QCOMPARE(single.headerText(), QString());
        QCOMPARE(single.senderText(), QString());
        QCOMPARE(single.dateNav().x(), 16);
        QVERIFY(!single.leftNavVisible() && !single.rightNavVisible());
    }

    void dates_data() {
        QTest::addColumn<QDateTime>("photo");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QDate day(2026, 3, 14);
        QTest::newRow("today") << QDateTime(day, QTime(9, 5)) << QDateTime(day, QTime(23, 0))
                               << "today at 09:05";
        QTest::newRow("yesterday across midnight")
            << QDateTime(day, QTime(23, 59)) << QDateTime(day.addDays(1), QTime(0, 1))
            << "yesterday at 23:59";
        QTest::newRow("two days ago")
            << QDateTime(day, QTime(8, 30)) << QDateTime(day.addDays(2), QTime(0, 1))
            << "2026.03.14 at 08:30";
    }
    void dates() {
        QFETCH(QDateTime, photo);
        QFETCH(QDateTime, now);
        cSetTimeFormat(QStringLiteral("hh:mm"));
        env->clock.setUnixtime(int32(now.toSecsSinceEpoch()));
        ViewerWorld world(1, 0, false, uint64(photo.toMSecsSinceEpoch()));
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        QTEST(view->dateText(), "text");
    }

    // Opening preloads the neighbours; a step loads four ahead and forgets two behind. A step
    // to an item that vanished keeps the index with the picture shown.
    void steppingAndPreloading() {
        ViewerWorld world(10, 0);
        auto view = makeView();
        view->showPhoto(world.photo(3), world.item(3));
        QCOMPARE(world.takeLoads(), (QList<int>{2, 3, 4}));

        QTest::keyClick(view.get(), Qt::Key_Right);
        QCOMPARE(view->index(), 4);
        QCOMPARE(view->photo(), world.photo(4));
        QCOMPARE(view->headerText(), QStringLiteral("Photo 5 of 10"));
        QCOMPARE(world.takeLoads(), (QList<int>{4, 5, 6, 7, 8}));
        QVERIFY(world.photo(2)->full->isForgotten());
        QVERIFY(!world.photo(3)->full->isForgotten());

        view->moveToNext(-1);
        QCOMPARE(view->index(), 3);
        QCOMPARE(world.takeLoads(), (QList<int>{0, 1, 2, 3}));
        QVERIFY(world.photo(5)->full->isForgotten());

        App::historyUnregItem(QStringLiteral("chat"), world.item(2), true, false);
        view->moveToNext(-1);
        QCOMPARE(view->index(), 3);
        QCOMPARE(view->photo(), world.photo(3));
        QCOMPARE(view->messageId(), QStringLiteral("m3"));

        // Out of range: the first loaded photo stays.
        view->showPhoto(world.photo(0), world.item(0));
        view->moveToNext(-1);
        QCOMPARE(view->index(), 0);
    }

    void actions() {
        ViewerWorld world(3, 0);
        world.deletable.insert(QStringLiteral("m1"));
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        QCOMPARE(
            view->visibleActions(),
            (QList<MediaView::Action>{MediaView::ToMessage, MediaView::Copy, MediaView::Forward,
                                      MediaView::Delete, MediaView::SaveAs}));
        view->onForward();
        view->onToMessage();
        view->onDelete();
        QCOMPARE(world.log.calls(QStringLiteral("main.")),
                 (QStringList{"main.forward m1", "main.history chat m1", "main.delete m1"}));
        QVERIFY(view->isHidden());

        view->showPhoto(world.photo(0), world.item(0));
        world.full(0)->isLoaded = false;
        view->updateControls();
        QCOMPARE(view->visibleActions(),
                 (QList<MediaView::Action>{MediaView::ToMessage, MediaView::Forward,
                                           MediaView::SaveAs}));
        QVERIFY(!view->saveVisible());

        // The item vanished meanwhile: no action reaches the main content.
        world.log.clear();
        App::historyUnregItem(QStringLiteral("chat"), world.item(0), true, false);
        view->onForward();
        view->onToMessage();
        view->onDelete();
        QCOMPARE(world.log.calls(QStringLiteral("main.")), QStringList());
        QCOMPARE(view->visibleActions(),
                 (QList<MediaView::Action>{MediaView::Forward, MediaView::SaveAs}));
    }

    void download() {
        TestSupport::TempWorkingDir dir;
        ViewerWorld world(1, 0);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        cSetAskDownloadPath(false);
        cSetDownloadPath(QStringLiteral("tmp"));
        const QString stamp =
            QStringLiteral("photo_%1.jpg")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
        view->onDownload();
        const QString first = view->saveMsgFilename();
        QVERIFY2(first.startsWith(QDir(cTempDir()).absolutePath()) || first.startsWith(cTempDir()),
                 qPrintable(first));
        QVERIFY(QFileInfo::exists(first));
        QCOMPARE(QImage(first).size(), QSize(300, 200));
        view->onDownload();
        const QString second = view->saveMsgFilename();
        QVERIFY2(second.endsWith(QStringLiteral(" (2).jpg")) || !second.contains(stamp),
                 qPrintable(second));
        QVERIFY(second != first && QFileInfo::exists(second));
        QFile::remove(first);
        QFile::remove(second);

        // The notice runs on its own clock and ends at 4700 ms, whatever is repainted.
        const uint64 started = view->saveMsgStarted();
        QVERIFY(started != 0);
        env->clock.setMs(started + 4699);
        view->grab(QRect(0, 0, 10, 10));
        QCOMPARE(view->saveMsgStarted(), started);
        env->clock.setMs(started + 4700);
        view->grab(QRect(0, 0, 10, 10));
        QCOMPARE(view->saveMsgStarted(), uint64(0));
    }

    void saveAs() {
        TestSupport::TempWorkingDir dir;
        ViewerWorld world(1, 0);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        TestSupport::FakeSaveDialog dialog;
        FileDialogBackend *before = setFileDialogBackend(&dialog);
        dialog.answer = QDir::current().absoluteFilePath(QStringLiteral("chosen.jpg"));
        view->onSaveAs();
        QCOMPARE(dialog.shown.size(), 1);
        QCOMPARE(dialog.shown[0][0], lang(lng_save_photo));
        QVERIFY(dialog.shown[0][2].startsWith(QStringLiteral("JPEG Image (*.jpg);;")));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("photo_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.jpg$"))
                     .match(dialog.shown[0][1])
                     .hasMatch(),
                 qPrintable(dialog.shown[0][1]));
        QCOMPARE(QImageReader(dialog.answer).format(), QByteArray("jpeg"));
        QCOMPARE(view->saveMsgStarted(), uint64(0));
        // Saved from the decoded picture itself: no full-size copy is left with the image.
        QVERIFY(world.full(0)->prepared().isEmpty());

        // A write that fails is logged and shows no notice.
        dialog.answer = QDir::current().absoluteFilePath(QStringLiteral("missing/dir/x.jpg"));
        view->onSaveAs();
        QCOMPARE(view->saveMsgStarted(), uint64(0));
        setFileDialogBackend(before);
    }

    // A release over the control the press began on acts; the backdrop and the picture close.
    void clicks_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("close") << "close" << true << QStringList();
        QTest::newRow("backdrop") << "backdrop" << true << QStringList();
        QTest::newRow("picture") << "picture" << true << QStringList();
        QTest::newRow("date") << "date" << true << QStringList{"main.history chat m1"};
        QTest::newRow("sender") << "sender" << true << QStringList{"main.profile ann"};
        QTest::newRow("header") << "header" << true << QStringList();
        QTest::newRow("save") << "save" << false << QStringList();
        QTest::newRow("more") << "more" << false << QStringList();
    }
    void clicks() {
        QFETCH(QString, control);
        TestSupport::TempWorkingDir dir;
        cSetAskDownloadPath(false);
        cSetDownloadPath(QStringLiteral("tmp"));
        ViewerWorld world(5, 12);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        view->grab();
        const QMap<QString, QPoint> at{
            {"close", view->closeNav().center()},      {"backdrop", QPoint(20, 20)},
            {"picture", view->pictureRect().center()}, {"date", view->dateNav().center()},
            {"sender", view->nameNav().center()},      {"header", view->headerNav().center()},
            {"save", view->saveNav().center()},        {"more", view->moreNav().center()}};
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at[control]);
        QFETCH(bool, closes);
        QCOMPARE(view->isHidden(), closes);
        QTEST(world.log.calls(QStringLiteral("main.")), "calls");
        if (control == QLatin1String("save")) {
            QVERIFY(view->saveMsgStarted() != 0);
            QFile::remove(view->saveMsgFilename());
        }
        if (control == QLatin1String("more")) {
            settle();
            QVERIFY(view->dropdown());
            QCOMPARE(menuTexts(view->dropdown()), actionTexts(*view));
        }
        // A press that began elsewhere does nothing on its release over a control.
        if (!view->isHidden()) {
            QTest::mousePress(view.get(), Qt::LeftButton, {}, view->headerNav().center());
            QTest::mouseRelease(view.get(), Qt::LeftButton, {}, view->dateNav().center());
            QVERIFY(!view->isHidden());
        }
    }

    // An arrow acts on the press; a click within 5 px of it does not close the viewer even
    // when the arrow is gone by then, one farther away does.
    void clickAfterArrow() {
        ViewerWorld world(3, 0);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        view->grab();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(45, 450));
        QCOMPARE(view->index(), 0);
        view->grab();
        QVERIFY(!view->leftNavVisible());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(48, 451));
        QVERIFY(!view->isHidden());
        moveTo(view.get(), QPoint(60, 450));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(60, 450));
        QVERIFY(view->isHidden());
    }

    // The context menu lists the allowed actions; from the mouse only over the picture. The
    // click that closes it is not taken as a click on the viewer.
    void contextMenu_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("shown");
        QTest::newRow("mouse on the picture") << int(QContextMenuEvent::Mouse) << QPoint() << true;
        QTest::newRow("mouse beside the picture")
            << int(QContextMenuEvent::Mouse) << QPoint(20, 300) << false;
        QTest::newRow("keyboard anywhere")
            << int(QContextMenuEvent::Keyboard) << QPoint(20, 300) << true;
    }
    void contextMenu() {
        QFETCH(int, reason);
        QFETCH(QPoint, at); // null: the picture's centre
        ViewerWorld world(3, 0);
        world.deletable.insert(QStringLiteral("m1"));
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        view->grab();
        if (at.isNull()) at = view->pictureRect().center();
        QContextMenuEvent event(QContextMenuEvent::Reason(reason), at, view->mapToGlobal(at));
        QApplication::sendEvent(view.get(), &event);
        QFETCH(bool, shown);
        QCOMPARE(view->menu() != nullptr, shown);
        if (!view->menu()) return;
        QCOMPARE(view->visibleActions().size(), 5);
        QCOMPARE(menuTexts(view->menu()), actionTexts(*view));

        // The entry runs the action; the menu goes, and the press that closed it is ignored.
        view->menu()->actions().at(2)->trigger();
        QCOMPARE(world.log.calls(QStringLiteral("main.")), QStringList{"main.forward m1"});
        view->show();
        view->menu()->hideMenu(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view->menu());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->closeNav().center());
        QVERIFY(!view->isHidden());
        settle();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->closeNav().center());
        QVERIFY(view->isHidden());
    }

    // Hovering more opens the actions menu; the controls stay while it is open, and fade at
    // once when it goes after the inactivity time ran out.
    void dropdownHoldsControls() {
        ViewerWorld world(3, 0);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        moveTo(view.get(), view->moreNav().center());
        QCOMPARE(view->over(), MediaView::More);
        settle();
        QVERIFY(view->dropdownShown());
        QCOMPARE(menuTexts(view->dropdown()), actionTexts(*view));
        view->onHideControls();
        QCOMPARE(view->controlsState(), MediaView::Shown);
        QTest::qWait(int(st::mvWaitHide) + 200);
        QCOMPARE(view->controlsState(), MediaView::Shown);

        // Copy hides the menu; the pointer still on more does not open it again.
        QCursor::setPos(view->mapToGlobal(view->moreNav().center()));
        view->onCopy();
        env->step(int(st::mvPopupMenu.duration));
        settle();
        QVERIFY(!view->dropdown());
        QCOMPARE(view->controlsState(), MediaView::Hiding);
        QCOMPARE(view->over(), MediaView::More);
        settle();
        QVERIFY(!view->dropdown());
    }

    // The menu ends where the control's icon ends, above it, wholly on the screen: not
    // pushed against the screen's right edge.
    void dropdownRightAligned() {
        ViewerWorld world(3, 0);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        view->setGeometry(screen);
        moveTo(view.get(), view->moreNav().center());
        settle();
        QVERIFY(view->dropdownShown());
        PopupMenu *menu = view->dropdown();
        const QRect visible = menu->geometry().marginsRemoved(menu->shadowMargins());
        const QRect control(view->mapToGlobal(view->moreNav().topLeft()), view->moreNav().size());
        const QRect icon(view->mapToGlobal(view->moreNavIcon().topLeft()),
                         view->moreNavIcon().size());
        QCOMPARE(visible.right(), icon.right());
        QVERIFY(visible.right() < screen.right());
        QVERIFY(visible.bottom() <= control.top());
        QVERIFY(screen.contains(visible));
    }

    // The pointer on more opens its menu, so the click that follows on the control finds it
    // open: that click, which the menu's window takes as the system routes presses to an open
    // menu, leaves it open instead of closing it.
    void moreClickKeepsItsMenu() {
        ViewerWorld world(3, 0);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        moveTo(view.get(), view->moreNav().center());
        settle();
        QVERIFY(view->dropdownShown());
        PopupMenu *menu = view->dropdown();
        const QPoint global = view->mapToGlobal(view->moreNav().center());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, menu->mapFromGlobal(global), global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(menu, &click);
        }
        env->step(int(st::mvPopupMenu.duration) + 1);
        settle();
        QCOMPARE(view->dropdown(), menu);
        QVERIFY(view->dropdownShown());

        // A press anywhere else still closes it.
        const QPoint away = view->mapToGlobal(QPoint(20, 20));
        QMouseEvent press(QEvent::MouseButtonPress, menu->mapFromGlobal(away), away, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        env->step(int(st::mvPopupMenu.duration) + 1);
        settle();
        QVERIFY(!view->dropdown());
    }

    // The notice's link reveals the saved file and hides the viewer.
    void noticeLink() {
        TestSupport::TempWorkingDir dir;
        TestSupport::CallLog log;
        TestSupport::FakeFileOpener opener(&log);
        TestSupport::ScopedFileOpener useOpener(&opener);
        cSetAskDownloadPath(false);
        cSetDownloadPath(QStringLiteral("tmp"));
        ViewerWorld world(1, 0);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        view->onDownload();
        const QString saved = view->saveMsgFilename();
        QVERIFY(!saved.isEmpty());
        QPoint link(-1, -1);
        const QRect notice = view->saveMsgRect();
        for (int x = notice.left(); x <= notice.right() && link.x() < 0; x += 2) {
            const QPoint at(x, notice.top() + st::medviewSaveMsgPadding.top() + 8);
            view->updateOver(at);
            if (textlnkOver()) link = at;
        }
        QVERIFY(link.x() > notice.left());
        QCOMPARE(view->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, link);
        QCOMPARE(log.calls(), QStringList{"folder [" + saved + "]"});
        QVERIFY(view->isHidden());
        QFile::remove(saved);
        setTextlnkOver(TextLinkPtr());
    }

    // The fit, the zoom keys about the centre, snapping and the size guard.
    void zoom_data() {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QString>("keys"); // + in, - out, 0 reset
        QTest::addColumn<int>("level");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<bool>("painted"); // the level's sizes from the prepared picture
        // Fitted into the room above the caption's strip (56 pixels, and as much above): 1440
        // x 788, centred.
        QTest::newRow("3000 x 2000 fitted")
            << QSize(3000, 2000) << "" << -2 << QRect(129, 56, 1182, 788) << true;
        QTest::newRow("3000 x 2000, in")
            << QSize(3000, 2000) << "+" << -1 << QRect(-60, -100, 1500, 1000) << true;
        QTest::newRow("3000 x 2000, in twice")
            << QSize(3000, 2000) << "++" << 0 << QRect(-840, -650, 3000, 2000) << true;
        QTest::newRow("3000 x 2000, in and out")
            << QSize(3000, 2000) << "+-" << -2 << QRect(220, 116, 1000, 667) << true;
        QTest::newRow("3000 x 2000, reset")
            << QSize(3000, 2000) << "0" << 0 << QRect(-780, -549, 3000, 2000) << true;
        QTest::newRow("3000 x 2000, in before any paint")
            << QSize(3000, 2000) << "+" << -1 << QRect(-60, -100, 1500, 1000) << false;
        QTest::newRow("no size, out: level 1")
            << QSize(0, 0) << "-" << 1 << QRect(720, 450, 0, 0) << true;
        QTest::newRow("400 x 300 centred")
            << QSize(400, 300) << "" << 0 << QRect(520, 300, 400, 300) << true;
        QTest::newRow("400 x 300, level 7")
            << QSize(400, 300) << "+++++++++" << 7 << QRect(-880, -750, 3200, 2400) << true;
        QTest::newRow("400 x 300, level -7")
            << QSize(400, 300) << "---------" << -7 << QRect(695, 431, 50, 38) << true;
        QTest::newRow("10 x 10 guarded")
            << QSize(10, 10) << "-----" << -2 << QRect(718, 448, 3, 3) << true;
    }
    void zoom() {
        QFETCH(QSize, photo);
        QFETCH(QString, keys);
        ViewerWorld world(1, 0, false, 0, photo);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        QFETCH(bool, painted);
        if (painted) view->grab();
        for (QChar c : keys) {
            key(view.get(),
                c == '+'   ? Qt::Key_Equal
                : c == '-' ? Qt::Key_Minus
                           : Qt::Key_0,
                Qt::ControlModifier);
        }
        QTEST(view->zoom(), "level");
        QTEST(view->pictureRect(), "picture");
        view->grab(); // painted at any level
    }

    // The picture moves with a drag that began on it, within the limits; one narrower than the
    // window snaps back to the centre.
    void drag_data() {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("within the limits")
            << QSize(3000, 2000) << QPoint(700, 400) << QPoint(200, 100) << QPoint(-580, -449);
        QTest::newRow("past the left edge")
            << QSize(3000, 2000) << QPoint(700, 400) << QPoint(900, 0) << QPoint(0, -549);
        QTest::newRow("past the bottom right")
            << QSize(3000, 2000) << QPoint(700, 400) << QPoint(-1200, -900) << QPoint(-1560, -1100);
        QTest::newRow("small photo")
            << QSize(400, 300) << QPoint(700, 400) << QPoint(200, 100) << QPoint(520, 300);
        QTest::newRow("began beside the picture")
            << QSize(1000, 500) << QPoint(10, 40) << QPoint(200, 100) << QPoint(220, 200);
    }
    void drag() {
        QFETCH(QSize, photo);
        QFETCH(QPoint, from);
        QFETCH(QPoint, by);
        ViewerWorld world(1, 0, false, 0, photo);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        view->grab();
        // At its own size, larger than the window.
        if (photo.width() > 1440) key(view.get(), Qt::Key_0, Qt::ControlModifier);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        moveTo(view.get(), from + by / 2);
        moveTo(view.get(), from + by);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from + by);
        QTEST(view->pictureRect().topLeft(), "topLeft");
        QVERIFY(!view->isHidden()); // a drag is no click
    }

    // Escape leaves a context menu to close first; Ctrl+C copies the full picture.
    void keys() {
        ViewerWorld world(3, 0);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        QApplication::clipboard()->clear();
        key(view.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->pixmap().size(), QSize(300, 200));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(20, 20),
                                view->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view.get(), &event);
        QVERIFY(view->menu());
        key(view.get(), Qt::Key_Escape);
        QVERIFY(!view->isHidden());
        view->menu()->hideMenu(true);
        settle();
        key(view.get(), Qt::Key_Escape);
        QVERIFY(view->isHidden());
    }

    // Swipes over 80 px step (to the right: the previous photo), unless they began on an arrow;
    // a tap is a click; a long touch a right click; touch pads and touches over a child are not
    // the viewer's.
    void touches_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("pad");
        QTest::addColumn<int>("index");
        QTest::newRow("swipe right") << QPoint(400, 300) << QPoint(500, 320) << false << 1;
        QTest::newRow("swipe left") << QPoint(500, 300) << QPoint(400, 320) << false << 3;
        QTest::newRow("80 px") << QPoint(400, 300) << QPoint(480, 300) << false << 2;
        QTest::newRow("mostly down") << QPoint(400, 300) << QPoint(500, 420) << false << 2;
        QTest::newRow("from the left arrow") << QPoint(40, 300) << QPoint(200, 300) << false << 2;
        QTest::newRow("touch pad") << QPoint(400, 300) << QPoint(500, 320) << true << 2;
    }
    void touches() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, pad);
        ViewerWorld world(5, 0);
        auto view = makeView();
        view->showPhoto(world.photo(2), world.item(2));
        showOn1440(view.get());
        const auto kind = pad ? QTouchDevice::TouchPad : QTouchDevice::TouchScreen;
        touch(view.get(), QEvent::TouchBegin, from, kind);
        touch(view.get(), QEvent::TouchUpdate, (from + to) / 2, kind);
        touch(view.get(), QEvent::TouchUpdate, to, kind);
        touch(view.get(), QEvent::TouchEnd, to, kind);
        QTEST(view->index(), "index");
        QVERIFY(!view->isHidden());
    }
    void touchTaps() {
        ViewerWorld world(3, 0);
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        view->grab();
        // Held past the drag time on the picture: its context menu, the viewer stays.
        const QPoint picture = view->pictureRect().center();
        touch(view.get(), QEvent::TouchBegin, picture);
        view->onTouchTimer();
        touch(view.get(), QEvent::TouchEnd, picture);
        QVERIFY(view->menu());
        QVERIFY(!view->isHidden());
        view->menu()->hideMenu(true);
        settle();
        // A touch that begins over a child widget is left to it.
        QWidget child(view.get());
        child.setGeometry(100, 100, 50, 50);
        child.show();
        touch(view.get(), QEvent::TouchBegin, QPoint(120, 120));
        touch(view.get(), QEvent::TouchEnd, QPoint(120, 120));
        QVERIFY(!view->isHidden());
        // A tap on the backdrop closes.
        touch(view.get(), QEvent::TouchBegin, QPoint(300, 40));
        touch(view.get(), QEvent::TouchEnd, QPoint(300, 40));
        QVERIFY(view->isHidden());
    }

    // A horizontal scroll gesture steps once at its end; a wheel without phases never does.
    void wheel_data() {
        QTest::addColumn<QList<QPoint>>("deltas");
        QTest::addColumn<bool>("phases");
        QTest::addColumn<int>("index");
        QTest::newRow("towards the right")
            << QList<QPoint>{{30, 5}, {60, -10}, {0, 0}} << true << 1;
        QTest::newRow("towards the left") << QList<QPoint>{{-30, 5}, {-60, 0}, {0, 0}} << true << 3;
        QTest::newRow("mostly vertical") << QList<QPoint>{{30, 40}, {10, 40}, {0, 0}} << true << 2;
        QTest::newRow("no phases") << QList<QPoint>{{120, 0}, {120, 0}, {120, 0}} << false << 2;
    }
    void wheel() {
        QFETCH(QList<QPoint>, deltas);
        QFETCH(bool, phases);
        ViewerWorld world(5, 0);
        auto view = makeView();
        view->showPhoto(world.photo(2), world.item(2));
        showOn1440(view.get());
        for (int i = 0; i < deltas.size(); ++i) {
            const Qt::ScrollPhase phase = !phases                  ? Qt::NoScrollPhase
                                          : i == 0                 ? Qt::ScrollBegin
                                          : i + 1 == deltas.size() ? Qt::ScrollEnd
                                                                   : Qt::ScrollUpdate;
            wheel(view.get(), deltas[i], phase);
        }
        QTEST(view->index(), "index");
    }

    // Through the main window as the program registers it: the window makes the viewer, the
    // close control closes it through the window, and a main window that becomes active with
    // the focus hands it to the shown viewer.
    void throughTheMainWindow() {
        TestSupport::CallLog log;
        TestSupport::FakeWindowScreens screens{&log};
        TestSupport::ScopedWindowScreens useScreens{&screens};
        TestSupport::FakeWindowLayer layer{&log};
        TestSupport::ScopedWindowLayer useLayer{&layer};
        TestSupport::FakeWindowTray tray{&log};
        TestSupport::ScopedWindowTray useTray{&tray};
        MediaViewer::MediaViewMaker maker;
        WindowViewer *previousMaker = setWindowViewer(&maker);
        auto window = std::make_unique<TWindow>();
        TWindow *previous = App::setWnd(window.get());
        window->createWinId();
        window->init();
        ViewerWorld world(3, 0);

        window->showPhoto(world.photo(1), world.item(1));
        auto *view = qobject_cast<MediaView *>(window->mediaView());
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->headerText(), QStringLiteral("Photo 2 of 3"));

        window->show();
        QApplication::setActiveWindow(window.get());
        window->setFocus();
        view->onCheckActive();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(view));

        showOn1440(view);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->closeNav().center());
        QVERIFY(view->isHidden());

        App::setWnd(previous);
        window.reset();
        setWindowViewer(previousMaker);
        settle();
    }

    void layout_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void layout() {
        QFETCH(bool, rightToLeft);
        const bool was = rtl();
        cSetRtl(rightToLeft);
        ViewerWorld world(5, 12, false, 0, QSize(3000, 2000));
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        const auto mirror = [&](QRect r) {
            return rightToLeft ? QRect(1440 - r.x() - r.width(), r.y(), r.width(), r.height()) : r;
        };
        QCOMPARE(view->closeNav(), mirror(QRect(1350, 0, 90, 90)));
        QCOMPARE(view->leftNav(), mirror(QRect(0, 90, 90, 720)));
        QCOMPARE(view->rightNav(), mirror(QRect(1350, 90, 90, 720)));
        QCOMPARE(view->saveNav(), mirror(QRect(1320, 844, 60, 56)));
        QCOMPARE(view->moreNav(), mirror(QRect(1380, 844, 60, 56)));
        QCOMPARE(view->headerNav().y(), 900 - 48);
        QCOMPARE(view->nameNav().y(), 900 - 24);
        QCOMPARE(view->pictureRect(), QRect(129, 56, 1182, 788));
        cSetRtl(was);
    }

    // On a 1024 x 768 screen the caption (header, sender, date at the bottom left) never lies
    // over a fitted picture, whatever its shape: no pixel of the caption's lines has the
    // photo's colour.
    void captionBesideThePicture_data() {
        QTest::addColumn<QSize>("photo");
        QTest::newRow("portrait") << QSize(900, 1200);
        QTest::newRow("square") << QSize(2000, 2000);
        QTest::newRow("the screen's shape") << QSize(2048, 1536);
        QTest::newRow("wide") << QSize(3000, 1000);
        QTest::newRow("small") << QSize(400, 300);
    }
    void captionBesideThePicture() {
        QFETCH(QSize, photo);
        ViewerWorld world(1, 1, false, QDateTime::currentMSecsSinceEpoch(), photo);
        world.user.setNickname(QStringLiteral("Engineering - Ada Lovelace"));
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        view->setGeometry(0, 0, 1024, 768);
        const QRect picture = view->pictureRect();
        QVERIFY(QRect(0, 0, 1024, 768).contains(picture));
        const QRect caption = view->headerNav() | view->nameNav() | view->dateNav();
        QVERIFY(caption.width() > 200);
        QVERIFY2(!picture.intersects(caption), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(picture.x())
                                                              .arg(picture.y())
                                                              .arg(picture.width())
                                                              .arg(picture.height())));
        const QImage shot = view->grab().toImage();
        int coloured = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - c.green()) > 24 || qAbs(c.green() - c.blue()) > 24) ++coloured;
            }
        }
        QCOMPARE(coloured, 0);
        // The picture itself is there, in the photo's colour.
        const QColor centre = shot.pixelColor(picture.center() + QPoint(picture.width() / 4, 0));
        QVERIFY2(qAbs(centre.red() - centre.green()) > 24, qPrintable(centre.name()));
    }

    // The sender's name is painted whole when it fits in a third of the window, and elided to
    // its box only when it does not.
    void senderNameFits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        for (const char *name : {"Ada", "Bo", "Eve", "Ann Lee", "Ian", "Mo Li", "Ada Lovelace"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        QTest::newRow("wider than a third") << QString(200, QLatin1Char('W')) << false;
    }
    void senderNameFits() {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        ViewerWorld world(1, 1);
        world.user.setNickname(name);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        QCOMPARE(view->senderText(), name);
        if (whole) {
            QCOMPARE(view->senderLine(), name);
            QCOMPARE(view->nameNav().width(), st::mvFont->width(name));
        } else {
            QCOMPARE(view->nameNav().width(), 1440 / 3);
            QVERIFY(view->senderLine().size() < name.size());
            QVERIFY(st::mvFont->width(view->senderLine()) <= view->nameNav().width());
        }
    }

    // A photo that reports no size is shown as an empty frame.
    void zeroSizedPhoto() {
        ViewerWorld world(1, 0, false, 0, QSize(0, 0));
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        QCOMPARE(view->pictureRect().size(), QSize(0, 0));
        QVERIFY(!view->grab().isNull());
    }

    void controlsTimeline() {
        ViewerWorld world(5, 12, false, 0, QSize(3000, 2000));
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        QCOMPARE(view->controlsState(), MediaView::Shown);
        view->onHideControls(); // what the 2000 ms inactivity timer calls
        QCOMPARE(view->controlsState(), MediaView::Hiding);
        env->step(500);
        QVERIFY(qAbs(view->controlsOpacity() - 0.5) < 0.02);
        env->step(500);
        QCOMPARE(view->controlsState(), MediaView::Hidden);
        QCOMPARE(view->controlsOpacity(), 0.);
        QCOMPARE(view->cursor().shape(), Qt::BlankCursor);

        QTest::mouseMove(view.get(), QPoint(700, 400));
        QCOMPARE(view->controlsState(), MediaView::Showing);
        env->step(100);
        QVERIFY(qAbs(view->controlsOpacity() - 0.5) < 0.02);
        env->step(100);
        QCOMPARE(view->controlsState(), MediaView::Shown);

        // Three seconds without input: no control is painted. The strip left of the photo
        // shows the left arrow's icon while the controls show, and the backdrop alone after.
        const auto strip = [&](const QImage &shot) {
            int other = 0;
            for (int y = view->leftNav().top(); y <= view->leftNav().bottom(); ++y) {
                for (int x = 0; x < view->pictureRect().x(); ++x) {
                    if (shot.pixelColor(x, y) != shot.pixelColor(0, 0)) ++other;
                }
            }
            return other;
        };
        QVERIFY(strip(view->grab().toImage()) > 0);
        view->onHideControls();
        env->step(1000);
        QCOMPARE(strip(view->grab().toImage()), 0);
        QTest::mouseMove(view.get(), QPoint(710, 410));
        env->step(200);

        // Hover: the first control in order wins, and its level fades in over 150 ms.
        view->updateOver(QPoint(1400, 880));
        QCOMPARE(view->over(), MediaView::More);
        view->updateOver(QPoint(1440, 900)); // the edge counts as the last pixel inside
        QCOMPARE(view->over(), MediaView::More);
        view->updateOver(QPoint(1400, 40));
        QCOMPARE(view->over(), MediaView::Close);
        QCOMPARE(view->overLevel(MediaView::Close), 0.);
        env->step(150);
        QCOMPARE(view->overLevel(MediaView::Close), 1.);
        QCOMPARE(view->overLevel(MediaView::More), 0.);
    }

    // The main window's maker gives a viewer of its own each time.
    void maker() {
        MediaViewer::MediaViewMaker maker;
        std::unique_ptr<MediaViewWindow> first(maker.createMediaView());
        std::unique_ptr<MediaViewWindow> second(maker.createMediaView());
        QVERIFY(qobject_cast<MediaView *>(first.get()) && first.get() != second.get());
        QVERIFY(first->isHidden());
    }

    // The quality only rises: thumbnail or medium (blurred) while the full one loads, then full.
    void qualityLadder() {
        ViewerWorld world(1, 0, false, 0, QSize(600, 400));
        world.full(0)->isLoaded = false;
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        QCOMPARE(view->currentLevel(), -1);
        const QImage blurred = view->grab().toImage();
        QCOMPARE(view->currentLevel(), 0);
        // The loader box sits at the centre over the picture.
        QVERIFY(blurred.pixelColor(720, 450) != blurred.pixelColor(720, 300));
        world.full(0)->isLoaded = true;
        view->updateControls();
        view->grab();
        QCOMPARE(view->currentLevel(), 1);
    }

    // A photo file not decoded yet is decoded straight to the size it is shown at; the full
    // decode waits for a zoom that shows it larger, and the zoom levels keep the photo's own
    // size meanwhile.
    void fittedFirstDecode() {
        ViewerWorld world(1, 0, false, 0, QSize(300, 200));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.jpg"));
        QVERIFY(TestSupport::viewerPicture(3000, 2000, QColor(200, 80, 40)).save(path, "JPG", 90));
        LocalImage full(path, "JPG");
        world.photo(0)->full = TestSupport::ImageHandle(&full);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        const QImage shot = view->grab().toImage();
        QCOMPARE(view->currentLevel(), 1);
        QVERIFY(full.decodeDeferred());
        QCOMPARE(view->pictureRect(), QRect(129, 56, 1182, 788));
        // The photo's colour fills the picture away from its band, the backdrop outside.
        const QColor inside = shot.pixelColor(129 + 1050, 150);
        QVERIFY2(qAbs(inside.red() - 200) < 16 && qAbs(inside.green() - 80) < 16 &&
                     qAbs(inside.blue() - 40) < 16,
                 qPrintable(inside.name()));
        QCOMPARE(shot.pixelColor(20, 450), shot.pixelColor(1430, 450));

        key(view.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view->pictureRect(), QRect(-60, -100, 1500, 1000));
        view->grab();
        QVERIFY(!full.decodeDeferred());
        key(view.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view->pictureRect(), QRect(220, 116, 1000, 667));
    }

    // The neighbours of the photo shown, not decoded yet, get their fitted pictures when the
    // event loop is idle: stepping to one decodes nothing, and none is decoded in full.
    void neighboursFittedAhead() {
        ViewerWorld world(3, 0);
        QTemporaryDir dir;
        std::vector<std::unique_ptr<LocalImage>> files;
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            QVERIFY(TestSupport::viewerPicture(3000, 2000, QColor::fromHsv(i * 90, 160, 200))
                        .save(path, "JPG", 90));
            files.push_back(std::make_unique<LocalImage>(path, "JPG"));
            world.photo(i)->full = TestSupport::ImageHandle(files.back().get());
        }
        auto view = makeView();
        view->showPhoto(world.photo(1), world.item(1));
        showOn1440(view.get());
        view->grab();
        QCoreApplication::processEvents();
        for (int i : {0, 2}) {
            QVERIFY(files[size_t(i)]->decodeDeferred());
            QCOMPARE(files[size_t(i)]->prepared().size(), 1);
            QCOMPARE(files[size_t(i)]->prepared().first().size(), QSize(1182, 788));
        }
        const qint64 ahead = files[2]->prepared().first().cacheKey();
        key(view.get(), Qt::Key_Right);
        view->grab();
        QCOMPARE(view->index(), 2);
        QCOMPARE(view->currentPicture().cacheKey(), ahead);
        for (const auto &file : files) QVERIFY(file->decodeDeferred());
    }

    void checkerBehindAlpha() {
        ViewerWorld world(1, 0, false, 0, QSize(400, 400));
        QPixmap clear(400, 400);
        clear.fill(Qt::transparent);
        world.fulls.push_back(std::make_unique<TestSupport::RecordingImage>(clear));
        world.photo(0)->full = TestSupport::ImageHandle(world.fulls.back().get());
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        const QImage shot = view->grab().toImage();
        // The checker's two tones alternate every 8 pixels inside the picture.
        const QRect picture = view->pictureRect();
        const QColor a = shot.pixelColor(picture.x() + 2, picture.y() + 2);
        const QColor b = shot.pixelColor(picture.x() + 10, picture.y() + 2);
        QVERIFY(a != b);
        QCOMPARE(a, shot.pixelColor(picture.x() + 18, picture.y() + 2));
    }

    // Ctrl+Q quits from the viewer as from the main window, whose shortcut does not reach a
    // window of its own. Last: the program stays quitting.
    void controlQQuits() {
        ViewerWorld world(1, 0);
        auto view = makeView();
        view->showPhoto(world.photo(0), world.item(0));
        showOn1440(view.get());
        key(view.get(), Qt::Key_Q);
        QVERIFY(!App::quiting());
        key(view.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(App::quiting());
    }
};

QTEST_MAIN(MediaViewTest)
#include "tst_mediaview.moc"
