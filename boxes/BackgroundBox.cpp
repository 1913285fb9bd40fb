#include "boxes/BackgroundBox.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "files/QNConf.h"
#include "lang/lang.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/XmppManager.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/twidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace {

ChatBackgroundTarget *chatTarget = nullptr;
BackgroundUpdateTarget *updateTarget = nullptr;

class ApplicationBackgroundBoxHost : public BackgroundBoxHost {
public:
    QUrl listAddress() const override { return QUrl(QNConf::wallpaperList()); }
    QString accessToken() const override {
        const Xmpp::XmppManager *manager = Xmpp::manager();
        return manager ? manager->accessToken() : QString();
    }
    void setChatBackground(const App::WallPaper &paper) override {
        if (chatTarget) chatTarget->setChatBackground(paper);
    }
    void needBackgroundUpdate(bool tile) override {
        if (updateTarget) updateTarget->needBackgroundUpdate(tile);
    }
};

BackgroundBoxHost *installedHost = nullptr;

bool isHttps(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

int cellWidth() { return st::backgroundSize.width() + st::backgroundPadding; }
int cellHeight() { return st::backgroundSize.height() + st::backgroundPadding; }

} // namespace

BackgroundBoxHost::~BackgroundBoxHost() = default;

BackgroundBoxHost *backgroundBoxHost() {
    static ApplicationBackgroundBoxHost application;
    return installedHost ? installedHost : &application;
}

BackgroundBoxHost *setBackgroundBoxHost(BackgroundBoxHost *host) {
    return std::exchange(installedHost, host);
}

ChatBackgroundTarget::~ChatBackgroundTarget() = default;

ChatBackgroundTarget *setChatBackgroundTarget(ChatBackgroundTarget *target) {
    return std::exchange(chatTarget, target);
}

BackgroundUpdateTarget::~BackgroundUpdateTarget() = default;

BackgroundUpdateTarget *setBackgroundUpdateTarget(BackgroundUpdateTarget *target) {
    return std::exchange(updateTarget, target);
}

BackgroundInner::BackgroundInner() : _network(new QNetworkAccessManager(this)) {
    _network->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    connect(_network, &QNetworkAccessManager::finished, this,
            &BackgroundInner::httpRequestFinished);
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, QOverload<>::of(&QWidget::update));
    setMouseTracking(true);
    if (App::cServerBackgrounds().isEmpty()) {
        resizeForRows(2);
        getWallpapers();
    } else {
        updateWallpapers();
    }
}

BackgroundInner::~BackgroundInner() = default;

void BackgroundInner::resizeForRows(int rows) {
    resize(kColumns * cellWidth() + st::backgroundPadding,
           rows * cellHeight() + st::backgroundPadding);
}

void BackgroundInner::getWallpapers() {
    _listAddress = backgroundBoxHost()->listAddress();
    if (_listAddress.scheme() != QLatin1String("https")) {
        // The list is never asked for in clear text.
        LOG_E(QStringLiteral("wallpaper get api failed: %1")
                  .arg(int(QNetworkReply::ProtocolUnknownError)));
        return;
    }
    QNetworkRequest request(_listAddress);
    request.setSslConfiguration(OrvoNetWork::verifiedSslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const QString token = backgroundBoxHost()->accessToken();
    // The token is the application server's: a content-delivery host never sees it.
    if (!token.isEmpty() && OrvoNetWork::isApplicationServer(_listAddress))
        request.setRawHeader("X-Access-Token", token.toUtf8());
    _network->get(request);
}

QList<App::WallPaper> BackgroundInner::parseList(const QByteArray &body) {
    const ImagePtr builtIn(st::msgBG0);
    QList<App::WallPaper> list{{App::kDefaultBackground, builtIn, builtIn}};
    const QJsonArray desktop =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("desktop")).toArray();
    for (const QJsonValue &value : desktop) {
        const QJsonObject entry = value.toObject();
        const int id = entry.value(QStringLiteral("id")).toInt();
        const QJsonObject thumb = entry.value(QStringLiteral("thumb")).toObject();
        const QJsonObject full = entry.value(QStringLiteral("full")).toObject();
        if (id < 1 || thumb.isEmpty() || full.isEmpty()) continue;
        const QString thumbUrl = thumb.value(QStringLiteral("url")).toString();
        const QString fullUrl = full.value(QStringLiteral("url")).toString();
        // Pictures come over verified HTTPS only.
        if (!isHttps(thumbUrl) || !isHttps(fullUrl)) continue;
        list.push_back(
            {id, ImagePtr(QStringLiteral("wp_%1_thumb").arg(id), thumbUrl, 0, false, QString()),
             ImagePtr(QStringLiteral("wp_%1_full").arg(id), fullUrl, 0, false, QString())});
    }
    return list;
}

