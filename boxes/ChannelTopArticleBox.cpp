#include "boxes/ChannelTopArticleBox.h"

#include "app/AppResources.h"
#include "app/LinkTargets.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "boxes/FlexWindowPlacement.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "storage/localstorage.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/widgets/flatbutton.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPaintEvent>

#include <utility>

namespace {

constexpr int kTopArticleTitleChars = 100;

int topArticleTextWidth() {
    return int(st::topArticleBoxWidth) - int(st::topArticleItemLeft) -
           int(st::topArticleImagTextSkip) - st::topArticleImagSize.width() -
           int(st::topArticleImagSizeRight);
}

} // namespace

ChannelTopArticleListViewItem::ChannelTopArticleListViewItem(const QString &articleId)
    : _article(articleId) {}

QString ChannelTopArticleListViewItem::cutTitle(const QString &title, const style::Font &font,
                                                int width, int *height) {
    QString s = title.left(kTopArticleTitleChars);
    // A title longer than it may be shows that it goes on, even when its first characters fit.
    QString shown = title.size() > kTopArticleTitleChars ? s + QStringLiteral("...") : s;
    Text text(width);
    text.setText(font, shown, _textPlainOptions);
    int h = text.minHeight();
    while (s.size() >= 3) {
        h = text.countHeight(width);
        if (h <= 2 * font->height) break;
        s.chop(1);
        shown = s + QStringLiteral("...");
        text.setText(font, shown, _textPlainOptions);
        h = text.countHeight(width);
    }
    if (height) *height = h;
    return shown;
}

void ChannelTopArticleListViewItem::paint(Painter &p, const ListViewRow *row) {
    const int rowWidth = row->width();
    const int rowHeight = row->height();
    const int boxWidth = int(st::topArticleBoxWidth);
    const int left = (rowWidth - boxWidth) / 2;
    p.fillRect(left, 1, boxWidth, rowHeight - 1, st::topArticleContainerBG->brush);
    p.setPen(st::boxScrollShadowBg);
    p.drawLine(left, rowHeight - 1, left + boxWidth, rowHeight - 1);

    const int textLeft = left + int(st::topArticleItemLeft);
    const int textWidth = topArticleTextWidth();
    if (_layoutWidth != boxWidth) {
        _layoutWidth = boxWidth;
        _shownTitle = cutTitle(_article.title(), st::topArticleItemTitleFont, qMax(textWidth, 1),
                               &_titleHeight);
    }
    if (textWidth > 0) {
        Text title(textWidth);
        title.setText(st::topArticleItemTitleFont, _shownTitle, _textPlainOptions);
        const Text channel(st::topArticleItemChannelNameFont,
                           App::clipsStringToWidthTail(_article.channelName(), textWidth,
                                                       st::topArticleItemChannelNameFont),
                           _textPlainOptions);
        const int y = (rowHeight - _titleHeight - int(st::topArticleTextChannelNameSkip) -
                       channel.minHeight()) /
                      2;
        p.setPen(st::topArticleItemTitleFontColor);
        title.drawLeft(p, textLeft, y, textWidth, rowWidth);
        p.setPen(st::topArticleItemChannelNameFontColor);
        channel.drawLeftElided(p, textLeft,
                               y + _titleHeight - st::contactsStatusFont->descent +
                                   int(st::topArticleTextChannelNameSkip),
                               textWidth, rowWidth);
    }

    const ImagePtr img = _article.img();
    Image *picture = img.get();
    if (!picture || _article.imgKey().isEmpty()) return;
    if (!picture->loaded()) {
        picture->load(false, true);
        return;
    }
    const QSize box = st::topArticleImagSize;
    const ChannelArticleCrop crop =
        channelArticleCrop(QSize(picture->width(), picture->height()), box);
    if (crop.isEmpty()) return;
    const int factor = cIntRetinaFactor();
    const QRect source(crop.source.topLeft() * factor, crop.source.size() * factor);
    const int x = (rowWidth + boxWidth) / 2 - box.width() - int(st::topArticleImagSizeRight);
    p.drawPixmap(QPoint(x, (rowHeight - box.height()) / 2),
                 picture->pix(crop.scaled.width(), crop.scaled.height()), source);
}

