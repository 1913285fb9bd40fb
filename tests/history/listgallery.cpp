// The message list of fixed rows in a window, for a person to look at and for the check on a
// real X server: 30 rows (the fourth a day separator) in the chat screen's scroll area.
//
//   history_list_gallery [--shot <file.png>]
//
// With --shot it saves a picture of the window and quits. Without it, it reports on standard
// output, a line each, once shown: "geometry row<i> x y w h" (on the screen) for the first
// ten rows, then "ready"; it runs until it is ended.

#include "ListWorld.h"
#include "support/WidgetTestEnv.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString shot = args.contains(QStringLiteral("--shot"))
                             ? args.value(args.indexOf(QStringLiteral("--shot")) + 1)
                             : QString();
    int code = 0;
    {
        TestSupport::WidgetTestEnv env;
        ListWorld::Fixture f;
        f.screen->move(0, 0);
        if (!shot.isEmpty()) {
            code = f.screen->grab().save(shot) ? 0 : 1;
        } else {
            QTimer::singleShot(300, f.screen.get(), [&f] {
                for (int i = 0; i < 10; ++i) {
                    const QPoint global = f.list->mapToGlobal(f.at(i, 0, 0));
                    std::printf("geometry row%d %d %d %d %d\n", i, global.x(), global.y(),
                                f.list->width(), ListWorld::kRow);
                }
                std::printf("ready\n");
                std::fflush(stdout);
            });
            code = app.exec();
        }
    }
    return code;
}
