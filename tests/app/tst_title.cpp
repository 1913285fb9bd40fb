// The title bar and its buttons under the offscreen platform, in a main window of recording
// fakes (TitleWorld): the system buttons' size, colour fade, over level, hit test, pictures
// and clicks; which buttons show in each state of the visibility table, the menu row and the
// right-hand group laid out without gaps or overlaps; the inform text and the blink; the
// narrow-mode badge; the overlay of a target being chosen; painting, keys and the window's
// state. What ends the process (quitting by the update or close button) and what needs
// another interface scale runs in a child process of this program (--probe).

#include "TitleWorld.h"
#include "app/ApplicationUpdates.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/sysbuttons.h"
#include "app/title.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeMediaServices.h"
#include "support/fakes/FakeTitleNavigation.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/popupmenu.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace TestSupport;

namespace {

constexpr double kColorTolerance = 1.5 / 255;

bool sameColor(const QColor &a, const QColor &b) {
    return std::fabs(a.redF() - b.redF()) < kColorTolerance &&
           std::fabs(a.greenF() - b.greenF()) < kColorTolerance &&
           std::fabs(a.blueF() - b.blueF()) < kColorTolerance;
}

QColor blend(const QColor &from, const QColor &to, double level) {
    return QColor::fromRgbF(from.redF() * (1 - level) + to.redF() * level,
                            from.greenF() * (1 - level) + to.greenF() * level,
                            from.blueF() * (1 - level) + to.blueF() * level);
}

// The rectangles of the bar's visible children, by a name each.
QMap<QString, QRect> visibleRects(TitleWidget *bar) {
    QMap<QString, QRect> rects;
    const auto add = [&rects](const QString &name, QWidget *widget) {
        if (!widget->isHidden()) rects.insert(name, widget->geometry());
    };
    for (FlatButton *button : bar->menuButtons()) add(button->objectName(), button);
    add(QStringLiteral("more"), bar->moreButton());
    add(QStringLiteral("cancel"), bar->cancelButton());
    add(QStringLiteral("lock"), bar->lockButton());
    add(QStringLiteral("update"), bar->updateButton());
    add(QStringLiteral("inform"), bar->informButton());
    add(QStringLiteral("minimize"), static_cast<QWidget *>(bar->minimizeButton()));
    add(QStringLiteral("maximize"), static_cast<QWidget *>(bar->maximizeButton()));
    add(QStringLiteral("restore"), static_cast<QWidget *>(bar->restoreButton()));
    add(QStringLiteral("close"), static_cast<QWidget *>(bar->closeButton()));
    return rects;
}

// The first pair of overlapping rectangles, or an empty text.
QString overlapping(const QMap<QString, QRect> &rects) {
    for (auto a = rects.cbegin(); a != rects.cend(); ++a) {
        for (auto b = std::next(a); b != rects.cend(); ++b) {
            if (a.value().intersects(b.value())) return a.key() + QLatin1Char('/') + b.key();
        }
    }
    return QString();
}

// Runs this program as a child with the probe's arguments; its one line of output.
QString runProbe(const QStringList &arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--probe")} + arguments);
    if (!child.waitForFinished(60000)) return QStringLiteral("timeout");
    if (child.exitCode() != 0) return QStringLiteral("exit %1").arg(child.exitCode());
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed();
}

// The badge picture for the count in the colour, in the form the bar keeps it.
QImage badgeAsShown(int count, const style::Color &bg, const QPixmap &shown) {
    QImage image =
        titleBadgeImage(titleBadgeSide(), count, bg).convertToFormat(shown.toImage().format());
    image.setDevicePixelRatio(cRetinaFactor());
    return image;
}

} // namespace

class TitleTest : public QObject {
    Q_OBJECT

    TempWorkingDir _dir;
    FakeClock _clock;
    std::unique_ptr<ScopedClock> _useClock;
    std::unique_ptr<FakeMediaServices> _media;
    std::unique_ptr<ScopedMediaServices> _useMedia;
    std::unique_ptr<Xmpp::XmppManager> _manager;

    void step(int ms) {
        _clock.advance(uint64(ms));
        anim::manager()->timeout();
    }

private slots:
    void initTestCase() {
        _useClock = std::make_unique<ScopedClock>(&_clock);
        _media = std::make_unique<FakeMediaServices>();
        _useMedia = std::make_unique<ScopedMediaServices>(_media.get());
        _manager = std::make_unique<Xmpp::XmppManager>();
    }
    void cleanupTestCase() {
        _manager.reset();
        _useMedia.reset();
        _useClock.reset();
    }
    void cleanup() { _manager->clear(); }

