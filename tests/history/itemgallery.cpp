// Message bubbles in a 500-pixel history, for a person to look at and for the check on a real
// X server: an incoming group message quoting another, an outgoing one that failed (its mark
// left of the bubble), an outgoing text, a photo alone and a self-destroying message's
// placeholder. The pointer hovers as in the chat: the link cursor over a link or the sender's
// name, the text cursor over text, and a hovered link is underlined.
//
//   history_item_gallery [--shot <file.png>]
//
// With --shot it saves a picture of the window and quits. Without it, it reports on standard
// output, a line each, once shown: "geometry <name> x y w h" (on the screen) for the group
// message's bubble ("groupin"), its sender's name ("name"), the link at the start of its text
// ("link"), the failed mark ("failed"), the outgoing text's bubble ("textout"), the photo
// ("photo"), the placeholder's bubble ("burn") and the page between two bubbles ("gap"),
// then "ready"; after that "cursor link", "cursor text" or "cursor plain" whenever the
// pointer's shape changes. It runs until it is ended.

#include "BubbleWorld.h"

#include "app/AppCorners.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "history/HistoryMessagePlacement.h"
#include "history/HistoryTexts.h"
#include "support/TempWorkingDir.h"
#include "support/WidgetTestEnv.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

using namespace BubbleWorld;

