/*
 * Runs the side panel around a SideHistoryInner list: it switches the list between a topic and a
 * group member, places the panel, slides it and passes exports on. setTopic and setPeer empty the
 * list before they fill it, and empty arguments only clear it. The mode they set decides how
 * setBoundings uses its area, and animationShow slides to the geometry set by then. Scrolling and
 * each loaded page both lead to onScrolled, which asks the list for older messages.
 */
#include "main/sidebarwidget.h"

#include "app/AppResources.h"
#include "app/savefilename.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainplaceholders.h"
#include "main/mainwidget.h"
#include "main/sidehistoryinner.h"
#include "main/topicbar.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/scrollarea.h"

#include <QPaintEvent>
#include <QPropertyAnimation>

namespace {

constexpr int kCloseRight = 14;
constexpr int kCloseTop = 13;
constexpr int kExportDotsMs = 1000;

} // namespace

SideBarWidget::SideBarWidget(MainWidget *parent)
    : MainSideBar(parent),
      _content(parent),
      _scroll(new ScrollArea(this, st::historyScroll, false)),
      _shadow(new PlainShadow(this, st::shadowColor)),
      _close(new ImageButton(this, *App::blackCloseIcon())),
      _topicBar(new TopicBar(this)),
      _exporting(new WaitingLabel(this, lang(lng_export_history_topic_exec), kExportDotsMs)) {
    // Keeps the list from taking the keyboard focus.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _inner = new SideHistoryInner(this, _scroll);
    _scroll->setWidget(_inner);
    // Both headers start hidden; setTopic shows the topic bar and setPeer the close button, each
    // hiding the other.
    _close->hide();
    _topicBar->hide();
    _exporting->hide();

    connect(_scroll, &ScrollArea::scrolled, this, &SideBarWidget::onScrolled);
    // A loaded page runs the same check as scrolling, so pages follow one another without user
    // input until enough content lies above the viewport or the list has no more to load.
    connect(_inner, &SideHistoryInner::msgLoaded, this, &SideBarWidget::onScrolled);
    connect(_inner, &SideHistoryInner::heightChangeOffset, this,
            &SideBarWidget::onHeightChangeOffset);
    connect(_inner, &SideHistoryInner::startExportTopic, this, &SideBarWidget::onStartExportTopic);
    connect(_inner, &SideHistoryInner::finishExportTopic, this,
            &SideBarWidget::onFinishExportTopic);
    connect(_close, &ImageButton::clicked, this, &SideBarWidget::onSideBarClose);
    connect(_topicBar, &TopicBar::goBack, this, &SideBarWidget::onGoBack);
    connect(_topicBar, &TopicBar::exportTopic, this, &SideBarWidget::onExportTopic);
}

SideBarWidget::~SideBarWidget() {
    if (_slide) _slide->stop();
    // The scroll area lets its content go rather than delete it.
    delete _scroll;
    delete _inner;
}

QString SideBarWidget::sideBarWith() const { return _inner->with(); }

// Forgets the last area, so that the next setBoundings is applied even when it brings the same
// rectangle as before.
void SideBarWidget::reset() {
    _bounds = QRect();
    _wide = false;
}

void SideBarWidget::clear() {
    _inner->clearData();
    reset();
}

void SideBarWidget::setTopic(const QString &peer, const QString &topic) {
    if (peer.isEmpty() || topic.isEmpty()) {
        clear();
        return;
    }
    // The same conversation and topic again keep the loaded rows and the scroll position; only the
    // layout below is repeated.
    if (_inner->with() != peer || _inner->topic() != topic) {
        _inner->clearData();
        _close->hide();
        _topicBar->setBackTitle(topic);
        _topicBar->show();
        _inner->setTopic(peer, topic);
        _scroll->scrollToY(_inner->height());
    }
    // The topic bar may just have appeared, which moves the top of the list, while the panel's own
    // size need not have changed.
    resizeEvent(nullptr);
}

void SideBarWidget::setPeer(const QString &group, const QString &member) {
    if (group.isEmpty() || member.isEmpty()) {
        clear();
        return;
    }
    if (_inner->with() != group || _inner->peer() != member) {
        _inner->clearData();
        _close->show();
        _topicBar->hide();
        _inner->setPeer(group, member);
        // Lays the rows out at the real viewport width first, so that the height used for
        // scrolling is current.
        _inner->resetWidth(_scroll->width());
        _scroll->scrollToY(_inner->height());
    }
    resizeEvent(nullptr);
}

// The content has to be chosen first: in ModeEmpty the area is remembered but the panel does not
// move.
void SideBarWidget::setBoundings(const QRect &area, bool wide) {
    if (area == _bounds && wide == _wide) return;
    _bounds = area;
    _wide = wide;
    switch (_inner->type()) {
    case SideHistoryInner::ModeTopic: setGeometry(area); break;
    case SideHistoryInner::ModeMember:
        if (wide) {
            // The right three quarters of the area: the panel stays inside it.
            const int left = area.left() + area.width() - (area.width() * 3) / 4;
            // QRect::right() is left + width - 1, hence the + 1. An area at x 100 with width 800
            // gives left = 100 + 800 - 600 = 300 and a width of 899 + 1 - 300 = 600.
            setGeometry(left, area.top(), area.right() + 1 - left, area.height());
        } else {
            setGeometry(area);
        }
        break;
    default: break;
    }
}

