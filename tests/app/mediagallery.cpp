// The media resources for a person to look at: every icon (the loading rule of the screen,
// so a run with QT_SCALE_FACTOR=2 shows the "@2x" files), the 28 corner kinds as bubbles over
// the default background, and the two built-in backgrounds, each with a service bubble in the
// colours derived from it and swatches of those colours (service, selected service, scroll
// bar, point). "--shot <file.png>" saves the window's picture and quits.

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "support/TempWorkingDir.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

// Lays out the application's loaded pictures and derived colours on one fixed-size widget, either
// shown in a scroll area or saved to a file. main starts the styles and media first, since the
// gallery reads both. The gallery's constructor then switches through the two backgrounds and
// keeps a snapshot of each, because they share one global picture and one set of style colours.
// Painting works down the page with a running y, and its section heights have to agree with the
// height fixed in the constructor.
struct IconCell {
    const char *accessor;
    const QPixmap *(*get)();
};

// The table holds the addresses of the accessors, so no pixmap is touched until painting, when
// initMedia has run. An icon added to TESSALY_APP_ICONS gets its cell here by itself.
const IconCell kIcons[] = {
#define GALLERY_ICON(accessor, name, width, height, kind) {#accessor, &App::accessor},
    TESSALY_APP_ICONS(GALLERY_ICON)
#undef GALLERY_ICON
};

// Copies, not references: the next initBackground replaces the global picture and the style
// colours they were read from.
struct BackgroundSample {
    QString title;
    QPixmap picture;
    QColor service, serviceSelect, scroll, point;
};

class MediaGallery : public QWidget {
public:
    MediaGallery() {
        // The default picture outside security mode (inside it is the second picture).
        const bool security = cSecurityMode();
        cSetSecurityMode(false);
        for (int id : {App::kDefaultBackground, App::kBuiltInBackground}) {
            App::initBackground(id, QImage(), true);
            samples.push_back({id == App::kDefaultBackground ? QStringLiteral("bg.jpg (21)")
                                                             : QStringLiteral("bg0.jpg (0)"),
                               *cChatBackground(), st::msgServiceBg->color,
                               st::msgServiceSelectBg->color, st::historyScroll.barColor->color,
                               st::introPointHoverColor->color});
        }
        // Back to the default picture, because paintEvent draws the corner kinds over the current
        // global background and kindFill reads the current style colours.
        App::initBackground(App::kDefaultBackground, QImage(), true);
        cSetSecurityMode(security);
        const int columns = (kWidth - 10) / kCellW;
        // Rounds up so that a partly filled last row gets its height: with 6 columns, 13 icons
        // give (13 + 5) / 6 = 3 rows.
        const int rows = (int(std::size(kIcons)) + columns - 1) / columns;
        // The 170 is the corner strip of 150 with a gap of 20; the 250 holds the background
        // samples, 220 high, and a margin.
        setFixedSize(kWidth, 10 + rows * kCellH + 10 + 170 + 250);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        Painter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        QFont small = font();
        small.setPixelSize(9);
        p.setFont(small);

        // Icons: a cell of 150 x 80 each, the icon on a light check pattern (shows its
        // transparent parts), its accessor and logical size below.
        int x = 10, y = 10;
        const int cellW = kCellW, cellH = kCellH;
        for (const IconCell &icon : kIcons) {
            const QPixmap &pix = *icon.get();
            const double ratio = pix.devicePixelRatio();
            // Device pixels to logical ones: a pixmap 64 wide with ratio 2 counts as 32.
            const QSize logical(qRound(pix.width() / ratio), qRound(pix.height() / ratio));
            // Width and height are capped separately, at 150 and 50, so a large icon may be drawn
            // squeezed; the label still gives its uncapped size.
            const QSize shown = logical.boundedTo(QSize(cellW - 10, cellH - 22));
            const QRect box(x, y, shown.width(), shown.height());
            for (int cy = box.top(); cy < box.bottom(); cy += 4)
                for (int cx = box.left(); cx < box.right(); cx += 4)
                    if (((cx - box.left()) / 4 + (cy - box.top()) / 4) % 2)
                        p.fillRect(cx, cy, 4, 4, QColor(230, 230, 230));
            p.drawPixmap(box, pix);
            p.drawText(x, y + cellH - 16, cellW - 4, 14, Qt::AlignLeft,
                       QStringLiteral("%1 %2x%3")
                           .arg(QLatin1String(icon.accessor))
                           .arg(logical.width())
                           .arg(logical.height()));
            x += cellW;
            // Wraps when another whole cell would not fit: after six cells x is 970, and 970 + 160
            // exceeds 980. This must give the same column count as the constructor.
            if (x + cellW > kWidth) {
                x = 10;
                y += cellH;
            }
        }
        // A full last row has already moved y on and reset x; only a partial row still needs the
        // step.
        if (x != 10) y += cellH;
        y += 10;

        // Corner kinds over the default background.
        const QRect kinds(10, y, kWidth - 20, 150);
        p.drawTiledPixmap(kinds, *cChatBackground());
        for (int k = 0; k < App::RoundCornersCount; ++k) {
            // Fourteen to a row: kind 15 lands in the second column of the second row, 78 right of
            // and 85 below the strip's corner.
            const int bx = kinds.x() + 10 + (k % 14) * 68, by = kinds.y() + 15 + (k / 14) * 70;
            const auto kind = App::RoundCorners(k);
            const style::Color fill(kindFill(k));
            // Relies on the order of the enumeration: kinds before MsgInBgCorners are drawn
            // without a shadow.
            const style::Color *shadow = k >= App::MsgInBgCorners ? &st::msgInShadow : nullptr;
            App::roundRect(p, bx, by, 60, 40, fill, kind, shadow);
            p.setPen(fill->color.lightness() > 128 ? Qt::black : Qt::white);
            p.drawText(QRect(bx, by, 60, 40), Qt::AlignCenter, QString::number(k));
        }
        y = kinds.bottom() + 20;

        // The backgrounds with their derived colours.
        int bx = 10;
        for (const BackgroundSample &sample : samples) {
            const QRect area(bx, y, 460, 220);
            p.drawTiledPixmap(area, sample.picture);
            // Built from the snapshot, since the style colours now belong to the default picture
            // for both samples.
            const style::Color service(sample.service), select(sample.serviceSelect);
            App::roundRect(p, area.x() + 20, area.y() + 20, 200, 28, service);
            App::roundRect(p, area.x() + 20, area.y() + 60, 200, 28, select);
            p.setPen(Qt::white);
            p.drawText(QRect(area.x() + 20, area.y() + 20, 200, 28), Qt::AlignCenter,
                       sample.title + QStringLiteral(" service"));
            p.setPen(Qt::black);
            p.drawText(QRect(area.x() + 20, area.y() + 60, 200, 28), Qt::AlignCenter,
                       QStringLiteral("selected"));
            const std::pair<const char *, QColor> swatches[] = {{"service", sample.service},
                                                                {"select", sample.serviceSelect},
                                                                {"scroll", sample.scroll},
                                                                {"point", sample.point}};
            int sx = area.x() + 20;
            for (const auto &[name, color] : swatches) {
                // White first, so that a translucent colour is seen against white and not against
                // the picture; the label's HexArgb name includes the alpha.
                p.fillRect(sx, area.y() + 110, 90, 60, Qt::white);
                p.fillRect(sx, area.y() + 110, 90, 60, color);
                p.setPen(Qt::black);
                p.drawText(
                    QRect(sx, area.y() + 172, 100, 40), Qt::AlignLeft | Qt::TextWordWrap,
                    QStringLiteral("%1\n%2").arg(QLatin1String(name), color.name(QColor::HexArgb)));
                sx += 105;
            }
            bx += 480;
        }
    }

private:
    // Six cells end at 10 + 6 * 160 = 970 and the second background at 490 + 460 = 950, so a
    // narrower page would cut off or rewrap them.
    static constexpr int kWidth = 980;
    static constexpr int kCellW = 160, kCellH = 72;