ChannelTopArticleListView::ChannelTopArticleListView(QWidget *parent)
    : TWidget(parent), _listView(this, this, this) {
    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
}

ChannelTopArticleListView::~ChannelTopArticleListView() {
    qDeleteAll(_records);
    _records.clear();
}

void ChannelTopArticleListView::init() {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::queryChannelTopArticleResult, this,
                &ChannelTopArticleListView::queryChannelTopArticleResult, Qt::UniqueConnection);
    }
    connect(&_listView, &ListView::scrolled, this, &ChannelTopArticleListView::onScrolled,
            Qt::UniqueConnection);
    _order.clear();
    _listView.move(0, 0);
    _listView.init();
}

void ChannelTopArticleListView::preloadTopArticle() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    // An answer may come within the send (a local stand-in answers at once), before its id is
    // known here: it waits until the send returns and is then taken as any other.
    _sendingPage = true;
    const QString id =
        manager ? manager->queryChannelTopArticle(quint64(_order.size() + 1), quint64(kPageLength))
                : QString();
    _sendingPage = false;
    _pendingId = id;
    const QList<EarlyAnswer> early = std::exchange(_earlyAnswers, {});
    for (const EarlyAnswer &answer : early)
        queryChannelTopArticleResult(answer.id, answer.articlesJson, answer.total, answer.errorcode,
                                     QString());
}

void ChannelTopArticleListView::onScrolled() {
    bool ask = false;
    {
        QMutexLocker lock(&_mutex);
        if (_pagingStopped) return;
        const int height = _listView.listViewHeight();
        const int bottom = _listView.currentListViewBottomPos();
        if (height - bottom < 3 * _listView.height()) {
            _pagingStopped = true;
            ask = true;
        }
    }
    // Sent outside the lock: the answer's handling takes it again.
    if (ask) preloadTopArticle();
}

void ChannelTopArticleListView::queryChannelTopArticleResult(QString id, QString articlesJson,
                                                             quint64 total, int errorcode,
                                                             QString info) {
    Q_UNUSED(info);
    if (_sendingPage) {
        _earlyAnswers.append({id, articlesJson, total, errorcode});
        return;
    }
    if (id.isEmpty() || id != _pendingId || errorcode != 0) return;
    _pendingId.clear();
    if (int(total) != _total) {
        _total = int(total);
        update();
    }
    parseItemFromArticleString(articlesJson);
}

void ChannelTopArticleListView::parseItemFromArticleString(const QString &text) {
    if (text.isEmpty()) return;
    {
        QMutexLocker lock(&_mutex);
        const QVector<ChannelArticleFields> page = readChannelArticles(text);
        if (page.size() > kPageLength - 1) _pagingStopped = false;
        for (const ChannelArticleFields &fields : page) {
            auto *record = new ChannelTopArticleListViewItem(fields.articleId);
            ChannelArticle &article = record->article();
            article.setTitle(fields.title);
            article.setImg(fields.imgKey);
            article.setDigest(fields.digest);
            article.setChannelID(fields.channelId);
            article.setUpdateTime(fields.updateTime);
            article.setChannelName(fields.channelName);
            if (fields.hasAllowForwarding) article.setAllowForwarding(fields.allowForwarding);
            _order.removeAll(fields.articleId);
            _order.append(fields.articleId);
            if (_records.contains(fields.articleId)) {
                delete record; // the first record of an article stays
            } else {
                _records.insert(fields.articleId, record);
            }
        }
    }
    // Outside the lock: the new layout runs the paging check at once.
    _listView.init();
    update();
}

QString ChannelTopArticleListView::backgroundText() const {
    // Only an empty list has a word of its own: once there are rows, the end row speaks.
    if (!_order.isEmpty()) return QString();
    return lang(_pendingId.isEmpty() ? lng_top_article_empty : lng_channel_filtering);
}

bool ChannelTopArticleListView::insideArticleBox(int x, int rowWidth) {
    const int boxWidth = int(st::topArticleBoxWidth);
    return x > (rowWidth - boxWidth) / 2 && x < (rowWidth + boxWidth) / 2;
}

