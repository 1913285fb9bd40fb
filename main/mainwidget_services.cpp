// Small services of the main content: the chat background scaled to a view's rectangle once
// that rectangle has stayed put, the opening of links (system handler or browser helper), and
// the recent hashtags the composer offers.

#include "main/mainwidget.h"

#include "app/apputils.h"
#include "core/logs.h"
#include "core/settings.h"
#include "main/mainpages.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "storage/localstorage.h"
#include "ui/text/textentities.h"
#include "ui/text/textlinks.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// The cached picture is built this long after its rectangle last changed.
constexpr int kCacheBackgroundDelayMs = 3000;
// Links open from the event loop, this long after the click.
constexpr int kOpenDelayMs = 1;
// The recent hashtags keep this many entries and halve their counts past the limit.
constexpr int kRecentHashtagsLimit = 64;
// New counts start as ushort, a type that ends at 65535; halving past this limit keeps them far
// below it.
constexpr int kRecentHashtagCountLimit = 16384;

// The extensions of the links that name files. Each is matched whole against the end of the
// URL path's file name, ignoring case.
const QStringList &fileExtensions() {
    static const QStringList result = [] {
        QStringList list =
            QStringLiteral(".aac,.avi,.bin,.bmp,.class,.conf,.doc,.docx,.dotx,.dotm,.dir,.dll,"
                           ".dmp,.gif,.jar,.java,.jpg,.log,.mp2,.mp3,.mp4,.rpm,.sql,.pdf,.PDF,"
                           ".txt,.xls,.csv,.css,xlsx,.ppt,.pptx,.ipa,.apk,.exe,.tar,.taz,"
                           ".tar.gz,.dmg,.bz,.zip,.dat,.iso,.msi,.rar,.json,.mpeg,.3gp,.wav,"
                           ".jpeg,.png")
                .split(QLatin1Char(','));
        // Brings the entries to one form, which checkUrl relies on when it compares lowercased
        // names: "xlsx" gains its dot, and ".PDF" becomes a second ".pdf" that changes no match.
        for (QString &extension : list) {
            extension = extension.toLower();
            if (!extension.startsWith(QLatin1Char('.'))) extension.prepend(QLatin1Char('.'));
        }
        return list;
    }();
    return result;
}

// What a refusal writes: the address without its query, fragment or user information.
QString loggedUrl(const QUrl &url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).left(200);
}

// The session's access token goes only to the application server itself, over HTTPS.
bool tokenMayGoTo(const QUrl &url) {
    const Xmpp::Server &server = Xmpp::server();
    if (server.appSrvHost.isEmpty() || url.scheme().toLower() != QLatin1String("https")) {
        return false;
    }
    if (url.host().compare(server.appSrvHost, Qt::CaseInsensitive) != 0) return false;
    // A URL without a port counts as 443, and so does a configured port of 0. With 8443
    // configured, an address naming no port is refused the token.
    return url.port(443) == (server.appSrvPort ? int(server.appSrvPort) : 443);
}

// Chooses between the system handler and the browser helper. Links that name files go to the
// system handler even when the helper is installed, and no token is passed on that way.
void openUrlNow(const QString &url, bool withToken) {
    const QUrl parsed(url, QUrl::TolerantMode);
    if (url.isEmpty() || !parsed.isValid()) {
        LOG_W(QStringLiteral("Link: refused to open an unparsable URL"));
        return;
    }
    const BrowserHelperOpeners &helper = browserHelperOpeners();
    const bool hasHelper = helper.installed && helper.showByUrl && helper.installed();
    if (!hasHelper || MainWidget::checkUrl(url)) {
        openExternalUrl(parsed); // refuses and logs every scheme but the four it allows
        return;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        LOG_W(QStringLiteral("Link: refused to show '%1' in the browser helper")
                  .arg(loggedUrl(parsed)));
        return;
    }
    // A refused token does not stop the page: it is shown without one.
    helper.showByUrl(url, withToken && tokenMayGoTo(parsed));
}

} // namespace

