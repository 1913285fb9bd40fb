/*
 * Paints twenty-one small pictures in memory from plain shapes and saves them as PNG files in one
 * folder. Each drawing function makes a Picture, paints through its painter from back to front and
 * hands the image out with done(). The human figures all come from person(), called with different
 * positions, scales and colours. writeAvatars() builds the whole list before it saves the first
 * picture, then adds each name to the caller's list once its file is written.
 */
#include "app/artgen/avatars.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The two tones of the coloured photos, in the order of the peer colours.
struct Tones {
    QRgb field, figure;
};
// The values carry no alpha byte. QColor ignores the alpha of a QRgb and comes out opaque, so
// 0xed9482 still paints solid. Entry 0 gives usercolor1.png, as writeAvatars() numbers the files
// from 1.
const Tones kPalette[8] = {
    {0xed9482, 0xd3644b}, {0xa8db92, 0x75c057}, {0xefd289, 0xe4a861}, {0x8fbfe9, 0x649fd3},
    {0x9992e4, 0x7b72cf}, {0xffa9c3, 0xe87497}, {0x8eccdb, 0x5eb2c7}, {0xf7b37c, 0xde8d62},
};

const QColor kSkin(0xf1, 0xc2, 0x9a);

// A square picture on its field (transparent with alpha), with a painter that fills
// antialiased shapes without outlines.
class Picture {
public:
    // With `alpha` set, `field` is not used.
    Picture(int side, QColor field, bool alpha)
        : _image(side, side, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32) {
        // A new QImage holds uninitialised pixels, so the fill has to come before the shapes.
        _image.fill(alpha ? QColor(Qt::transparent) : field);
        p.begin(&_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
    }
    // Ends the painter before the image is handed out, so this is the last call on a Picture.
    QImage done() {
        p.end();
        return _image;
    }

private:
    // Declared before the painter and so destroyed after it: a QPainter must not outlive the
    // device it paints on.
    QImage _image;

public:
    QPainter p;
};

// A head and its shoulders centred on x, the head's top at y, scaled by s (1 = 150 px side).
void person(QPainter &p, qreal x, qreal y, qreal s, QColor body, QColor head) {
    // The body is an ellipse that runs past the picture's bottom edge, so just its shoulders show.
    // In man() it spans y 92 to 182 of a 150-pixel picture, and the head above it ends at 86.
    p.setBrush(body);
    p.drawEllipse(QRectF(x - 48 * s, y + 62 * s, 96 * s, 90 * s));
    p.setBrush(head);
    p.drawEllipse(QRectF(x - 24 * s, y, 48 * s, 56 * s));
}

// Without the field the background is transparent, which lets group() lay one figure over the
// other.
QImage man(bool onField = true) {
    Picture picture(150, QColor(0xd0, 0xd3, 0xd5), !onField);
    QPainter &p = picture.p;
    person(p, 75, 30, 1, QColor(0x3b, 0x45, 0x55), kSkin);
    // The shirt's opening and the tie.
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(63, 93), QPointF(87, 93), QPointF(75, 125)}));
    p.setBrush(QColor(0xb0, 0x2a, 0x2a));
    p.drawPolygon(QPolygonF(
        {QPointF(72, 95), QPointF(78, 95), QPointF(80, 120), QPointF(75, 128), QPointF(70, 120)}));
    p.setBrush(QColor(0x4a, 0x36, 0x28));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 0 to 180 *
    // 16 fills the ellipse's upper half: hair from y 26 to 46 on a head that starts at 30.
    p.drawChord(QRectF(50, 26, 50, 40), 0, 180 * 16);
    return picture.done();
}

QImage woman(bool onField = true) {
    Picture picture(150, QColor(0xff, 0xf3, 0xe6), !onField);
    QPainter &p = picture.p;
    p.setBrush(QColor(0x2b, 0x1d, 0x16)); // the hair, falling behind the shoulders
    p.drawRoundedRect(QRectF(44, 24, 62, 86), 28, 28);
    person(p, 75, 32, 1, QColor(0xc2, 0x5b, 0x7a), kSkin);
    // person() leaves the skin colour in the brush, so the hair colour is set again for the part
    // above the forehead.
    p.setBrush(QColor(0x2b, 0x1d, 0x16));
    p.drawChord(QRectF(49, 26, 52, 36), 0, 180 * 16);
    return picture.done();
}

// The man and the woman side by side on a grey rounded field; outside it is transparent.
QImage group() {
    Picture picture(150, Qt::transparent, true);
    QPainter &p = picture.p;
    p.setBrush(QColor(0x82, 0x82, 0x82));
    p.drawRoundedRect(QRectF(0, 0, 150, 150), 24, 24);
    p.drawImage(QRectF(-8, 26, 105, 105), man(false));
    // Drawn second, so she covers him where the two squares overlap, x 53 to 97. Each square
    // passes a side of the picture by 8 pixels, which cuts off transparent margin and no part of a
    // figure.
    p.drawImage(QRectF(53, 26, 105, 105), woman(false));
    return picture.done();
}