void SideBarWidget::startSlide(const QRect &from, const QRect &to, bool closing) {
    // Two slides must not write the geometry at once. A slide stopped part way does not emit
    // finished, so a close that is cut off here sends no closeFinished.
    if (_slide) _slide->stop();
    auto *slide = new QPropertyAnimation(this, "geometry", this);
    slide->setDuration(kSlideMs);
    slide->setStartValue(from);
    slide->setEndValue(to);
    if (closing) {
        // The panel gets its resting geometry back before closeFinished is sent, because
        // animationShow takes the current geometry as its target.
        const QRect rest = from;
        connect(slide, &QPropertyAnimation::finished, this, [this, rest] {
            setGeometry(rest);
            emit closeFinished();
        });
    }
    _slide = slide;
    // The animation deletes itself once it stops; _slide is a QPointer and turns null with it.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void SideBarWidget::animationShow() {
    if (!isHidden()) return;
    show();
    const QRect to = geometry();
    // Starts one full panel width to the right of the target: a panel 600 wide resting at x 300
    // comes in from x 900.
    startSlide(to.translated(to.width(), 0), to, false);
}

void SideBarWidget::animationClose() {
    const QRect from = geometry();
    // A panel 600 wide moves 590 to the right, as kCloseShortBy is 10.
    startSlide(from, from.translated(from.width() - kCloseShortBy, 0), true);
}

void SideBarWidget::removeMsgByID(const QString &uid) { _inner->removeMsgByID(uid); }

void SideBarWidget::onSideBarClose() {
    // Empty ids go through clear(), so the list is already empty and sideBarWith() reports nobody
    // while the panel slides out.
    setPeer(QString(), QString());
    animationClose();
}

void SideBarWidget::onGoBack() {
    setTopic(QString(), QString());
    animationClose();
}

void SideBarWidget::onScrolled() {
    // Loads ahead of the user: in a viewport 500 high, older messages are requested once fewer
    // than 1500 pixels remain above it.
    if (_scroll->scrollTop() < 3 * _scroll->height()) _inner->loadMore();
}

void SideBarWidget::onHeightChangeOffset(int offset) {
    // Older rows are added at the top, so scrolling by the same growth keeps the visible rows in
    // place: from 200, a growth of 900 leads to 1100.
    _scroll->scrollToY(_scroll->scrollTop() + offset);
}

void SideBarWidget::onStartExportTopic() {
    _exporting->show();
    _exporting->raise();
}

void SideBarWidget::onFinishExportTopic() {
    _exporting->hide();
    // The list stores its result before it sends the signal; an empty path stands for a failed
    // export.
    if (_inner->lastExportResult().isEmpty()) {
        Ui::showLayer(new InformBox(lang(lng_export_topic_failed)));
    }
}

QString SideBarWidget::exportFileName(const QString &topic) {
    // The extension is added before the cleaning, so the whole name passes through it.
    return App::cleanReceivedFileName(topic + QStringLiteral(".txt"));
}

void SideBarWidget::onExportTopic() {
    if (_inner->isExporting()) {
        Ui::showLayer(new InformBox(lang(lng_export_history_topic_exec_and_waiting), QString(),
                                    st::defaultBoxButton));
        return;
    }
    const QString topic = _inner->topic();
    QString path;
    const QString filter = QStringLiteral("Comma Separated Value (*.txt);;") + cFileFilterAll();
    if (!filedialogGetSaveFile(path, lang(lng_save_file), filter, exportFileName(topic))) return;
    if (path.isEmpty()) return;
    // Does nothing if the list has lost its conversation or topic by the time the dialog returns.
    _inner->exportTopicTo(path);
}

void SideBarWidget::resizeEvent(QResizeEvent *) {
    const int line = int(st::lineWidth);
    _shadow->setGeometry(0, 0, line, height());
    int top = 0;
    // isHidden() asks for the bar's own state, so the layout also holds while the panel itself is
    // not on screen yet.
    if (!_topicBar->isHidden()) {
        _topicBar->setGeometry(line, 0, width() - line, int(st::topBarHeight));
        top = _topicBar->height();
    }
    _scroll->setGeometry(line, top, width() - line, height() - top);
    _inner->resetWidth(_scroll->width());
    // Makes a short list at least as high as the viewport.
    _inner->setMinHeight(_scroll->height());
    _close->raise();
    _close->moveToRight(kCloseRight, kCloseTop, width());
    _exporting->raise();
    _exporting->move(width() - _exporting->width(), _scroll->y());
}

void SideBarWidget::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const int barHeight = int(st::topBarHeight);
    const int contentHeight = _content ? _content->height() : height();
    // Leaves out the strip of the top bar's height and takes the lower edge from the content area
    // rather than from the panel.
    const QRect area(0, barHeight, width(), contentHeight - barHeight);
    const QRect damaged = e->rect().intersected(area);
    if (damaged.isEmpty()) return;
    p.setClipRect(damaged);
    paintChatBackground(p, _content, area);
}

QPropertyAnimation *SideBarWidget::slide() const { return _slide.data(); }