int ChannelTopArticleListView::listViewCount(ListView *) {
    return _order.isEmpty() ? 0 : _order.size() + 1;
}

void ChannelTopArticleListView::refreashDimensionByWidth(ListView *list, int index, int) {
    if (ListViewRow *row = list->rowByIndex(index)) row->setHeight(st::topArticleItemHeight);
}

bool ChannelTopArticleListView::articleRow(ListView *list, int index,
                                           ChannelTopArticleListViewItem **record,
                                           ListViewRow **row) const {
    if (index < 0 || index >= _order.size()) return false;
    *row = list->rowByIndex(index);
    *record = _records.value(_order.at(index));
    return *row && *record;
}

void ChannelTopArticleListView::paintItem(Painter &p, ListView *list, int index, int) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row) return;
    p.fillRect(0, 0, row->width(), row->height(), st::topArticleBoxBG->brush);
    if (index < _order.size()) {
        ChannelTopArticleListViewItem *record = _records.value(_order.at(index));
        if (!record) return;
        if (!_currentId.isEmpty() && record->articleID() == _currentId) {
            p.fillRect(0, 1, row->width(), row->height() - 1, st::dlgActiveSecBG->brush);
        }
        record->paint(p, row);
        return;
    }
    p.setFont(st::noContactsFont);
    p.setPen(st::noContactsColor);
    p.drawText(QRect(0, int(st::topArticleResultTop), row->width(),
                     row->height() - int(st::topArticleResultTop)),
               style::al_top, lang(lng_top_article_no_result));
}

void ChannelTopArticleListView::mouseEventItemIndex(ListView *list, int index,
                                                    MouseEventType type) {
    if (type != MouseClick) return;
    ChannelTopArticleListViewItem *record = nullptr;
    ListViewRow *row = nullptr;
    if (!articleRow(list, index, &record, &row)) return;
    if (!insideArticleBox(list->mousePos().x(), row->width())) return;
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->openChannelArticelUrl(record->channelID(), record->articleID(),
                                       record->toContent());
    }
}

void ChannelTopArticleListView::decorateCursorByItemIndex(ListView *list, int index, MouseEventType,
                                                          Qt::CursorShape &shape) {
    ChannelTopArticleListViewItem *record = nullptr;
    ListViewRow *row = nullptr;
    if (!articleRow(list, index, &record, &row)) return;
    if (insideArticleBox(list->mousePos().x(), row->width())) shape = Qt::PointingHandCursor;
}

void ChannelTopArticleListView::paintEvent(QPaintEvent *) {
    const QString text = backgroundText();
    if (text.isEmpty()) return;
    Painter p(this);
    p.setFont(st::noContactsFont);
    p.setPen(st::noContactsColor);
    p.drawText(QRect(0, 0, width(), st::noContactsHeight), style::al_center, text);
}

void ChannelTopArticleListView::resizeEvent(QResizeEvent *) { _listView.setGeometry(rect()); }

ChannelTopArticleBox::ChannelTopArticleBox(int)
    : QWidget(nullptr),
      _list(new ChannelTopArticleListView(this)),
      _titleIcon(new ImageButton(this, *App::channelTopArticleIcon())),
      _minimize(new ImageButton(this, *App::titleMiniIcon())),
      _maximize(new ImageButton(this, *App::titleMaximizeIcon())),
      _restore(new ImageButton(this, *App::titleRestoreIcon())),
      _close(new ImageButton(this, *App::titleCloseIcon())),
      _titleShadow(new ScrollableBoxShadow(this)),
      _titleHeight(st::titleHeight) {
    setMinimumSize(int(st::topArticleBoxWidth) + 2, int(st::topArticleBoxMinHeight));
    _titleIcon->setCursor(Qt::ArrowCursor);
    _titleIcon->setDisabled(true);
    _list->init();
    setWindowTitle(lang(lng_top_article_title_button));
    if (TWindow *window = App::wnd()) setWindowIcon(window->windowIcon());
    setAttribute(Qt::WA_TranslucentBackground);
    for (ImageButton *button : {_minimize, _maximize, _restore, _close}) button->hide();
    if (MainScreen *content = App::main()) {
        connect(content, &MainScreen::securityModeChange, this,
                &ChannelTopArticleBox::onSecurityModeChange);
    }
    _list->setVisible(cSecurityMode());
    const QSize size = defaultSize();
    if (FlexWindowPlacement::restore(this, cTopArticleWindowPos(), size.width(), size.height())) {
        onMaxSize();
    }
}

