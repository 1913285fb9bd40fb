// A window for the check under a virtual X server: at (0, 0), 360 x 260, with a 300 x 200
// scroll area at (30, 30) over 2,000 px of content. Each content row is painted in a colour
// that tells its y (red: y % 256, green: 40 * (y / 256)), so a screenshot tells how far the
// area has scrolled; the 20 px under the bar are white. Prints "scrolled <top>" on each move.

#include "core/settings.h"
#include "ui/animation/animation.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QPaintEvent>

#include <cstdio>

namespace {

class Rows : public TWidget {
public:
    Rows() { resize(300, 2000); }

protected:
    void paintEvent(QPaintEvent *e) override {
        QPainter p(this);
        const QRect r = e->rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            p.fillRect(0, y, 280, 1, QColor(y % 256, 40 * (y / 256), 100));
        }
        p.fillRect(280, r.top(), 20, r.height(), Qt::white);
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    style::startManager();
    anim::startManager();
    int result = 0;
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("scroll gallery"));
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 360, 260);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        ScrollArea area(&window, st::scrollDef, false);
        area.setGeometry(30, 30, 300, 200);
        Rows rows;
        area.setWidget(&rows);
        QObject::connect(&area, &ScrollArea::scrolled, [&area] {
            std::printf("scrolled %d\n", area.scrollTop());
            std::fflush(stdout);
        });
        window.show();
        std::printf("shown\n");
        std::fflush(stdout);
        result = app.exec();
        area.takeWidget();
    }
    anim::stopManager();
    style::stopManager();
    return result;
}