// Fits the picture over the whole rectangle, keeping its proportions and cutting the overhang
// equally on both sides. from is the part of the picture to take, to is where it lands, relative
// to the rectangle's corner.
void MainWidget::backgroundParams(const QRect &forRect, QRect &to, QRect &from) const {
    const QPixmap *picture = cChatBackground();
    const QSize bg = picture ? picture->size() : QSize();
    if (bg.isEmpty() || forRect.isEmpty()) {
        to = QRect(0, 0, forRect.width(), forRect.height());
        from = QRect(QPoint(0, 0), bg);
        return;
    }
    const int w = bg.width(), h = bg.height();
    // Compares the proportions by cross-multiplying, in 64 bits so that large sizes cannot
    // overflow. A 2001x1000 picture for 500x500 gives 1000500 > 500000, so it is cut at the sides;
    // equal proportions take the other branch.
    if (int64(w) * forRect.height() > int64(h) * forRect.width()) {
        const double scale = double(forRect.height()) / h;
        int take = int(std::ceil(forRect.width() / scale));
        if (take > w) {
            take = w;
        } else if ((take % 2) != (w % 2)) {
            // The same parity as the full width leaves an even remainder, so both sides lose the
            // same. In the 2001x1000 case, scale 0.5 gives take 1000, raised to 1001, and from
            // starts at (2001 - 1001) / 2 = 500. The step cannot pass w, as take was below it.
            ++take;
        }
        to = QRect(int((forRect.width() - take * scale) / 2.), 0, int(std::ceil(take * scale)),
                   forRect.height());
        from = QRect((w - take) / 2, 0, take, h);
    } else {
        const double scale = double(forRect.width()) / w;
        int take = int(std::ceil(forRect.height() / scale));
        if (take > h) {
            take = h;
        } else if ((take % 2) != (h % 2)) {
            ++take;
        }
        to = QRect(0, int((forRect.height() - take * scale) / 2.), forRect.width(),
                   int(std::ceil(take * scale)));
        from = QRect(0, (h - take) / 2, w, take);
    }
}

// Returns the prepared picture with its position, or a null pixmap with x and y untouched, in
// which case the caller has to paint without it.
QPixmap MainWidget::cachedBackground(const QRect &forRect, int &x, int &y) {
    if (!_cachedBackground.isNull() && forRect == _cachedFor) {
        x = _cachedX;
        y = _cachedY;
        return _cachedBackground;
    }
    // A changed rectangle restarts the wait, while repeated calls with the same one leave a
    // running timer alone; restarting each time would let steady repaints put the picture off for
    // ever.
    if (_willCacheFor != forRect || !_cacheBackgroundTimer.isActive()) {
        _willCacheFor = forRect;
        _cacheBackgroundTimer.start(kCacheBackgroundDelayMs);
    }
    return QPixmap();
}

void MainWidget::clearCachedBackground() {
    // _cachedFor may stay as it is, since cachedBackground tests the pixmap for null first.
    _cachedBackground = QPixmap();
    _cacheBackgroundTimer.stop();
}