// A radio's dial panel: a scale with a needle, a tuning knob, a grille, and a label plate
// whose bars stand for its word.
QImage channel() {
    Picture picture(150, QColor(0x98, 0xb2, 0xc6), false);
    QPainter &p = picture.p;
    p.setBrush(QColor(0x3d, 0x4f, 0x5e));
    p.drawRoundedRect(QRectF(22, 38, 106, 78), 10, 10);
    p.setBrush(QColor(0xf2, 0xe8, 0xcf));
    p.drawRect(QRectF(32, 48, 86, 20));
    p.setPen(QPen(QColor(0x3d, 0x4f, 0x5e), 2));
    for (int x = 38; x <= 112; x += 8) p.drawLine(QPointF(x, 50), QPointF(x, x % 16 ? 56 : 60));
    p.setPen(QPen(QColor(0xd0, 0x3a, 0x2f), 3));
    p.drawLine(QPointF(78, 48), QPointF(78, 68));
    // Outlines go off again, or the knob, the grille and the plate would get the needle's red
    // edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc9, 0xd3, 0xdb));
    p.drawEllipse(QRectF(92, 78, 28, 28));
    for (int y = 80; y <= 104; y += 6) p.drawRect(QRectF(32, y, 50, 3));
    p.setBrush(Qt::white); // the label plate under the panel
    p.drawRoundedRect(QRectF(40, 122, 70, 16), 4, 4);
    p.setBrush(QColor(0x3d, 0x4f, 0x5e));
    for (int x = 46; x < 104; x += 8) p.drawRect(QRectF(x, 127, 6, 6));
    return picture.done();
}

QImage bot() {
    Picture picture(150, QColor(0x71, 0xbe, 0xff), false);
    QPainter &p = picture.p;
    p.setBrush(Qt::white);
    p.drawRect(QRectF(72, 22, 6, 16)); // the antenna
    p.drawEllipse(QRectF(67, 14, 16, 16));
    p.drawRoundedRect(QRectF(33, 38, 84, 84), 14, 14);
    p.setBrush(QColor(0x24, 0x4a, 0x6e));
    p.drawEllipse(QRectF(50, 62, 16, 16));
    p.drawEllipse(QRectF(84, 62, 16, 16));
    p.setPen(QPen(QColor(0x24, 0x4a, 0x6e), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 200 degrees and runs 140 further to 340, through the lowest point at 270,
    // so its ends point up.
    p.drawArc(QRectF(52, 72, 46, 30), 200 * 16, 140 * 16); // the smile
    return picture.done();
}

QImage userColor(const Tones &tones) {
    Picture picture(120, QColor(tones.field), false);
    QPainter &p = picture.p;
    // 0.8 is 120 / 150, which fits person()'s measures to this smaller side. One tone for both
    // parts gives a silhouette.
    person(p, 60, 26, 0.8, QColor(tones.figure), QColor(tones.figure));
    return picture.done();
}

QImage chatColor(const Tones &tones) {
    Picture picture(120, QColor(tones.field), false);
    QPainter &p = picture.p;
    const QColor figure(tones.figure);
    // Painted first, so the larger figure covers it where they meet.
    person(p, 78, 40, 0.55, figure.lighter(112), figure.lighter(112)); // the smaller one, behind
    person(p, 50, 30, 0.7, figure, figure);
    return picture.done();
}

QImage channelColor(const Tones &tones) {
    Picture picture(120, QColor(tones.field), false);
    QPainter &p = picture.p;
    p.setBrush(QColor(tones.figure));
    p.drawRect(QRectF(26, 48, 16, 24)); // the mouthpiece
    // The narrow end shares the edge x = 42, y 48 to 72, with the mouthpiece, so the two read as
    // one shape.
    p.drawPolygon(QPolygonF({QPointF(42, 48), QPointF(86, 28), QPointF(86, 92), QPointF(42, 72)}));
    p.drawRect(QRectF(34, 72, 8, 22)); // the handle
    p.setPen(QPen(QColor(tones.figure), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(94, 44), QPointF(102, 38));
    p.drawLine(QPointF(96, 60), QPointF(106, 60));
    p.drawLine(QPointF(94, 76), QPointF(102, 82));
    return picture.done();
}

} // namespace

// `files` must not be null. A failed save returns at once: pictures saved before it stay on disk
// and their names stay in the list.
bool writeAvatars(const QDir &dir, QStringList *files) {
    if (!dir.mkpath(QStringLiteral("ava"))) return false;
    QList<QPair<QString, QImage>> pictures = {
        {QStringLiteral("avatar_male_150.png"), man()},
        {QStringLiteral("avatar_female_150.png"), woman()},
        {QStringLiteral("avatar_group_150.png"), group()},
        {QStringLiteral("channel_def_avatar.png"), channel()},
        {QStringLiteral("bot_def_avatar.png"), bot()},
    };
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::number(i + 1) + QStringLiteral(".png");
        pictures.append({QStringLiteral("usercolor") + n, userColor(kPalette[i])});
        if (i < 4) {
            pictures.append({QStringLiteral("chatcolor") + n, chatColor(kPalette[i])});
            pictures.append({QStringLiteral("channelcolor") + n, channelColor(kPalette[i])});
        }
    }
    for (const auto &picture : pictures) {
        const QString path = dir.filePath(QStringLiteral("ava/") + picture.first);
        // QImage picks the format from the file name's ending.
        if (!picture.second.save(path)) {
            std::fprintf(stderr, "app_artgen: could not write %s\n", qPrintable(path));
            return false;
        }
        *files << picture.first;
    }
    return true;
}
