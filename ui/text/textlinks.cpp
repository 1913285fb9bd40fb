#include "ui/text/textlinks.h"

#include "core/logs.h"
#include "platform/platform.h"
#include "ui/text/textentities.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QTimer>

namespace {

TextClickTargets *_targets = nullptr;
TextLinkPtr _overLnk, _downLnk;

QString &publicLinkHost() {
    static QString result = QStringLiteral("tessaly.me");
    return result;
}

// Only these reach the system's handler, so a link never starts a program.
bool allowedScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto")) {
        return true;
    }
    LOG_W(QStringLiteral("Link: refused to open a URL of scheme '%1'").arg(scheme.left(32)));
    return false;
}

bool actsOn(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::MiddleButton;
}

// The URL parsed tolerantly, encoded whole and parsed again: invalid when either parse fails.
QUrl goodUrl(const QString &url) {
    // Encoding the first parse and parsing it again gives callers the normalised form. An invalid
    // first parse yields an empty string, and an empty URL counts as invalid, so one isValid()
    // check on the result covers both steps.
    const QUrl first(url, QUrl::TolerantMode);
    return QUrl(first.isValid() ? QString::fromUtf8(first.toEncoded()) : QString(),
                QUrl::TolerantMode);
}

// Maps a short link of the public host to its internal form, or returns the URL unchanged. The
// expressions are rebuilt on each call because the host can be replaced at run time; static ones
// would keep the first host. The host is escaped so that its dot matches a dot and nothing else.
QString rewriteForPublicHost(const QString &url) {
    const QString host = QRegularExpression::escape(publicLinkHost());
    const QString head = QStringLiteral("^https?://") + host;
    const auto options = QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression reResolve(head + QStringLiteral("/([a-zA-Z0-9\\.\\_]+)/?(\\?|$)"),
                                       options);
    const QRegularExpression reJoin(
        head + QStringLiteral("/joinchat/([a-zA-Z0-9\\.\\_\\-]+)(\\?|$)"), options);
    const QRegularExpression reStickers(
        head + QStringLiteral("/addstickers/([a-zA-Z0-9\\.\\_]+)(\\?|$)"), options);
    const QRegularExpression reShare(head + QStringLiteral("/share/url\\?(.+)$"), options);
    const auto resolve = reResolve.match(url);
    const auto join = reJoin.match(url);
    const auto stickers = reStickers.match(url);
    const auto share = reShare.match(url);
    if (resolve.hasMatch()) {
        // The match includes the question mark, so `rest` is the bare query: a path of
        // "/name?start=abc" leaves "start=abc" and gives "domain=name&start=abc".
        const QString rest = url.mid(resolve.capturedLength());
        return QStringLiteral("nv://resolve/?domain=") + myUrlEncode(resolve.captured(1)) +
               (rest.isEmpty() ? QString() : (QLatin1Char('&') + rest));
    } else if (join.hasMatch()) {
        return QStringLiteral("nv://join?invite=") + myUrlEncode(join.captured(1));
    } else if (stickers.hasMatch()) {
        return QStringLiteral("nv://addstickers?set=") + myUrlEncode(stickers.captured(1));
    } else if (share.hasMatch()) {
        return QStringLiteral("nv://msg_url?") + share.captured(1);
    }
    return url;
}

} // namespace

const TextClickTargets *textClickTargets() { return _targets; }

void setTextClickTargets(TextClickTargets *targets) { _targets = targets; }

bool openExternalUrl(const QUrl &url) {
    if (!allowedScheme(url)) return false;
    return QDesktopServices::openUrl(url);
}

void openExternalUrlReported(const QUrl &url, std::function<void(bool opened)> done) {
    bool opened = false;
    if (allowedScheme(url)) {
        const QString opener = psDesktopOpener();
        if (!opener.isEmpty()) {
            // `done` is moved into the launch callback and this branch returns, so the move
            // further down works on a callback that is still whole.
            psLaunchReported(opener, {QString::fromLatin1(url.toEncoded())},
                             [done = std::move(done)](bool ok) {
                                 if (!ok)
                                     LOG_W(QStringLiteral("Link: the desktop's opener failed"));
                                 if (done) done(ok);
                             });
            return;
        }
        opened = QDesktopServices::openUrl(url);
    }
    // A refusal or a direct opening is reported from the event loop, so `done` cannot run before
    // this function has returned.
    QTimer::singleShot(0, [done = std::move(done), opened] {
        if (done) done(opened);
    });
}

