// A window of widgets for checks driven through a real X server: a box button, an area with
// a context menu, a line with a link, a line of words and a paragraph elided to two lines.
// It reports on standard output, one line each, where its parts are on the screen and what
// happens to them (enter and leave, clicks, menu actions, hovered links, cursors and
// selections), so that the driver can point, click and type with the X server's own input
// and read the outcome. Runs on the real clock with the real animation timers.

#include "support/TextDemoWidget.h"
#include "support/fakes/FakeMediaServices.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/popupmenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportGeometry(const QString &name, QWidget *w, QRect local) {
    const QPoint global = w->mapToGlobal(local.topLeft());
    report(QStringLiteral("geometry %1 %2 %3 %4 %5")
               .arg(name)
               .arg(global.x())
               .arg(global.y())
               .arg(local.width())
               .arg(local.height()));
}

// Calls back once the widget's window is shown on the screen, so that the driver's pointer
// and keys reach it.
void whenExposed(QWidget *widget, std::function<void()> callback) {
    auto *poll = new QTimer(widget);
    QObject::connect(poll, &QTimer::timeout, [widget, poll, callback] {
        const QWindow *window = widget->window()->windowHandle();
        if (window && window->isExposed()) {
            poll->deleteLater();
            callback();
        }
    });
    poll->start(20);
}

// Reports the enter and leave events the X server's pointer moves cause.
class CrossingReporter : public QObject {
public:
    CrossingReporter(QObject *parent, const QString &name) : QObject(parent), _name(name) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Enter) {
            report(QStringLiteral("enter ") + _name);
        } else if (e->type() == QEvent::Leave) {
            report(QStringLiteral("leave ") + _name);
        }
        return false;
    }

private:
    QString _name;
};

// A grey area whose right click opens a popup menu: a disabled item, then "Copy", "Paste".
class MenuArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(230, 230, 230));
    }
    void contextMenuEvent(QContextMenuEvent *e) override {
        auto *menu = new PopupMenu(st::defaultPopupMenu);
        for (const char *name : {"Disabled", "Copy", "Paste"}) {
            auto *action = new QAction(QString::fromLatin1(name), menu);
            action->setEnabled(qstrcmp(name, "Disabled") != 0);
            QObject::connect(action, &QAction::triggered,
                             [name] { report(QStringLiteral("action ") + name); });
            menu->addAction(action);
        }
        menu->deleteOnHide(true);
        QObject::connect(menu, &QObject::destroyed, [] { report(QStringLiteral("menu gone")); });
        menu->popup(e->globalPos());
        whenExposed(menu, [menu] {
            const QMargins m = menu->shadowMargins();
            reportGeometry(QStringLiteral("menubody"), menu, menu->rect().marginsRemoved(m));
            reportGeometry(QStringLiteral("menuwindow"), menu, menu->rect());
            report(QStringLiteral("menu shown"));
        });
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                          QLatin1String(name));
    }
    style::startManager();
    anim::startManager();
    _initDefault();
    FakeMediaServices media;
    ScopedMediaServices useMedia(&media);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessaly widget gallery"));
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    // --at X Y: the window's place on the screen (the top left corner by default).
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--at"));
    window.setGeometry(at > 0 && at + 2 < args.size() ? args[at + 1].toInt() : 0,
                       at > 0 && at + 2 < args.size() ? args[at + 2].toInt() : 0, 400, 330);

    BoxButton box(&window, QStringLiteral("Confirm"), st::defaultBoxButton);
    box.move(20, 20);
    box.installEventFilter(new CrossingReporter(&box, QStringLiteral("box")));
    QObject::connect(&box, &Button::clicked, [] { report(QStringLiteral("clicked box")); });

    MenuArea menuArea(&window);
    menuArea.setGeometry(20, 80, 200, 50);

    const style::Font font(14, 0, 0);
    TextDemoWidget link(&window, font, QStringLiteral("Visit example.com today"), _defaultOptions,
                        300);
    link.move(20, 150);
    link.linkHovered = [&link](const QString &text) {
        report(QStringLiteral("link ") + text);
        report(QStringLiteral("cursor ") + (link.cursor().shape() == Qt::PointingHandCursor
                                                ? QStringLiteral("hand")
                                                : QStringLiteral("arrow")));
    };

    TextDemoWidget words(&window, font, QStringLiteral("alpha beta gamma"), _textPlainOptions, 300);
    words.move(20, 190);

    TextDemoWidget elided(&window, font,
                          QStringLiteral("A paragraph long enough to need more than two lines "
                                         "at this width, so that its second line is cut short "
                                         "and ends in an ellipsis."),
                          _textPlainOptions, 200);
    elided.setElided(2);
    elided.move(20, 230);

    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto sel = words.selection();
        static QPair<uint16, uint16> last = {0, 0};
        if (sel != last) {
            last = sel;
            report(QStringLiteral("selection %1 %2").arg(sel.first).arg(sel.second));
        }
    });
    poll.start(20);
    whenExposed(&window, [&] {
        reportGeometry(QStringLiteral("box"), &box, box.rect());
        reportGeometry(QStringLiteral("menuarea"), &menuArea, menuArea.rect());
        reportGeometry(QStringLiteral("linkline"), &link, link.rect());
        const QPoint linkAt = link.mapToGlobal(link.linkPoint());
        report(QStringLiteral("point link %1 %2").arg(linkAt.x()).arg(linkAt.y()));
        reportGeometry(QStringLiteral("beta"), &words, words.symbolsBox(6, 10));
        reportGeometry(QStringLiteral("elided"), &elided, elided.rect());
        report(QStringLiteral("lineheight %1").arg(font->height));
        report(QStringLiteral("ready"));
    });
    const int result = app.exec();
    anim::stopManager();
    style::stopManager();
    return result;
}
