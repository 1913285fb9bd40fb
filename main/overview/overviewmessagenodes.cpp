#include "main/overview/overviewmessagenodes.h"

#include "app/DefaultAvatars.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "history/ChannelArticle.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

constexpr int kTitleChars = 60;

void addMessageEntry(PopupMenu *menu, LangKey key, const QObject *receiver, const char *slot) {
    menu->addAction(lang(key), receiver, slot)->setEnabled(true);
}

QDateTime messageTime(const Xmpp::Message *message) {
    return QDateTime::fromMSecsSinceEpoch(qint64(message->timestampUint()));
}

QString clockText(const QDateTime &time) { return time.toString(QStringLiteral("HH:mm:ss")); }

// The object of a JSON text, or an empty one for anything else.
QJsonObject jsonObject(const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QString field(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toVariant().toString();
}

MainWidget *mainContent() { return qobject_cast<MainWidget *>(App::main()); }

// The peer's picture at the file icon's size.
QPixmap avatarIcon(const ImagePtr &image) {
    const QSize size = Overview::iconByType(0).size();
    if (size.isEmpty()) return QPixmap();
    return image->pixNoCache(size.width(), size.height(), ImagePixSmoothScale);
}

} // namespace

// ---- Row frame and menu

OverviewModelMessageNode::OverviewModelMessageNode(const QString &uid) : OverviewModelNode(uid) {
    spacing = st::overviewNodeNameSkip;
}

void OverviewModelMessageNode::centreIcon() {
    const int top = (height - icon.height() / Overview::retinaDivisor()) / 2;
    margins = QMargins(st::overviewNodeLeft, top, st::overviewNodeLeft, top);
}

int OverviewModelMessageNode::textX() const {
    return margins.left() + icon.width() / Overview::retinaDivisor() + spacing;
}

void OverviewModelMessageNode::paintFrame(Painter &p, bool hovered, bool selected) {
    if (selected) {
        p.fillRect(0, 0, width, height, st::dlgActBG->brush);
    } else if (hovered) {
        p.fillRect(0, 0, width, height, st::contactsBgOver->brush);
    }
}

void OverviewModelMessageNode::paintSeparator(Painter &p, bool separator) {
    if (!separator) return;
    p.setFont(st::contactsStatusFont->qfont);
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(textX(), height - 1, width, height - 1);
}

QCursor OverviewModelMessageNode::getCursor(QPoint pos) {
    const int d = Overview::retinaDivisor();
    const QRect onIcon(margins.left(), margins.top(), icon.width() / d, icon.height() / d);
    const Text &title = titleLine();
    const QRect onTitle(textX(), (height - title.minHeight() - timeText.minHeight()) / 2,
                        title.maxWidth(), title.minHeight());
    return QCursor(onIcon.contains(pos) || onTitle.contains(pos) ? Qt::PointingHandCursor
                                                                 : Qt::ArrowCursor);
}

bool OverviewModelMessageNode::decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                                                   DecorateCtxMenuParam param) {
    const QPoint pos = param.pos;
    const bool over = pos.x() >= 0 && pos.x() <= width && pos.y() >= top && pos.y() <= top + height;
    const auto storeOrMove = [&] {
        if (!param.selfChat) {
            addMessageEntry(menu, lng_context_store_to_cloud, receiver, SLOT(storeToOrvoCloud()));
        } else if (param.category != -3) {
            addMessageEntry(menu, lng_context_move_to_category, receiver, SLOT(setToCategory()));
        }
    };
    if (!over) {
        if (param.selectMode && param.selected) {
            addMessageEntry(menu, lng_context_clear_selection, receiver, SLOT(onClearSelected()));
        } else {
            addMessageEntry(menu, lng_context_select_msg, receiver, SLOT(selectMessage()));
        }
        if (param.selectMode) storeOrMove();
        return true;
    }
    addMessageEntry(menu, lng_context_to_msg, receiver, SLOT(goToMessage()));
    storeOrMove();
    if (param.selectMode) {
        addMessageEntry(menu, lng_context_forward_selected, receiver, SLOT(onForwardSelected()));
        if (!param.singleChatFiles)
            addMessageEntry(menu, lng_context_delete_selected, receiver, SLOT(onDeleteSelected()));
        if (param.selected) {
            addMessageEntry(menu, lng_context_clear_selection, receiver, SLOT(onClearSelected()));
        } else {
            addMessageEntry(menu, lng_context_select_msg, receiver, SLOT(selectMessage()));
        }
    } else {
        addMessageEntry(menu, lng_context_forward_msg, receiver, SLOT(forwardMessage()));
        if (!param.singleChatFiles)
            addMessageEntry(menu, lng_context_delete_msg, receiver, SLOT(deleteMessage()));
        addMessageEntry(menu, lng_context_select_msg, receiver, SLOT(selectMessage()));
    }
    return true;
}