    static QColor kindFill(int k) {
        switch (App::RoundCorners(k)) {
        case App::BlackBgCorners: return st::black->color;
        case App::ServiceBgCorners: return st::msgServiceBg->color;
        case App::ServiceSelectBgCorners: return st::msgServiceSelectBg->color;
        case App::MsgOutBgCorners: return st::msgOutBg->color;
        case App::MsgInBgCorners: return st::msgInBg->color;
        case App::MedviewSaveMsgCorners:
        case App::MvDocRedCorners:
        case App::MvDocYellowCorners:
        case App::MvDocGreenCorners:
        case App::MvDocBlueCorners: return st::mvDocRedColor->color;
        case App::InShadowOnlyCorners:
        case App::InSelectShadowOnlyCorners: return st::msgInShadow->color;
        case App::SelectOverlayCorners:
        case App::EmojiPanHoverCorners:
        case App::EmojiCellHoverCorners:
        case App::PhotoSelectOverlayCorners: return st::emojiPanHover->color;
        // Kinds without a case of their own are still drawn, in white.
        default: return st::white->color;
        }
    }

    std::vector<BackgroundSample> samples;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestSupport::TempWorkingDir dir;
    // Set before the styles and media start, so that loading sees the factor. A ratio of 1.5
    // leaves these settings alone.
    if (app.devicePixelRatio() >= 2.) {
        cSetRetina(true);
        cSetRetinaFactor(2.);
        cSetIntRetinaFactor(2);
    }
    style::startManager();
    App::BuiltInMedia media;
    media.initMedia();

    int result = 0;
    {
        // The inner block destroys the gallery, with its pixmap copies, before the media and
        // styles are torn down.
        QScrollArea scroll;
        auto *gallery = new MediaGallery(); // the scroll area owns it
        scroll.setWidget(gallery);
        scroll.resize(1000, 800);
        const QStringList args = app.arguments();
        const int shot = args.indexOf(QStringLiteral("--shot"));
        // A "--shot" without a file name after it opens the window as usual.
        if (shot >= 0 && shot + 1 < args.size()) {
            // Renders the whole gallery, not just the part that fits the scroll area, without
            // showing a window; a failed save makes the exit code 1.
            if (!gallery->grab().save(args[shot + 1])) result = 1;
        } else {
            scroll.show();
            result = app.exec();
        }
    }
    media.deinitMedia(true);
    // Freed while the QApplication exists, which pixmaps need, and reset to null so that no
    // dangling pointer stays in the settings.
    delete cChatBackground();
    cSetChatBackground(nullptr);
    delete cChatDogImage();
    cSetChatDogImage(nullptr);
    style::stopManager();
    return result;
}