namespace {

constexpr int kWidth = 500;

QColor pageColor() { return QColor(200, 210, 220); }

void report(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Gallery : public QWidget {
public:
    // The photo message shows the picture (the photo record of its uid is made first).
    explicit Gallery(const ImagePtr &picture) {
        setMouseTracking(true);
        App::photoSet(QStringLiteral("photo"), 1, picture, picture, picture);

        History *group = _world.group;
        Xmpp::Message *quoting = _world.message(
            "groupin", group, false, QStringLiteral("https://example.org/plan is the plan"));
        World::quote(quoting, QStringLiteral("u8@example.org"), Xmpp::Message::Text,
                     QStringLiteral("Are we still on for Friday?"));
        _groupIn = add(quoting);
        Xmpp::Message *failed = _world.message("failed", group, true, "This one did not go out");
        failed->setState(Xmpp::Message::Error);
        _failed = add(failed);
        _textOut = add(_world.message("textout", group, true, "See you on Friday then!"));
        _photo = add(_world.message("photo", group, false, QString(), Xmpp::Message::Image));
        Xmpp::Message *burnt = _world.message("burn", group, false, "never shown");
        burnt->setBurnType(Xmpp::Message::BurnShould);
        _burn = add(burnt);
        setFixedSize(kWidth, _height);
    }
    ~Gallery() override { setTextlnkOver(TextLinkPtr()); }

    // The places the X check reads, in the window's coordinates.
    QRect bubble(const HistoryMessage *item) const {
        return placeBubble(item).bubble(item->height()).translated(0, _tops.value(item));
    }
    QRect part(const QString &name) const {
        if (name == QLatin1String("groupin")) return bubble(_groupIn);
        if (name == QLatin1String("textout")) return bubble(_textOut);
        if (name == QLatin1String("burn")) return bubble(_burn);
        if (name == QLatin1String("photo")) {
            const BubblePlacement placed = placeBubble(_photo);
            return QRect(placed.left, _tops.value(_photo) + st::msgMargin.top(),
                         _photo->getMedia()->W(), _photo->getMedia()->height());
        }
        if (name == QLatin1String("failed")) {
            const int left = placeBubble(_failed).left;
            return QRect(left - 16 - st::msgPadding.left(),
                         _tops.value(_failed) + (_failed->height() - 16) / 2, 16, 16);
        }
        if (name == QLatin1String("name")) {
            const QRect r = bubble(_groupIn);
            return QRect(r.left() + st::msgPadding.left(),
                         _tops.value(_groupIn) + st::msgPadding.top(),
                         _groupIn->dialogName().maxWidth(), st::msgNameFont->height);
        }
        if (name == QLatin1String("link")) {
            QRect r = bubble(_groupIn);
            r.setTop(r.top() + st::msgNameFont->height + _groupIn->getReplyHeight());
            r.setLeft(r.left() + st::msgMargin.left());
            r = r.marginsRemoved(st::msgPadding);
            return QRect(r.topLeft(),
                         QSize(st::msgFont->width(QStringLiteral("https://example.org/plan")),
                               st::msgFont->height));
        }
        if (name == QLatin1String("gap")) {
            // Between the failed and the outgoing bubbles, left of both.
            return QRect(4, _tops.value(_textOut) - 1, 1, 1);
        }
        return QRect();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        Painter p(this);
        p.fillRect(rect(), pageColor());
        for (const HistoryMessage *item : _items) {
            p.save();
            p.translate(0, _tops.value(item));
            item->draw(p, 0);
            p.restore();
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        TextLinkPtr link;
        HistoryCursorState state = HistoryDefaultCursorState;
        for (const HistoryMessage *item : _items) {
            const int top = _tops.value(item);
            if (e->pos().y() >= top && e->pos().y() < top + item->height()) {
                item->getState(link, state, e->pos().x(), e->pos().y() - top);
                break;
            }
        }
        if (link != textlnkOver()) {
            setTextlnkOver(link);
            update();
        }
        const QString shape = link ? QStringLiteral("link")
                                   : (state == HistoryInTextCursorState ? QStringLiteral("text")
                                                                        : QStringLiteral("plain"));
        if (shape != _shape) {
            _shape = shape;
            setCursor(
                link ? Qt::PointingHandCursor
                     : (state == HistoryInTextCursorState ? Qt::IBeamCursor : Qt::ArrowCursor));
            report(QStringLiteral("cursor ") + shape);
        }
    }

private:
    HistoryMessage *add(Xmpp::Message *stored) {
        HistoryMessage *item = _world.item(stored, _world.group, kWidth);
        _items.push_back(item);
        _tops.insert(item, _height);
        _height += item->height();
        return item;
    }

    World _world;
    QVector<HistoryMessage *> _items;
    QHash<const HistoryMessage *, int> _tops;
    int _height = 0;
    HistoryMessage *_groupIn = nullptr, *_failed = nullptr, *_textOut = nullptr;
    HistoryMessage *_photo = nullptr, *_burn = nullptr;
    QString _shape = QStringLiteral("plain");
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotAt = int(args.indexOf(QStringLiteral("--shot")));
    const QString shot = shotAt > 0 ? args.value(shotAt + 1) : QString();
    int code = 0;
    {
        TestSupport::TempWorkingDir dir(false);
        TestSupport::WidgetTestEnv env;
        historyInit();
        App::prepareAllCorners();
        setBubbleIcons();
        QImage picture(320, 200, QImage::Format_RGB32);
        {
            QPainter p(&picture);
            QLinearGradient gradient(0, 0, 320, 200);
            gradient.setColorAt(0, QColor(40, 120, 200));
            gradient.setColorAt(1, QColor(240, 180, 60));
            p.fillRect(picture.rect(), gradient);
        }
        // A picture of a pixmap belongs to no registry: ours, freed after the photo record.
        const ImagePtr image(QPixmap::fromImage(picture), QByteArray("PNG"));
        {
            Gallery gallery(image);
            gallery.move(0, 0);
            if (!shot.isEmpty()) {
                code = gallery.grab().save(shot) ? 0 : 1;
            } else {
                gallery.show();
                QTimer::singleShot(300, &gallery, [&gallery] {
                    for (const QString &name :
                         {QStringLiteral("groupin"), QStringLiteral("name"), QStringLiteral("link"),
                          QStringLiteral("failed"), QStringLiteral("textout"),
                          QStringLiteral("photo"), QStringLiteral("burn"), QStringLiteral("gap")}) {
                        const QRect local = gallery.part(name);
                        const QPoint global = gallery.mapToGlobal(local.topLeft());
                        report(QStringLiteral("geometry %1 %2 %3 %4 %5")
                                   .arg(name)
                                   .arg(global.x())
                                   .arg(global.y())
                                   .arg(local.width())
                                   .arg(local.height()));
                    }
                    report(QStringLiteral("ready"));
                });
                code = app.exec();
            }
        }
        const AudioData *kept = App::clearMediaRegistries(nullptr);
        Q_UNUSED(kept);
        delete image.get();
        clearBubbleIcons();
        App::releaseCorners();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearAllImages();
    }
    return code;
}