// ---- Text

OverviewModelTxtNode::OverviewModelTxtNode(const QString &uid) : OverviewModelMessageNode(uid) {}

OverviewModelNode *OverviewModelTxtNodeFactory::create(int) {
    auto *node = new OverviewModelTxtNode(message->uniqueId());
    node->type = OverviewModelNode::TypeText;
    node->time = messageTime(message);
    node->icon = Overview::iconByType(3);
    node->centreIcon();
    node->title = message->content();
    node->contentText.setText(st::normalFont, node->title, _textPlainOptions);
    node->labelText.setText(st::normalFont, lang(lng_message_txt), _textPlainOptions);
    node->timeText.setText(st::normalFont, clockText(node->time), _textPlainOptions);
    return node;
}

void OverviewModelTxtNode::paint(Painter &p, bool separator, bool hovered, bool selected, bool) {
    paintFrame(p, hovered, selected);
    p.drawPixmap(margins.left(), margins.top(), icon);
    const int d = Overview::retinaDivisor();
    const int x = textX();
    const int y = (height - icon.height() / d) / 2;
    const int right = width - margins.right();
    p.setFont(st::semiboldFont->qfont);
    p.setPen(st::linksDateColor);
    contentText.drawLeftElided(p, x, y, qMax(0, right - x), width);
    const int y2 = height - (height - icon.height() / d) / 2 - timeText.minHeight();
    p.setFont(st::normalFont->qfont);
    p.setPen(st::mediaInColor);
    labelText.drawLeftElided(p, x, y2, qMax(0, right - x), width);
    const int x2 = x + labelText.maxWidth() + spacing;
    timeText.drawLeftElided(p, x2, y2, qMax(0, right - x2), width);
    paintSeparator(p, separator);
}

void OverviewModelTxtNode::doubleClick(QPoint) {
    Xmpp::Messages *messages = Xmpp::messageData();
    Xmpp::Message *message = messages ? messages->message(uid) : nullptr;
    if (!message) return;
    if (MainWidget *main = mainContent()) main->showPeerHistory(message->with(), uid, false);
}

// ---- Cards

OverviewModelCardNode::OverviewModelCardNode(const QString &uid) : OverviewModelMessageNode(uid) {
    spacing = 10;
}

OverviewModelNode *OverviewModelCardNodeFactory::create(int) {
    const QJsonObject card = jsonObject(message->content());
    const QString name = field(card, "name");
    // A card without a peer shows nothing that could be opened.
    if (name.isEmpty()) return nullptr;
    auto *node = new OverviewModelCardNode(message->uniqueId());
    node->type = OverviewModelNode::TypeCard;
    node->time = messageTime(message);
    node->peerName = name;
    node->nickname = field(card, "nickname");
    node->orvoId = field(card, "orvoid");
    node->title = node->nickname;
    node->nicknameText.setText(st::normalFont, node->nickname, _textPlainOptions);
    node->timeText.setText(st::normalFont, clockText(node->time), _textPlainOptions);
    QString kind;
    if (Xmpp::Peer::checkNameIsGroup(name)) {
        kind = lang(lng_group_card);
        node->icon = Overview::iconByType(5);
    } else if (Xmpp::Peer::checkNameIsUser(name)) {
        kind = lang(lng_friend_card);
        node->icon = Overview::iconByType(4);
    } else if (Xmpp::Peer::checkNameIsBot(name)) {
        kind = lang(lng_bot_card);
        node->icon = avatarIcon(botDefAvatar());
    } else if (Xmpp::Peer::checkNameIsChannel(name)) {
        kind = lang(lng_channel_card);
        node->icon = avatarIcon(channelDefAvatar());
    }
    node->kindText.setText(st::normalFont, kind, _textPlainOptions);
    node->centreIcon();
    node->orvoIdText.setText(st::normalFont, node->orvoId, _textPlainOptions);
    return node;
}

void OverviewModelCardNode::paint(Painter &p, bool separator, bool hovered, bool selected, bool) {
    paintFrame(p, hovered, selected);
    p.drawPixmap(margins.left(), margins.top(), icon);
    const int x = textX();
    const int right = width - margins.right();
    int y = (height - nicknameText.minHeight() - orvoIdText.minHeight() - timeText.minHeight()) / 2;
    p.setFont(st::semiboldFont->qfont);
    p.setPen(st::linksDateColor);
    nicknameText.drawLeftElided(p, x, y, qMax(0, right - x), width);
    y += nicknameText.minHeight();
    p.setFont(st::normalFont->qfont);
    p.setPen(st::mediaInColor);
    orvoIdText.drawLeftElided(p, x, y, qMax(0, right - x), width);
    y += orvoIdText.minHeight();
    kindText.drawLeftElided(p, x, y, qMax(0, right - x), width);
    const int x2 = x + kindText.maxWidth() + spacing;
    timeText.drawLeftElided(p, x2, y, qMax(0, right - x2), width);
    paintSeparator(p, separator);
}