void BackgroundInner::httpRequestFinished(QNetworkReply *reply) {
    reply->deleteLater();
    // A redirect is not followed (it could lead to clear text or take the token elsewhere)
    // and fails as an error does, so that the next box asks again.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 300) {
        LOG_E(QStringLiteral("wallpaper get api failed: %1")
                  .arg(reply->error() != QNetworkReply::NoError ? int(reply->error()) : status));
        return;
    }
    if (reply->request().url() != _listAddress) return;
    App::cSetServerBackgrounds(parseList(reply->readAll()));
    updateWallpapers();
}

void BackgroundInner::updateWallpapers() {
    const QList<App::WallPaper> &list = App::cServerBackgrounds();
    _count = list.size();
    _rows = (_count + kColumns - 1) / kColumns;
    resizeForRows(_rows);
    for (int i = 0; i < kFirstLoads && i < _count; ++i) list.at(i).thumb->load(false, true);
    update();
}

QRect BackgroundInner::cellRect(int index) const {
    const int p = st::backgroundPadding;
    return QRect(p + (index % kColumns) * cellWidth(), p + (index / kColumns) * cellHeight(),
                 st::backgroundSize.width(), st::backgroundSize.height());
}

int BackgroundInner::cellAt(const QPoint &point) const {
    const int p = st::backgroundPadding;
    const int w = st::backgroundSize.width(), h = st::backgroundSize.height();
    // The padding before the first row and column is a gap too.
    if (point.x() < p || point.y() < p) return -1;
    const int row = (point.y() - p) / cellHeight();
    const int column = (point.x() - p) / cellWidth();
    if (point.y() - row * cellHeight() > p + h) return -1;
    if (point.x() - column * cellWidth() > p + w) return -1;
    if (column >= kColumns) return -1;
    const int index = row * kColumns + column;
    return index < _count ? index : -1;
}

void BackgroundInner::mouseMoveEvent(QMouseEvent *e) {
    const int index = cellAt(e->pos());
    if (index == _over) return;
    _over = index;
    setCursor((_over >= 0 || _overDown >= 0) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BackgroundInner::mousePressEvent(QMouseEvent *e) {
    mouseMoveEvent(e);
    _overDown = _over;
}

void BackgroundInner::mouseReleaseEvent(QMouseEvent *e) {
    mouseMoveEvent(e);
    if (_over >= 0 && _over == _overDown) {
        emit backgroundChosen(_over);
    } else if (_over < 0) {
        setCursor(Qt::ArrowCursor);
    }
}

void BackgroundInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (!_rows) {
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, 0, width(), st::noContactsHeight), lang(lng_contacts_loading),
                   style::al_center);
        return;
    }
    const QList<App::WallPaper> &list = App::cServerBackgrounds();
    const QRect r = e->rect();
    const QPixmap &check = Ui::mediaServices()->checkedGrayIcon();
    const int checkWidth = st::overviewPhotoChecked.pxWidth();
    const int checkHeight = st::overviewPhotoChecked.pxHeight();
    for (int row = 0; row < _rows; ++row) {
        if ((row + 1) * cellHeight() <= r.top()) continue;
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            if (index >= _count || index >= list.size()) break;
            const App::WallPaper &paper = list.at(index);
            paper.thumb->load(false, true);
            const QRect cell = cellRect(index);
            p.drawPixmap(cell.topLeft(), paper.thumb->pix(cell.width(), cell.height()));
            if (paper.id == cChatBackgroundId()) {
                p.drawPixmap(QRect(cell.right() + 1 - checkWidth, cell.bottom() + 1 - checkHeight,
                                   checkWidth, checkHeight),
                             check);
            }
        }
    }
}

BackgroundBox::BackgroundBox()
    : ItemListBox(st::backgroundScroll, st::boxWideWidth), _inner(new BackgroundInner()) {
    init(_inner.get(), st::boxScrollSkip, st::boxTitleHeight);
    connect(_inner.get(), &BackgroundInner::backgroundChosen, this,
            &BackgroundBox::onBackgroundChosen);
    prepare();
}

BackgroundBox::~BackgroundBox() = default;

void BackgroundBox::onBackgroundChosen(int index) {
    const QList<App::WallPaper> list = App::cServerBackgrounds();
    if (index >= 0 && index < list.size()) {
        const App::WallPaper &paper = list.at(index);
        backgroundBoxHost()->setChatBackground(paper);
        backgroundBoxHost()->needBackgroundUpdate(paper.id == App::kBuiltInBackground);
    }
    emit closed();
}

void BackgroundBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_backgrounds_header));
}