    // A button without text is the style's size with its icon centred; a caption widens it
    // by the margin beside the icon and the caption's width.
    void sysBtnSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        const int update = st::titleTextButton.font->width(QStringLiteral("Update"));
        QTest::newRow("empty") << QString() << 31;
        QTest::newRow("Update") << QStringLiteral("Update") << 31 + (31 - 19) / 2 + update;
    }
    void sysBtnSize() {
        QFETCH(QString, text);
        QFETCH(int, width);
        SysBtn button(nullptr, st::sysUpd, text);
        QCOMPARE(button.size(), QSize(width, 39));
        QCOMPARE(button.iconRect(), QRect(width - (31 + 19) / 2, 10, 19, 19));
        button.setText(QString());
        QCOMPARE(button.size(), QSize(31, 39));
    }

    // Hovering fades the colour to white over 150 ms; a press sets the colour at once.
    void sysBtnFade() {
        SysBtn button(nullptr, st::sysUpd);
        const QColor normal = st::sysUpd.color->color, white = st::sysUpd.overColor->color;
        button.setOver(true, ButtonChangeByHover);
        QVERIFY(sameColor(button.paintColor(), normal));
        step(75);
        QVERIFY(sameColor(button.paintColor(), blend(normal, white, 0.5)));
        step(75);
        QVERIFY(sameColor(button.paintColor(), white));
        QVERIFY(!button.animating());
        button.setOver(false, ButtonChangeByPress);
        QVERIFY(sameColor(button.paintColor(), normal));
        QVERIFY(!button.animating());
        button.setOver(true, ButtonChangeByHover);
        step(30);
        button.setOver(false, ButtonChangeByCode);
        QVERIFY(sameColor(button.paintColor(), normal));
        QVERIFY(!button.animating());
    }

    // The over level lifts the colour toward white: halfway at 0.5, white from 1 on.
    void sysBtnOverLevel_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("expected");
        QTest::newRow("0") << 0. << 0.;
        QTest::newRow("0.5") << 0.5 << 0.5;
        QTest::newRow("1") << 1. << 1.;
        QTest::newRow("1.5") << 1.5 << 1.;
    }
    void sysBtnOverLevel() {
        QFETCH(double, level);
        QFETCH(double, expected);
        SysBtn button(nullptr, st::sysUpd, QStringLiteral("Update"));
        button.setOverLevel(level);
        const QColor normal = st::sysUpd.color->color, white = st::sysUpd.overColor->color;
        QVERIFY(sameColor(button.paintColor(), blend(normal, white, expected)));
        // The caption is painted in that colour.
        button.resize(button.size());
        const QImage picture = button.grab().toImage();
        const QColor painted = picture.pixelColor(button.iconRect().center() * cRetinaFactor());
        QVERIFY2(sameColor(painted, blend(normal, white, expected)), qPrintable(painted.name()));
    }

    // A hit on the visible button is 2; one past an edge, or a hidden button, is 0.
    void hitTest_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("expected");
        QTest::newRow("top left") << QPoint(0, 0) << false << 2;
        QTest::newRow("bottom right") << QPoint(30, 38) << false << 2;
        QTest::newRow("x = width") << QPoint(31, 0) << false << 0;
        QTest::newRow("y = height") << QPoint(0, 39) << false << 0;
        QTest::newRow("left of it") << QPoint(-1, 5) << false << 0;
        QTest::newRow("hidden") << QPoint(5, 5) << true << 0;
    }
    void hitTest() {
        QFETCH(QPoint, point);
        QFETCH(bool, hidden);
        QFETCH(int, expected);
        QWidget parent;
        SysBtn button(&parent, st::sysLock);
        parent.show();
        button.setVisible(!hidden);
        QCOMPARE(button.hitTest(point), expected);
        MinimizeBtn picture(&parent, nullptr);
        picture.setVisible(!hidden);
        // The same point for the picture's size: its edges where the row names the style's.
        const auto scale = [](int v, int style, int size) {
            return v < 0 ? v : (v >= style - 1 ? v - style + size : v * size / style);
        };
        const QPoint scaled(scale(point.x(), 31, picture.width()),
                            scale(point.y(), 39, picture.height()));
        QCOMPARE(picture.hitTest(scaled), expected);
    }

    // At ratio 2 the picture buttons load the "@2x" files and keep the plain file's logical
    // size; at ratio 1 the plain file.
    void pictureButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("retina");
        for (const char *name : {"minimize", "maximize", "restore", "close"}) {
            QTest::newRow(QByteArray(name).append(" 1x").constData()) << name << false;
            QTest::newRow(QByteArray(name).append(" 2x").constData()) << name << true;
        }
    }
    void pictureButtons() {
        QFETCH(QString, name);
        QFETCH(bool, retina);
        const bool wasRetina = cRetina();
        const double wasFactor = cRetinaFactor();
        const int wasIntFactor = cIntRetinaFactor();
        cSetRetina(retina);
        cSetRetinaFactor(retina ? 2. : 1.);
        cSetIntRetinaFactor(retina ? 2 : 1);
        const QPixmap picture = sysButtonPicture(name);
        const QPixmap file(QStringLiteral(":/gui/art/%1%2.png").arg(name, retina ? "@2x" : ""));
        cSetRetina(wasRetina);
        cSetRetinaFactor(wasFactor);
        cSetIntRetinaFactor(wasIntFactor);
        QVERIFY(!file.isNull());
        QCOMPARE(picture.toImage(), file.toImage());
        QCOMPARE(picture.devicePixelRatio(), retina ? 2. : 1.);
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(23, 19));
    }

    // The update button quits the program: with a ready update so that it is installed,
    // otherwise as a plain restart that does not go to the settings page.
    void updateBtnClick_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("flags");
        QTest::newRow("nothing") << 0 << "update 0 restart 1 settings 0 quitting 1";
        QTest::newRow("ready") << 2 << "update 1 restart 0 settings 1 quitting 1";
    }
    void updateBtnClick() {
        QFETCH(int, state);
        QFETCH(QString, flags);
        QCOMPARE(runProbe({QStringLiteral("update"), QString::number(state)}), flags);
    }

    // The lock button locks the window; on the lock screen it submits the passcode.
    void lockBtn() {
        TitleWorld world;
        cSetHasPasscode(true);
        world.title()->updateBackButton();
        LockBtn *lock = world.title()->lockButton();
        QVERIFY(!lock->isHidden());
        clickButton(lock);
        QVERIFY(world.log.calls().contains(QStringLiteral("create passcode")));
        QVERIFY(App::passcoded());
        world.log.clear();
        clickButton(lock);
        QCOMPARE(world.log.calls(), QStringList{QStringLiteral("passcode.onSubmit")});
    }

    // Which parts show in each state, with and without a token platform and both switches.
    void visibility_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("platform");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("name");
        const QString all = "settings contacts groups channels bots discovery publicPeer about";
        const QString token =
            "settings contacts groups topArticles discovery publicPeer workspace about";
        QTest::newRow("locked") << int(TitleState::Locked) << false << "" << false;
        QTest::newRow("locked, token") << int(TitleState::Locked) << true << "" << false;
        QTest::newRow("choosing") << int(TitleState::NarrowChoosing) << false << "[cancel]"
                                  << false;
        QTest::newRow("choosing, token")
            << int(TitleState::NarrowChoosing) << true << "[cancel]" << false;
        QTest::newRow("wide") << int(TitleState::Wide) << false << all << true;
        QTest::newRow("wide, token") << int(TitleState::Wide) << true << token << true;
        QTest::newRow("settings") << int(TitleState::NarrowSettings) << false << "[back]" << false;
        QTest::newRow("settings, token")
            << int(TitleState::NarrowSettings) << true << "[back]" << false;
        QTest::newRow("narrow") << int(TitleState::Narrow) << false << all << true;
        QTest::newRow("narrow, token") << int(TitleState::Narrow) << true << token << true;
    }
    void visibility() {
        QFETCH(int, state);
        QFETCH(bool, platform);
        QFETCH(QString, left);
        QFETCH(bool, name);
        TitleWorld world;
        TitleWorld::setSwitches(platform, platform, platform);
        cSetHasPasscode(true);
        world.enter(TitleState(state));
        TitleWidget *bar = world.title();
        QCOMPARE(world.visibleLeft(), left);
        QCOMPARE(bar->showsName(), name);
        // The lock stays at the right except while a target is chosen in narrow mode.
        QCOMPARE(bar->lockButton()->isHidden(), TitleState(state) == TitleState::NarrowChoosing);
        QVERIFY(!bar->orvoButton()->isHidden());
        const QString overlap = overlapping(visibleRects(bar));
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    }

    // The lock button takes the unlock style on the lock screen and the lock style again
    // after it.
    void lockStyle() {
        TitleWorld world;
        cSetHasPasscode(true);
        world.enter(TitleState::Wide);
        const QPoint cell = world.title()->lockButton()->iconRect().center();
        const QImage locked = world.title()->lockButton()->grab().toImage();
        world.enter(TitleState::Locked);
        const QImage unlocked = world.title()->lockButton()->grab().toImage();
        QCOMPARE(st::sysLock.icon == st::sysUnlock.icon, locked == unlocked);
        QVERIFY(!cell.isNull());
    }

    // On a token platform with both switches, the row runs without gaps or overlaps from the
    // menu offset, and the name starts where About ends.
    void menuRowWithoutGaps() {
        TitleWorld world;
        TitleWorld::setSwitches(true, true, true);
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        int x = int(st::titleMenuOffset);
        QStringList order;
        for (FlatButton *button : bar->menuButtons()) {
            if (button->isHidden()) continue;
            order << button->objectName();
            QCOMPARE(button->x(), x);
            QCOMPARE(button->y(), 0);
            x = button->x() + button->width();
        }
        QCOMPARE(order.join(' '), QStringLiteral("settings contacts groups topArticles discovery "
                                                 "publicPeer workspace about"));
        QCOMPARE(bar->nameRect().left(), x);
        QCOMPARE(bar->nameRect().height(), st::titleTextUnchangedButton.font->height);
        QCOMPARE(bar->nameRect().top(), (39 - bar->nameRect().height()) / 2);
    }

    // In the narrowest window the whole row does not fit: its last buttons fold into More at
    // its end, which opens them from its menu, and the name keeps room after it; at the
    // default width everything is in the row again, the name after About. The right-hand
    // group takes its room first.
    void narrowRowFolds_data() {
        QTest::addColumn<bool>("inform");
        QTest::newRow("lock alone") << false;
        QTest::newRow("inform and lock") << true;
    }
    void narrowRowFolds() {
        QFETCH(bool, inform);
        TitleWorld world;
        FakeTitleNavigation navigation(&world.log);
        ScopedTitleNavigation useNavigation(&navigation);
        TitleWorld::setSwitches(false, true, true); // every button of the row
        cSetHasPasscode(true);
        if (inform) _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        TitleWidget *bar = world.title();
        bar->setNameText(QStringLiteral(" -    Ada Lovelace"));
        const int nameWidth = bar->nameText().maxWidth();
        const QString all = "settings contacts groups channels bots topArticles discovery "
                            "publicPeer workspace about";
        const auto rowNames = [&]() -> QString {
            QStringList shown, folded;
            for (FlatButton *button : bar->menuButtons())
                if (!button->isHidden()) shown << button->objectName();
            for (FlatButton *button : bar->foldedButtons()) folded << button->objectName();
            return shown.join(' ') + QStringLiteral(" | ") + folded.join(' ');
        };

        world.enter(TitleState::Narrow);
        QCOMPARE(bar->width(), int(st::wndMinWidth));
        QVERIFY(!bar->moreButton()->isHidden());
        const QString narrow = rowNames();
        const int foldedNarrow = bar->foldedButtons().size();
        QVERIFY2(narrow.endsWith(QStringLiteral(" about")), qPrintable(narrow));
        QCOMPARE(QString(narrow).remove(QStringLiteral(" |")), all);
        // The row runs on into More without a gap.
        int rowEnd = int(st::titleMenuOffset);
        for (FlatButton *button : bar->menuButtons())
            if (!button->isHidden()) rowEnd += button->width();
        QCOMPARE(bar->moreButton()->x(), rowEnd);
        QVERIFY(bar->showsName());
        QCOMPARE(bar->nameRect().left(), bar->moreButton()->x() + bar->moreButton()->width());
        QVERIFY2(bar->nameRect().width() >= qMin(nameWidth, 3 * int(st::titleHeight)),
                 qPrintable(QString::number(bar->nameRect().width())));
        const QString overlap = overlapping(visibleRects(bar));
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));

        // More opens the folded buttons, in row order; choosing one is a click on it.
        clickButton(bar->moreButton());
        PopupMenu *menu = bar->moreMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), bar->foldedButtons().size());
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("About"));
        menu->actions().last()->trigger();
        QCOMPARE(world.layerBox(), QStringLiteral("about"));
        menu->hideMenu(true);

        // At the default width the whole row fits beside the lock; with the inform button's
        // long text as well, it folds there too, as little as it must.
        world.enter(TitleState::Wide);
        QVERIFY(overlapping(visibleRects(bar)).isEmpty());
        QVERIFY(bar->nameRect().width() >= qMin(nameWidth, 3 * int(st::titleHeight)));
        if (inform) {
            QVERIFY(bar->foldedButtons().size() < foldedNarrow);
            return;
        }
        QCOMPARE(rowNames(), all + QStringLiteral(" | "));
        QVERIFY(bar->moreButton()->isHidden());
        QCOMPARE(bar->nameRect().left(), bar->menuButtons().last()->geometry().right() + 1);
        QVERIFY(bar->nameRect().width() >= nameWidth);
    }

    // The right-hand group: the lock alone at the right end (left of the window's buttons
    // and the gap); the update or inform button there with the lock left of it; the name
    // strip ends before the group.
    void rightGroup_data() {
        QTest::addColumn<QString>("group");
        QTest::newRow("lock alone") << "lock";
        QTest::newRow("update and lock") << "update";
        QTest::newRow("inform and lock") << "inform";
    }
    void rightGroup() {
        QFETCH(QString, group);
        TitleWorld world;
        cSetHasPasscode(true);
        if (group == QLatin1String("update")) cSetConfigScale(dbisTwo); // a restart waits
        if (group == QLatin1String("inform"))
            _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        QWidget *minimize = static_cast<QWidget *>(bar->minimizeButton());
        const int end = minimize->x() - int(st::sysBtnDelta);
        QWidget *lock = bar->lockButton();
        QWidget *shown = lock;
        if (group == QLatin1String("update")) shown = bar->updateButton();
        if (group == QLatin1String("inform")) shown = bar->informButton();
        QVERIFY(!lock->isHidden());
        QVERIFY(!shown->isHidden());
        QCOMPARE(shown->x() + shown->width(), end);
        if (shown != lock) QCOMPARE(lock->x() + lock->width(), shown->x());
        QCOMPARE(bar->updateButton()->isHidden(), group != QLatin1String("update"));
        QCOMPARE(bar->informButton()->isHidden(), group != QLatin1String("inform"));
        QVERIFY(bar->nameRect().right() < lock->x());
        if (group == QLatin1String("update"))
            QCOMPARE(bar->updateButton()->text(), QStringLiteral("Restart"));
        if (group == QLatin1String("inform"))
            QCOMPARE(bar->informButton()->text(), QStringLiteral("New user subscriptions"));
        QCOMPARE(world.log.calls().filter(QStringLiteral("box.upgrade")).size(), 0);
        const QString overlap = overlapping(visibleRects(bar));
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    }

    void informText_data() {
        QTest::addColumn<int>("subscriptions");
        QTest::addColumn<int>("groups");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << 2 << 1 << "New Information";
        QTest::newRow("subscriptions") << 1 << 0 << "New user subscriptions";
        QTest::newRow("groups") << 0 << 3 << "New group applications";
        QTest::newRow("none") << 0 << 0 << "";
    }
    void informText() {
        QFETCH(int, subscriptions);
        QFETCH(int, groups);
        QFETCH(QString, text);
        QCOMPARE(TitleWidget::informText(subscriptions, groups), text);
    }

    // A pending request shows the inform button and starts the blink; once it is answered
    // the next run hides the button, stops the content's notice and the blink.
    void informFollowsRequests() {
        TitleWorld world;
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        bar->showUpdateBtn();
        QVERIFY(!bar->informButton()->isHidden());
        QVERIFY(bar->animating());
        world.log.clear();
        _manager->clear();
        bar->showUpdateBtn();
        QVERIFY(bar->informButton()->isHidden());
        QVERIFY(!bar->animating());
        QCOMPARE(world.log.calls(), QStringList{QStringLiteral("main.stopInform")});
    }

    // The inform button shown from the session's refresh is laid out at the right end, not
    // left where it was last put (over the menu row).
    void checkApplicationInfoLaysOut() {
        TitleWorld world;
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        bar->informButton()->move(0, 0);
        emit _manager->groupDestroyed();
        QVERIFY(!bar->informButton()->isHidden());
        QWidget *minimize = static_cast<QWidget *>(bar->minimizeButton());
        QCOMPARE(bar->informButton()->x() + bar->informButton()->width(),
                 minimize->x() - int(st::sysBtnDelta));
        const QString overlap = overlapping(visibleRects(bar));
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    }

    // The blink level is |sin(ms / 300 × π/2)|, one pulse every 600 ms, on the visible
    // button only.
    void blink_data() {
        QTest::addColumn<double>("ms");
        QTest::addColumn<double>("level");
        QTest::newRow("0") << 0. << 0.;
        QTest::newRow("150") << 150. << std::sqrt(0.5);
        QTest::newRow("300") << 300. << 1.;
        QTest::newRow("450") << 450. << std::sqrt(0.5);
        QTest::newRow("600") << 600. << 0.;
        QTest::newRow("900") << 900. << 1.;
    }
    void blink() {
        QFETCH(double, ms);
        QFETCH(double, level);
        TitleWorld world;
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        bar->showUpdateBtn();
        QVERIFY(bar->animStep(ms));
        QVERIFY(std::fabs(bar->informButton()->overLevel() - level) < 1e-9);
        QCOMPARE(bar->updateButton()->overLevel(), 0.);
    }

    // The badge's text, side and picture.
    void badgeText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("5") << 5 << "5";
        QTest::newRow("999") << 999 << "999";
        QTest::newRow("1000") << 1000 << "..00";
        QTest::newRow("1234") << 1234 << "..34";
        QTest::newRow("100005") << 100005 << "..05";
    }
    void badgeText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(titleBadgeText(count), text);
    }

    void badgeSide_data() {
        QTest::addColumn<bool>("retina");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("side");
        QTest::newRow("100 %") << false << int(dbisOne) << 16;
        QTest::newRow("retina") << true << int(dbisOne) << 32;
        QTest::newRow("125 %") << false << int(dbisOneAndQuarter) << 20;
        QTest::newRow("150 %") << false << int(dbisOneAndHalf) << 24;
        QTest::newRow("200 %") << false << int(dbisTwo) << 32;
    }
    void badgeSide() {
        QFETCH(bool, retina);
        QFETCH(int, scale);
        QFETCH(int, side);
        const bool wasRetina = cRetina();
        const DBIScale wasScale = cRealScale();
        cSetRetina(retina);
        cSetRealScale(DBIScale(scale));
        const int result = titleBadgeSide();
        cSetRetina(wasRetina);
        cSetRealScale(wasScale);
        QCOMPARE(result, side);
    }

    // A 16-pixel badge with "5" in 11-pixel type: the rounded rectangle (2 × 5 pixels wider
    // than the digit, as high as the font) at the bottom right in the colour, the rest clear.
    void badgeImage() {
        const QImage badge = titleBadgeImage(16, 5, st::counterBG);
        QCOMPARE(badge.size(), QSize(16, 16));
        const style::Font font(11, 0, 0);
        const int w = font->width(QStringLiteral("5")), h = font->height;
        const QRect rounded(16 - w - 10, 16 - h, w + 10, h);
        // The corners are rounded off (radius 8), the middle is the colour.
        QCOMPARE(badge.pixelColor(qMax(rounded.left(), 0), qMax(rounded.top(), 0)).alpha(), 0);
        const QPoint middle(rounded.left() + 2, rounded.center().y());
        QVERIFY(sameColor(badge.pixelColor(middle), st::counterBG->color));
        QCOMPARE(badge.pixelColor(middle).alpha(), 255);
        if (rounded.left() > 0) QCOMPARE(badge.pixelColor(rounded.left() - 1, 15).alpha(), 0);
        // The digit is painted in the counter's text colour (white, antialiased) inside it.
        int digit = 0;
        for (int x = 16 - w - 5; x < 16 - 5; ++x) {
            for (int y = qMax(16 - h, 0); y < 16; ++y) {
                if (badge.pixelColor(x, y).green() > 160) ++digit;
            }
        }
        QVERIFY(digit > 5);
        // Sides other than 16, 20 and 24 make a 32-pixel badge.
        QCOMPARE(titleBadgeImage(17, 5, st::counterBG).size(), QSize(32, 32));
    }

    // In narrow mode the badge counts unread messages (muted ones too), requests and a
    // ringing call, takes the mute colour when muted messages reach the count, sits on the
    // icon's bottom-right corner and goes at 0; wide mode leaves it.
    void badgeFollowsCounts() {
        TitleWorld world;
        world.enter(TitleState::Narrow);
        TitleWidget *bar = world.title();
        world.histories.unread = 3;
        world.histories.unreadMutedCount = 1;
        world.histories.ringing = true;
        _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        bar->updateCounter();
        QVERIFY(!bar->badge().isNull());
        QCOMPARE(bar->badge().size(), QSize(16, 16) * cIntRetinaFactor());
        const QRect icon(st::titleIconPos, st::titleIconImg.pxSize());
        QCOMPARE(bar->badgeRect().bottomRight(), icon.bottomRight());
        const QImage painted = bar->grab().toImage();
        const QPoint inBadge =
            (bar->badgeRect().bottomRight() - QPoint(1, bar->badgeRect().height() / 3)) *
            cIntRetinaFactor();
        QVERIFY(sameColor(painted.pixelColor(inBadge), st::counterBG->color));
        QCOMPARE(bar->badge().toImage(), badgeAsShown(5, st::counterBG, bar->badge()));

        world.histories.unreadMutedCount = 5;
        bar->updateCounter();
        QCOMPARE(bar->badge().toImage(), badgeAsShown(5, st::counterMuteBG, bar->badge()));

        world.setWide(true);
        world.histories.unread = 0;
        world.histories.ringing = false;
        _manager->clear();
        bar->updateCounter();
        QVERIFY(!bar->badge().isNull());
        world.setWide(false);
        bar->updateCounter();
        QVERIFY(bar->badge().isNull());
    }

    // The overlay exists while its level is above 0, shows in wide mode only, darkens the
    // whole strip (also above the chat-list column, where the menu row's buttons are just as
    // inert under it), and a left press on it, like the cancel button, asks the chooser to
    // close.
    void overlay() {
        TitleWorld world;
        world.enter(TitleState::Wide);
        world.main()->dialogsWidth = 100;
        TitleWidget *bar = world.title();
        QSignalSpy clicked(bar, &TitleWidget::hiderClicked);
        bar->setHideLevel(0);
        QVERIFY(!bar->hider());
        bar->setHideLevel(1);
        TitleHider *hider = bar->hider();
        QVERIFY(hider);
        QVERIFY(hider->isVisible());
        QCOMPARE(hider->geometry(), bar->rect());
        bar->setHideLevel(1);
        QCOMPARE(bar->hider(), hider);
        const QImage before = bar->grab().toImage();
        for (const QPoint at : {QPoint(50, 20), QPoint(300, 20)}) {
            QVERIFY(sameColor(before.pixelColor(at * cIntRetinaFactor()),
                              blend(st::titleBG->color, st::layerBg->color, st::layerAlpha)));
        }

        QTest::mouseClick(hider, Qt::RightButton, Qt::NoModifier, QPoint(300, 20));
        QCOMPARE(clicked.count(), 0);
        QTest::mousePress(hider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QCOMPARE(clicked.count(), 1);

        world.main()->selecting = true;
        world.setWide(false);
        QVERIFY(bar->hider()->isHidden());
        QVERIFY(!bar->cancelButton()->isHidden());
        clickButton(bar->cancelButton());
        QCOMPARE(clicked.count(), 2);
        world.setWide(true);
        QVERIFY(!bar->hider()->isHidden());

        bar->setHideLevel(0);
        QVERIFY(!bar->hider());
    }

    // Narrow mode while choosing: "Choose recipient..." at the left in the title text colour,
    // the cancel button at the right, no menu, lock, update, inform or name.
    void chooseRecipient() {
        TitleWorld world;
        cSetHasPasscode(true);
        _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        world.enter(TitleState::NarrowChoosing);
        TitleWidget *bar = world.title();
        QVERIFY(!bar->cancelButton()->isHidden());
        QVERIFY(bar->lockButton()->isHidden());
        QVERIFY(bar->informButton()->isHidden());
        QVERIFY(!bar->showsName());
        const QImage painted = bar->grab().toImage();
        const int factor = cIntRetinaFactor();
        const int left = 43, width = st::titleTextButton.font->width(lang(lng_forward_choose));
        int text = 0;
        for (int x = left * factor; x < (left + width) * factor; ++x) {
            for (int y = 10 * factor; y < 30 * factor; ++y) {
                if (sameColor(painted.pixelColor(x, y), st::titleTextButton.textColor->color))
                    ++text;
            }
        }
        QVERIFY(text > 10);
        for (int x = (left + width + 2) * factor; x < bar->cancelButton()->x() * factor; ++x)
            QVERIFY(sameColor(painted.pixelColor(x, 20 * factor), st::titleBG->color));
    }

    // The bar's colour by security mode, and the 5-pixel blue strip in test mode.
    void painting_data() {
        QTest::addColumn<bool>("security");
        QTest::addColumn<bool>("testMode");
        QTest::newRow("plain") << false << false;
        QTest::newRow("security") << true << false;
        QTest::newRow("test mode") << false << true;
        QTest::newRow("security, test mode") << true << true;
    }
    void painting() {
        QFETCH(bool, security);
        QFETCH(bool, testMode);
        TitleWorld world;
        cSetSecurityMode(security);
        cSetTestMode(testMode);
        world.enter(TitleState::Locked);
        const QImage painted = world.title()->grab().toImage();
        const int f = cIntRetinaFactor();
        const QColor bg = (security ? st::titleSecBG : st::titleBG)->color;
        const QPoint free(int(st::titleMenuOffset) + 100, 0);
        for (int y = 0; y < 39; ++y) {
            const QColor expected = (testMode && y < 5) ? QColor(Qt::blue) : bg;
            QVERIFY2(sameColor(painted.pixelColor((free + QPoint(0, y)) * f), expected),
                     qPrintable(QString::number(y)));
        }
    }

    // Keys end at the bar; a press on its free area starts dragging the window; a double
    // click maximises and restores the window, and the maximise and restore buttons follow.
    void keysPressesAndDoubleClick() {
        TitleWorld world;
        world.enter(TitleState::Locked);
        TitleWidget *bar = world.title();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(bar, &key);
        QVERIFY(key.isAccepted());

        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QVERIFY(world.window->dragging());
        QTest::mouseRelease(world.window, Qt::LeftButton, Qt::NoModifier,
                            bar->mapTo(world.window, QPoint(200, 20)));

        QVERIFY(!(world.window->windowState() & Qt::WindowMaximized));
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QVERIFY(world.window->windowState() & Qt::WindowMaximized);
        QVERIFY(static_cast<QWidget *>(bar->maximizeButton())->isHidden());
        QVERIFY(!static_cast<QWidget *>(bar->restoreButton())->isHidden());
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QVERIFY(!(world.window->windowState() & Qt::WindowMaximized));
        QVERIFY(!static_cast<QWidget *>(bar->maximizeButton())->isHidden());
    }

    // The window's buttons act on the window; close quits when nobody is signed in.
    void windowButtons() {
        TitleWorld world;
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        clickButton(bar->maximizeButton());
        QCOMPARE(world.window->windowState(), Qt::WindowMaximized);
        clickButton(bar->restoreButton());
        QCOMPARE(world.window->windowState(), Qt::WindowNoState);
        clickButton(bar->minimizeButton());
        QCOMPARE(world.window->windowState(), Qt::WindowMinimized);
        QCOMPARE(runProbe({QStringLiteral("close")}), QStringLiteral("quitting 1"));
    }

    // The bar is st::titleHeight high at every interface scale.
    void heights_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("height");
        QTest::newRow("100 %") << int(dbisOne) << "39";
        QTest::newRow("125 %") << int(dbisOneAndQuarter) << "49";
        QTest::newRow("150 %") << int(dbisOneAndHalf) << "58";
        QTest::newRow("200 %") << int(dbisTwo) << "78";
    }
    void heights() {
        QFETCH(int, scale);
        QFETCH(QString, height);
        QCOMPARE(runProbe({QStringLiteral("height"), QString::number(scale)}), height);
    }

    // Last, as the ready update stays for the process: it shows "Update" with the lock,
    // hides the inform button for all a pending request, and opens the new-version box once
    // per ready update, not on every run; its confirm button is the update button's click.
    void updateReadyLast() {
        TitleWorld world;
        cSetHasPasscode(true);
        cSetTestMode(true);
        _manager->addUserSubscription(QStringLiteral("anna"), QStringLiteral("hi"));
        world.enter(TitleState::Wide);
        TitleWidget *bar = world.title();
        QVERIFY(!bar->informButton()->isHidden());
        world.log.clear();
        emit App::app()->updateReady();
        QCOMPARE(appUpdatingState(), 2);
        QVERIFY(!bar->updateButton()->isHidden());
        QCOMPARE(bar->updateButton()->text(), QStringLiteral("Update"));
        QVERIFY(bar->informButton()->isHidden());
        QVERIFY(bar->animating());
        QCOMPARE(world.log.calls().filter(QStringLiteral("box.upgrade")).size(), 1);
        bar->updateBackButton();
        bar->showUpdateBtn();
        QCOMPARE(world.log.calls().filter(QStringLiteral("box.upgrade")).size(), 1);
        // A title bar made while an update waits (a start with one waiting) offers it once.
        world.window->init();
        QCOMPARE(world.log.calls().filter(QStringLiteral("box.upgrade")).size(), 2);
        world.title()->showUpdateBtn();
        QCOMPARE(world.log.calls().filter(QStringLiteral("box.upgrade")).size(), 2);

        // Over the sign-in steps the bar shows the waiting update, but its box waits for the
        // main content: it would take the keys of the account and password being typed.
        TitleWorld signingIn(false);
        signingIn.enter(TitleState::Wide);
        QVERIFY(!signingIn.title()->updateButton()->isHidden());
        signingIn.title()->showUpdateBtn();
        QVERIFY(signingIn.log.calls().filter(QStringLiteral("box.upgrade")).isEmpty());
        signingIn.window->setupMain(false);
        signingIn.title()->updateBackButton(); // as the main content's start does
        QCOMPARE(signingIn.log.calls().filter(QStringLiteral("box.upgrade")).size(), 1);
    }
};