ChannelTopArticleBox::~ChannelTopArticleBox() {
    const TFlexWindowPos saved =
        FlexWindowPlacement::atClose(cTopArticleWindowPos(), FlexWindowPlacement::placedRect(this));
    cSetTopArticleWindowPos(saved);
    if (saved.init) Local::writeSettings();
}

QSize ChannelTopArticleBox::defaultSize() {
    return QSize(int(st::topArticleBoxWidth) + convertScale(180),
                 int(st::topArticleBoxMinHeight) + convertScale(400));
}

void ChannelTopArticleBox::onClose() {
    if (_closing) return;
    _closing = true;
    if (TWindow *window = App::wnd()) window->activate();
    close();
    deleteLater();
}

void ChannelTopArticleBox::onMinisize() { setWindowState(Qt::WindowMinimized); }

void ChannelTopArticleBox::onMaxSize() { setWindowState(Qt::WindowMaximized); }

void ChannelTopArticleBox::onRestore() { setWindowState(Qt::WindowNoState); }

void ChannelTopArticleBox::onSecurityModeChange() {
    _list->setVisible(cSecurityMode());
    update();
}

void ChannelTopArticleBox::mouseReleaseEvent(QMouseEvent *e) {
    _dragMode = 0;
    _dragOrigin = QPoint();
    setCursor(Qt::ArrowCursor);
    if (!rect().contains(e->pos())) setMouseTracking(false);
}

void ChannelTopArticleBox::enterEvent(QEvent *) { setMouseTracking(true); }

void ChannelTopArticleBox::leaveEvent(QEvent *) { setMouseTracking(false); }

void ChannelTopArticleBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(0, 0, width(), st::boxTitleHeight,
               cSecurityMode() ? st::boxBlueTitleSecBg->brush : st::boxBlueTitleBg->brush);
    p.fillRect(0, _titleHeight, width(), height() - _titleHeight, st::topArticleBoxBG->brush);
    p.setFont(st::boxTitleFont);
    p.setPen(st::white);
    const QString title = lang(lng_top_article_title_button);
    const int titleWidth = st::boxTitleFont->width(title);
    p.drawText((width() - titleWidth) / 2,
               (_titleHeight - st::boxTitleFont->height) / 2 + st::boxTitleFont->ascent, title);
    p.setPen(st::shadowColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ChannelTopArticleBox::resizeEvent(QResizeEvent *) {
    _titleIcon->move(st::titleIconPos.x(), (_titleHeight - _titleIcon->height()) / 2);
    const int delta = int(st::sysBtnDelta);
    int right = width() - delta;
    _close->move(right - _close->width(), (_titleHeight - _close->height()) / 2);
    right -= _close->width() + delta / 2;
    _maximize->move(right - _maximize->width(), (_titleHeight - _maximize->height()) / 2);
    _restore->move(right - _restore->width(), (_titleHeight - _restore->height()) / 2);
    right -= _maximize->width() + delta / 2;
    _minimize->move(right - _minimize->width(), (_titleHeight - _minimize->height()) / 2);
    _titleShadow->setGeometry(0, _titleHeight, width(), st::lineWidth);
    const int listWidth = width() - convertScale(10);
    _list->resize(listWidth, height() - _titleHeight - convertScale(3));
    _list->move((width() - listWidth) / 2, _titleHeight);
}

void ChannelTopArticleBox::closeEvent(QCloseEvent *e) {
    QWidget::closeEvent(e);
    e->accept();
    onClose();
}

void ChannelTopArticleBox::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    e->accept();
    if (windowState() & Qt::WindowMinimized) return;
    cSetTopArticleWindowPos(FlexWindowPlacement::withState(cTopArticleWindowPos(), windowState()));
}