// Builds the picture for the last rectangle asked for, from the background as it is now, not as it
// was when the wait began. Without a picture or an area it leaves the cache unchanged.
void MainWidget::onCacheBackground() {
    const QPixmap *picture = cChatBackground();
    const QRect rect = _willCacheFor;
    if (!picture || picture->isNull() || rect.isEmpty()) return;
    const double ratio = cRetinaFactor();
    const int scale = cIntRetinaFactor();
    if (cTileBackground()) {
        QImage result(rect.width() * scale, rect.height() * scale, QImage::Format_RGB32);
        result.setDevicePixelRatio(ratio);
        {
            // The inner scope ends the painter before the image is converted to a pixmap.
            QPainter p(&result);
            const int w = int(picture->width() / ratio), h = int(picture->height() / ratio);
            // A picture narrower or lower than the ratio comes out as 0 here, and the divisions
            // below need more than that.
            if (w > 0 && h > 0) {
                // Rounded up so that the last tile covers the edge: 300 units with tiles of 128
                // give (300 + 127) / 128 = 3 columns.
                const int columns = (rect.width() + w - 1) / w, rows = (rect.height() + h - 1) / h;
                for (int i = 0; i < columns; ++i) {
                    for (int j = 0; j < rows; ++j) p.drawPixmap(QPoint(i * w, j * h), *picture);
                }
            }
        }
        _cachedX = _cachedY = 0;
        _cachedBackground = QPixmap::fromImage(result);
    } else {
        QRect to, from;
        backgroundParams(rect, to, from);
        _cachedX = to.x();
        _cachedY = to.y();
        // The proportions are already settled in to and from, so the scaling may ignore them and
        // hit the exact pixel size.
        _cachedBackground = QPixmap::fromImage(
            picture->toImage().copy(from).scaled(to.width() * scale, to.height() * scale,
                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    _cachedBackground.setDevicePixelRatio(ratio);
    _cachedFor = rect;
}

// Looks only at the last segment of the path, so a file name in the query does not count:
// /docs/Report.PDF?x=1 gives "report.pdf" and matches.
bool MainWidget::checkUrl(const QString &url) {
    const QString path = QUrl(url, QUrl::TolerantMode).path();
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    for (const QString &extension : fileExtensions()) {
        // The name must be longer than the extension, so a file called just ".zip" is no match.
        if (name.size() > extension.size() && name.endsWith(extension)) return true;
    }
    return false;
}

void MainWidget::openUrl(const QString &url, bool withToken) {
    QTimer::singleShot(kOpenDelayMs, this, [url, withToken] { openUrlNow(url, withToken); });
}

// An article id such as a&b goes in as a%26b and stays one value.
QString MainWidget::channelArticleAddress(const QString &articleId) {
    const Xmpp::Server &server = Xmpp::server();
    // Both values are encoded, so that an id cannot add or rewrite parameters.
    return Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort,
                                         Orvo_app_server::ChannelArticleUrl) +
           QStringLiteral("?article_id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(articleId)) + QStringLiteral("&username=") +
           QString::fromLatin1(QUrl::toPercentEncoding(App::toHexBase64(Xmpp::selfName())));
}

// The helper receives the channel, the article and its content; the fallback opens an address that
// carries only the article id and the user's name.
void MainWidget::openChannelArticelUrl(const QString &channelId, const QString &articleId,
                                       const QString &content) {
    QTimer::singleShot(kOpenDelayMs, this, [channelId, articleId, content] {
        const BrowserHelperOpeners &helper = browserHelperOpeners();
        if (helper.installed && helper.showChannelArticle && helper.installed()) {
            helper.showChannelArticle(Xmpp::selfName(), channelId, articleId, content);
        } else {
            // The address is already percent-encoded, so strict parsing takes it without the
            // corrections of tolerant mode.
            openExternalUrl(QUrl(channelArticleAddress(articleId), QUrl::StrictMode));
        }
    });
}

// Counts only the first hashtag of the text; a text without one changes and writes nothing.
void MainWidget::saveRecentHashtags(const QString &text) {
    RecentHashtagPack recent(cRecentWriteHashtags());
    const QRegularExpressionMatch match = reHashtag().match(text);
    if (!match.hasMatch()) return;
    // Both lists being empty is taken as not yet read, so the stored ones are loaded first and the
    // copy is taken again; otherwise the count would start from nothing.
    if (cRecentWriteHashtags().isEmpty() && cRecentSearchHashtags().isEmpty()) {
        Local::readRecentHashtags();
        recent = cRecentWriteHashtags();
    }
    incrementRecentHashtag(recent, match.captured(0).mid(1));
    cSetRecentWriteHashtags(recent);
    Local::writeRecentHashtags();
}

// Keeps the list ordered by falling count, with the latest used first among equals. A known tag is
// raised and moved forward; a new one enters with count 1.
void incrementRecentHashtag(RecentHashtagPack &recent, const QString &tag) {
    auto i = recent.begin(), e = recent.end();
    for (; i != e; ++i) {
        if (i->first == tag) {
            ++i->second;
            // Halves every count together, which keeps the order: 16385 becomes 8192, and a count
            // of 1 stays 1.
            if (i->second > kRecentHashtagCountLimit) {
                for (auto j = recent.begin(); j != e; ++j) {
                    if (j->second > 1) {
                        j->second /= 2;
                    } else if (j->second > 0) {
                        j->second = 1;
                    }
                }
            }
            // Moves the tag past smaller and equal counts: in 5, 3, 3 the last one raised to 4
            // gives 5, 4, 3.
            for (; i != recent.begin(); --i) {
                if ((i - 1)->second > i->second) break;
                qSwap(*i, *(i - 1));
            }
            return;
        }
    }
    while (recent.size() >= kRecentHashtagsLimit) recent.pop_back();
    recent.push_back(qMakePair(tag, ushort(1)));
    // The iterator is taken anew, as removing and appending may have invalidated the old one. The
    // new tag then passes the other entries with count 1.
    for (i = recent.end() - 1; i != recent.begin(); --i) {
        if ((i - 1)->second > i->second) break;
        qSwap(*i, *(i - 1));
    }
}