namespace {

// The child's side of runProbe: one line on standard output.
int probe(const QStringList &arguments) {
    TempWorkingDir dir;
    const QString what = arguments.value(0);
    if (what == QLatin1String("update")) {
        cSetTestMode(true);
        if (arguments.value(1) == QLatin1String("2")) emit App::app()->updateReady();
        cSetRestartingToSettings(true);
        UpdateBtn button(nullptr, nullptr);
        button.onClick();
        std::printf("update %d restart %d settings %d quitting %d\n", int(cRestartingUpdate()),
                    int(cRestarting()), int(cRestartingToSettings()), int(App::quiting()));
    } else if (what == QLatin1String("height")) {
        cSetRetina(false);
        cSetRealScale(DBIScale(arguments.value(1).toInt()));
        style::startManager();
        QWidget parent;
        parent.resize(1200, 100);
        TitleWidget title(&parent, nullptr);
        std::printf("%d\n", title.height());
    } else if (what == QLatin1String("close")) {
        FakeClock clock;
        ScopedClock useClock(&clock);
        TitleWorld world;
        world.enter(TitleState::Wide);
        clickButton(world.title()->closeButton());
        std::printf("quitting %d\n", int(App::quiting()));
    } else {
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new Application(argc, argv);
    int result = 0;
    const QStringList arguments = QCoreApplication::arguments();
    const int at = arguments.indexOf(QStringLiteral("--probe"));
    if (at > 0) {
        result = probe(arguments.mid(at + 1));
    } else {
        TitleTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    delete App::app();
    return result;
}

#include "tst_title.moc"