const QString &textPublicLinkHost() { return publicLinkHost(); }

void setTextPublicLinkHost(const QString &host) { publicLinkHost() = host; }

const QString &textMicroblogBase() {
    static const QString result = QStringLiteral("https://twitter.com");
    return result;
}

const QString &textPhotoSiteBase() {
    static const QString result = QStringLiteral("https://instagram.com");
    return result;
}

QString myUrlEncode(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void setTextlnkOver(const TextLinkPtr &link) { _overLnk = link; }

const TextLinkPtr &textlnkOver() { return _overLnk; }

void textlnkDown(const TextLinkPtr &link) { _downLnk = link; }

const TextLinkPtr &textlnkDown() { return _downLnk; }

TextLink::TextLink(const QString &url, bool fullDisplayed)
    : _url(url), _fullDisplayed(fullDisplayed) {
    const QUrl good = goodUrl(url);
    _readable = good.isValid() ? good.toDisplayString() : _url;
}

QString TextLink::encoded() const {
    const QUrl good = goodUrl(_url);
    const QString result = good.isValid() ? QString::fromUtf8(good.toEncoded()) : _url;
    static const QRegularExpression reScheme(QStringLiteral("^[a-zA-Z]+://"));
    return reScheme.match(result).hasMatch() ? result : (QStringLiteral("http://") + result);
}

void TextLink::onClick(Qt::MouseButton button) const {
    if (!actsOn(button)) {
        return;
    }
    // The rewrite needs the encoded form, since its expressions expect a leading http or https
    // that the link's text may lack.
    const QString url = rewriteForPublicHost(encoded());
    static const QRegularExpression reLocal(QStringLiteral("^nv://[a-zA-Z0-9]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    // An internal link ends here even without targets; falling through would then end in a refused
    // scheme.
    if (reLocal.match(url).hasMatch()) {
        if (_targets) {
            _targets->openLocalUrl(url);
        }
        return;
    }
    if (_targets && _targets->isDownloadable(url)) {
        openExternalUrl(QUrl(url, QUrl::TolerantMode));
        return;
    }
    // Opening waits for the event loop, so the click handler returns first. The URL is captured by
    // value because the link object may be gone by then, and the targets are read again because
    // they may have been unregistered.
    QTimer::singleShot(1, [url] {
        if (_targets && _targets->browserHelperInstalled()) {
            _targets->showInBrowserHelper(url);
        } else {
            openExternalUrl(QUrl(url, QUrl::TolerantMode));
        }
    });
}

const QLatin1String &TextLink::type() const {
    static const QLatin1String result("TextLink");
    return result;
}

void CustomTextLink::onClick(Qt::MouseButton button) const {
    if (_targets) {
        _targets->confirmLink(text());
    }
}

void EmailLink::onClick(Qt::MouseButton button) const {
    if (!actsOn(button)) {
        return;
    }
    const QUrl url(QStringLiteral("mailto:") + _value, QUrl::TolerantMode);
    if (!openExternalUrl(url) && _targets) {
        _targets->openWith(url.toString(QUrl::FullyEncoded));
    }
}

const QLatin1String &EmailLink::type() const {
    static const QLatin1String result("EmailLink");
    return result;
}

void MentionLink::onClick(Qt::MouseButton button) const {
    if (actsOn(button) && _targets) {
        // Drops the leading character, so "@name" is looked up as "name".
        _targets->openPeerByName(_value.mid(1), true, QString());
    }
}

const QLatin1String &MentionLink::type() const {
    static const QLatin1String result("MentionLink");
    return result;
}

void HashtagLink::onClick(Qt::MouseButton button) const {
    if (button != Qt::LeftButton || !_targets) {
        return;
    }
    const QString peer = _targets->mousedItemPeer();
    if (!peer.isEmpty()) {
        _targets->showTopicHistory(peer, _value);
    }
}

// The painter compares this string to give hashtags a pen of their own, so the two must change
// together.
const QLatin1String &HashtagLink::type() const {
    static const QLatin1String result("HashtagLink");
    return result;
}

void BotCommandLink::onClick(Qt::MouseButton button) const {
    if (actsOn(button) && _targets) {
        _targets->sendBotCommand(_value, QString());
    }
}

const QLatin1String &BotCommandLink::type() const {
    static const QLatin1String result("BotCommandLink");
    return result;
}