void OverviewModelCardNode::click(QPoint pos) {
    if (QRect(0, 0, width, height).contains(pos)) openCard();
}

void OverviewModelCardNode::openCard() {
    if (peerName.isEmpty()) return;
    MainWidget *main = mainContent();
    if (peerName == Xmpp::selfName()) {
        if (main) main->showSelfCardHintLayer();
        return;
    }
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        if (Xmpp::Peer::checkNameIsUser(peerName)) {
            manager->searchUsers(peerName);
        } else if (Xmpp::Peer::checkNameIsGroup(peerName)) {
            manager->searchGroupsForCardMsg(peerName);
        } else if (Xmpp::Peer::checkNameIsBot(peerName)) {
            manager->searchBotFromCard(peerName);
        } else if (Xmpp::Peer::checkNameIsChannel(peerName)) {
            manager->searchChannelFromCard(peerName);
        }
    }
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Peer *peer = peers ? peers->peer(peerName) : nullptr;
    if (!peer) return;
    if (peers->groupIsDissolution(peerName)) {
        if (TWindow *window = App::wnd())
            window->showLayer(
                new InformBox(lang(lng_group_not_found), QString(), st::defaultBoxButton), false,
                true, false);
        return;
    }
    if (main) main->showPeerProfile(peer, false, -1, false);
}

// ---- Articles and shares

OverviewModelArticleNode::OverviewModelArticleNode(const QString &uid)
    : OverviewModelMessageNode(uid), titleText(0x7FFFFF) {}

void OverviewModelArticleNode::setCover(Image *image) {
    _ownCover.reset(image);
    if (image && !image->loaded()) image->load(false, true);
}

QSize OverviewModelArticleNode::coverScaled(QSize picture, QSize box) {
    int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0 || box.isEmpty()) return QSize();
    // Integer scaling of a thin picture can reach 0: every divisor stays at least 1.
    if (w != box.width()) {
        h = qMax(1, int(qint64(box.width()) * h / w));
        w = box.width();
    }
    if (h < box.height()) {
        w = qMax(1, int(qint64(box.height()) * w / qMax(1, h)));
        h = box.height();
    }
    return QSize(w, h);
}

void OverviewModelArticleNode::layOutTitle(int available) {
    layoutWidth = width;
    titleText = Text(qMax(1, available));
    QString cut = articleTitle.left(kTitleChars);
    titleText.setText(st::normalFont, cut, _textPlainOptions);
    while (cut.size() >= 3 && titleText.countHeight(available) > 2 * st::normalFont->height) {
        cut.chop(2);
        titleText.setText(st::normalFont, cut + QStringLiteral("..."), _textPlainOptions);
    }
}

void OverviewModelArticleNode::paint(Painter &p, bool separator, bool hovered, bool selected,
                                     bool) {
    paintFrame(p, hovered, selected);
    const int d = Overview::retinaDivisor();
    const QSize box = icon.size() / d;
    bool drawn = false;
    if (const Image *cover = _ownCover.get(); cover && !cover->isNull() && cover->loaded()) {
        const QSize scaled = coverScaled(QSize(cover->width(), cover->height()), box);
        if (!scaled.isEmpty()) {
            const QPixmap &pixmap = cover->pix(scaled.width(), scaled.height());
            const qreal ratio = pixmap.devicePixelRatio();
            p.drawPixmap(QRect(margins.left(), margins.top(), box.width(), box.height()), pixmap,
                         QRect(0, 0, int(box.width() * ratio), int(box.height() * ratio)));
            drawn = true;
        }
    }
    if (!drawn) p.drawPixmap(margins.left(), margins.top(), icon);

    const int x = textX();
    int y = (height - icon.height() / d) / 2;
    const int available = qMax(1, width - x - margins.right());
    if (width != layoutWidth) layOutTitle(available);
    p.setFont(st::semiboldFont->qfont);
    p.setPen(st::linksDateColor);
    titleText.draw(p, x, y, available, Qt::AlignLeft | Qt::AlignTop);
    const int titleHeight = titleText.countHeight(available);
    y += titleHeight;
    if (titleText.minHeight() >= titleHeight)
        y = height - (height - icon.height() / d) / 2 - timeText.minHeight();
    paintInfoLine(p, x, y);
    paintSeparator(p, separator);
}

