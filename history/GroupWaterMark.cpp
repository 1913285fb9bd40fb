/*
 * Builds the watermark text from the own user record and paints it as slanted rows into a
 * transparent pixmap. The tile class remembers the last text and pixel size, so a repaint with
 * both unchanged reuses the picture instead of drawing it again.
 */
#include "history/GroupWaterMark.h"

#include "app/apputils.h"
#include "core/settings.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"

#include <QPainter>

#include <cmath>

QString groupWaterMarkText() {
    if (!Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark) return QString();
    const QString self = Xmpp::selfName();
    Xmpp::User *own = self.isEmpty() ? nullptr : Xmpp::peerData()->user(self);
    if (!own) return QString();
    return QStringLiteral("%1  %2").arg(own->dispalyRealNameWithDuty(),
                                        Xmpp::Utils::nameToPhone(self).right(4));
}

void paintGroupWaterMarkTile(QPixmap &tile, const QString &text) {
    if (tile.isNull() || text.isEmpty()) return;
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const double angle = st::groupWaterMarkLeanAngle;
    p.rotate(-angle);
    const double a = angle / 180. * M_PI;
    const double w = tile.width(), h = tile.height();
    // After the rotation the tile's lower left corner lies h*sin(a) left of the origin, so the
    // rows start there. A 100 x 100 tile at 30 degrees starts at -50 and spans int(50 + 86.6) =
    // 136 both ways.
    p.translate(-h * std::sin(a), 0);
    const int spanX = int(h * std::sin(a) + w * std::cos(a));
    const int spanY = int(h * std::cos(a) + w * std::sin(a));
    const int t = App::stringWidthByFont(text, st::groupWaterMarkFont);
    p.setFont(st::groupWaterMarkFont->qfont);
    p.setPen(st::groupWaterMarkFontColor->pen);
    const Text drawn(st::groupWaterMarkFont, text, _defaultOptions);
    const int stepY = int(st::groupWaterMarkSpacing + st::groupWaterMarkFont->height);
    const int stepX = int(st::groupWaterMarkSpacing + t);
    // A step of zero or less would keep the loops below from ending.
    if (stepX <= 0 || stepY <= 0) return;
    for (int y = 0; y < spanY; y += stepY) {
        for (int x = 0; x < spanX; x += stepX) drawn.drawLeft(p, x, y, t, t);
    }
}

const QPixmap &GroupWaterMark::tileFor(const QString &text, const QSize &size) {
    if (text.isEmpty()) {
        _text.clear();
        _tile = QPixmap();
        return _tile;
    }
    const QSize wanted = cRetina() ? size * 2 : size;
    // The pixmap's size counts device pixels, so it is compared with the doubled size.
    if (text != _text || _tile.size() != wanted) {
        _text = text;
        _tile = QPixmap(wanted);
        _tile.setDevicePixelRatio(cRetinaFactor());
        paintGroupWaterMarkTile(_tile, _text);
    }
    return _tile;
}
