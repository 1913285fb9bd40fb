// What the signed-in window and the refused sign-in must show, painted by the program's own
// code on the X server of the test that runs it (tst_standin), so that fonts and smoothing are
// the program's there: the name of each chat row as the chat list paints it, and the account
// step's error line and a link of the sign-in steps (to find and click it). Each picture is cut to
// its ink with a margin of background around it.
//
//   app_chatrowgrab <output folder> <error text> <link text> [--server=<name>] <peer>=<name> ...
//
// Prints, a line each: "row <peer> <file> <x> <y>" for each chat (where the picture lies in its
// row), "rowheight <pixels>" (the distance between two rows of the list), "error <file>",
// "link <file>" (a link of the sign-in steps with that text), "server <file>" (the sign-in
// steps' server field showing the server's name, "Choose Server" without one), then "done".

#include "app/AppResources.h"
#include "history/History.h"
#include "main/dialogs/dialogrow.h"
#include "main/dialogs/dialogsinner.h"
#include "main/intro/countryinput.h"
#include "support/ChatListWorld.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeDialogPreview.h"
#include "support/fakes/FakeDialogsHost.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/twidget.h"

#include <QApplication>
#include <QDir>
#include <QPalette>

#include <cstdio>

using namespace TestSupport;

namespace {

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The area's part that differs from the background, grown by `margin` on every side.
QRect inkBounds(const QImage &image, const QRect &area, QRgb background, int margin) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    return ink.isNull() ? ink : ink.adjusted(-margin, -margin, margin, margin) & image.rect();
}

// Pictures in the backing store's format: opaque, as the window's pixels are.
QImage canvas(const QSize &size, const QColor &background) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: app_chatrowgrab <output folder> <error text> <link text> "
                             "<peer>=<name>...\n");
        return 2;
    }
    const QDir out(args.at(1));
    TempWorkingDir dir(false);
    style::startManager();
    // The row's marks are sprites of the media; its avatar is not wanted (no photos here).
    App::BuiltInMedia media;
    media.initMedia();
    int result = 0;
    {
        ChatListWorld world;
        FakeDialogsHost host(&world.log);
        ScopedDialogsHost useHost(&host);
        FakeDialogPreview preview;
        ScopedDialogPreview usePreview(&preview);
        QWidget parent;
        const int width = 350;
        parent.resize(width, 600);
        DialogsInner list(&parent, &host);
        list.resize(width, list.height());
        world.host.list = &list;
        const QColor background = st::dlgBG->color;
        for (int i = 4; i < args.size(); ++i) {
            if (args.at(i).startsWith(QLatin1String("--server="))) continue;
            const QString peer = args.at(i).section(QLatin1Char('='), 0, 0);
            world.addUser(peer, args.at(i).section(QLatin1Char('='), 1));
            History *h = world.history(peer);
            HistoryItem *item = h->addToHistory(world.message(peer + QStringLiteral("-last"), peer,
                                                              QDateTime::currentSecsSinceEpoch()));
            h->setLastMessage(item, true);
            DialogRow *row = list.dialogsList().list.rowByName.value(peer);
            if (!row) {
                std::fprintf(stderr, "no chat-list row for %s\n", qPrintable(peer));
                result = 1;
                continue;
            }
            QImage image = canvas(QSize(width, int(st::dlgHeight)), background);
            {
                Painter p(&image);
                row->paint(p, width, false, false, false);
            }
            // The name alone: the avatar, date and preview left out.
            const DialogRowGeometry g(width);
            const QRect name = inkBounds(image, g.name, background.rgb(), 2);
            const QString file = out.filePath(QStringLiteral("row-%1.png").arg(peer));
            if (name.isEmpty() || !image.copy(name).save(file)) {
                result = 1;
                continue;
            }
            report(QStringLiteral("row %1 %2 %3 %4").arg(peer, file).arg(name.x()).arg(name.y()));
        }
        world.host.list = nullptr;
        report(QStringLiteral("rowheight %1").arg(int(st::dlgHeight)));
    }

    // The account step's error line: centred in a band as wide as the step's header, as the
    // step paints it, so that the text starts at the same fraction of a pixel.
    const QColor background = st::white->color;
    QImage line = canvas(QSize(st::introTextSize.width(), st::introErrFont->height), background);
    {
        QPainter p(&line);
        p.setFont(st::introErrFont->qfont);
        p.setPen(st::introErrColor->pen);
        p.drawText(line.rect(), Qt::AlignCenter, args.at(2));
    }
    const QRect ink = inkBounds(line, line.rect(), background.rgb(), 1);
    const QString file = out.filePath(QStringLiteral("error.png"));
    if (ink.isEmpty() || !line.copy(ink).save(file)) return 1;
    report(QStringLiteral("error %1").arg(file));

    // The link on the steps' white.
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, background);
    page.setPalette(palette);
    LinkButton link(&page, args.at(3), st::btnDefLink);
    page.resize(link.width() + 8, link.height() + 8);
    link.move(4, 4);
    const QImage linkImage = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect linkInk = inkBounds(linkImage, linkImage.rect(), background.rgb(), 1);
    const QString linkFile = out.filePath(QStringLiteral("link.png"));
    if (linkInk.isEmpty() || !linkImage.copy(linkInk).save(linkFile)) return 1;
    report(QStringLiteral("link %1").arg(linkFile));

    // The server field, its text area and no more (the strip under it is the page's).
    EnterpriseInput server(&page, st::introCountry);
    for (const QString &arg : args)
        if (arg.startsWith(QLatin1String("--server="))) server.setText(arg.mid(9));
    page.resize(server.width() + 8, server.height() + 8);
    server.move(4, 4);
    const QImage serverImage = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString serverFile = out.filePath(QStringLiteral("server.png"));
    if (!serverImage.copy(QRect(QPoint(4, 4), QSize(server.width(), int(st::introCountry.height))))
             .save(serverFile))
        return 1;
    report(QStringLiteral("server %1").arg(serverFile));
    report(QStringLiteral("done"));
    return result;
}