void OverviewModelArticleNode::paintInfoLine(Painter &p, int x, int y) {
    p.setFont(st::normalFont->qfont);
    p.setPen(st::mediaInColor);
    const int right = width - margins.right();
    infoText.drawLeftElided(p, x, y, qMax(0, right - x), width);
    const int x2 = x + infoText.maxWidth() + spacing;
    timeText.drawLeftElided(p, x2, y, qMax(0, right - x2), width);
}

bool OverviewModelArticleNode::inClickArea(QPoint pos) const {
    const int d = Overview::retinaDivisor();
    const QRect onIcon(margins.left(), margins.top(), icon.width() / d, icon.height() / d);
    const QRect onTitle(textX(), (height - titleText.minHeight() - timeText.minHeight()) / 2,
                        titleText.maxWidth(), titleText.minHeight());
    return onIcon.contains(pos) || onTitle.contains(pos);
}

QCursor OverviewModelArticleNode::getCursor(QPoint pos) {
    return QCursor(inClickArea(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OverviewModelArticleNode::click(QPoint pos) {
    if (inClickArea(pos)) openArticle();
}

void OverviewModelArticleNode::openArticle() {
    if (channelId.isEmpty() || articleId.isEmpty()) return;
    if (MainWidget *main = mainContent())
        main->openChannelArticelUrl(channelId, articleId, content);
}

namespace {

// An article row from the first article of `json`; null without one or without its id.
OverviewModelArticleNode *articleNode(const QString &json, const QString &uid, bool historyTime,
                                      const QDateTime &messageTime) {
    const QVector<ChannelArticleFields> articles = readChannelArticles(json);
    if (articles.isEmpty() || articles.front().articleId.isEmpty()) return nullptr;
    const ChannelArticleFields &first = articles.front();
    auto *node = new OverviewModelArticleNode(uid.isEmpty() ? first.articleId : uid);
    node->type = OverviewModelNode::TypeArticle;
    node->time = historyTime ? QDateTime::fromMSecsSinceEpoch(first.updateTime) : messageTime;
    node->icon = Overview::iconByType(2);
    node->centreIcon();
    node->articleTitle = first.title;
    node->articleId = first.articleId;
    node->channelId = first.channelId;
    node->content = json;
    if (!first.imgKey.isEmpty())
        node->setCover(getImage(first.articleId, first.imgKey, 0, false, QString(), 0, 0));
    node->infoText.setText(st::normalFont, lang(lng_message_channel_article), _textPlainOptions);
    node->timeText.setText(st::normalFont, clockText(node->time), _textPlainOptions);
    return node;
}

} // namespace

OverviewModelNode *OverviewModelArticleNodeFactory::create(int) {
    return articleNode(message->content(), message->uniqueId(), false, messageTime(message));
}

OverviewModelNode *OverviewModelHistoryArticleNodeFactory::create(int) {
    return articleNode(articleJson, QString(), true, QDateTime());
}

OverviewModelShareNode::OverviewModelShareNode(const QString &uid)
    : OverviewModelArticleNode(uid) {}

OverviewModelNode *OverviewModelShareNodeFactory::create(int) {
    const QJsonObject share = jsonObject(message->content());
    const QString url = field(share, "ov_share_web_url").trimmed();
    if (url.isEmpty()) return nullptr;
    auto *node = new OverviewModelShareNode(message->uniqueId());
    node->type = OverviewModelNode::TypeShare;
    node->time = messageTime(message);
    node->icon = Overview::iconByType(2);
    node->centreIcon();
    node->articleTitle = field(share, "ov_share_web_title");
    node->url = url;
    const QString thumb = field(share, "ov_share_web_thumb");
    if (!thumb.isEmpty())
        node->setCover(getImage(message->uniqueId(), thumb, 0, false, QString(), 0, 0));
    node->infoText.setText(st::normalFont, field(share, "ov_share_app_name"), _textPlainOptions);
    node->timeText.setText(st::normalFont, clockText(node->time), _textPlainOptions);
    return node;
}

void OverviewModelShareNode::openShare() {
    const QUrl page(url);
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    if (MainWidget *main = mainContent()) main->openUrl(url, true);
}

void OverviewModelShareNode::paintInfoLine(Painter &p, int x, int y) {
    p.setFont(st::normalFont->qfont);
    p.setPen(st::mediaInColor);
    const int room = width - x - margins.right() - spacing - timeText.maxWidth();
    infoText.drawLeftElided(p, x, y, qMax(0, room), width);
    const int x2 = x + qMin(room, infoText.maxWidth()) + spacing;
    timeText.drawLeftElided(p, x2, y, qMax(0, width - x2 - margins.right()), width);
}
