/*
 * Shows one poll and turns clicks on it into requests to the XMPP manager. reset() takes a record,
 * works out whether the user may still vote, fills the controls and ends in layout(), which stacks
 * them from top to bottom and sets the pane's height. The option list calls back for its row
 * count, row heights, painting and mouse events; the answers come from _poll, _optionTexts and
 * _selection, so these have to agree before the list is rebuilt. Submitting leaves _poll and
 * _canVote as they are: a later reset() brings the new state.
 */
#include "boxes/GroupVoteInfoWidget.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "boxes/AttachmentDownloadWidget.h"
#include "boxes/GroupTaskBox.h"
#include "boxes/GroupVoteInfoResultWidget.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <climits>

namespace {

constexpr int kOptionPointSize = 15;

// Works on a copy of the QFont, so the shared style font keeps its own size.
QFont sizedFont(const style::Font &font, int points) {
    QFont out = font->qfont;
    out.setPointSize(points);
    return out;
}

// Row heights are measured and option texts painted with this same font; if the two differed,
// wrapped text would no longer fit the height computed for its row.
QFont optionFont() { return sizedFont(st::contactsNameFont, kOptionPointSize); }

// Where a row's count of votes starts: at its right end, before the margin and the scroll bar.
int countLeft(const ListViewRow *row, const QString &count) {
    // The width is measured in contactsNameFont, so the count has to be painted in that font too.
    // With a row of 400, a right margin of 5, a text 50 wide and a scroll bar of 10, the count
    // starts at 335.
    return row->width() - row->marginRight() - st::contactsNameFont->width(count) -
           int(st::historyScroll.width);
}

// Height of the text once wrapped at word boundaries to the given width. The rectangle is as tall
// as an int allows so that height never limits the wrapping, and a width of zero or less, as a
// very narrow row can yield, is raised to 1.
int optionTextHeight(const QString &text, int width) {
    return QFontMetrics(optionFont())
        .boundingRect(QRect(0, 0, qMax(width, 1), INT_MAX), Qt::TextWordWrap, text)
        .height();
}

// Null when there is no peer registry yet, so callers have to check the result.
Xmpp::User *registryUser(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->user(name) : nullptr;
}

Xmpp::Group *registryGroupOf(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->group(name) : nullptr;
}

// A free function because its result is an argument of the base constructor, which runs before any
// member of the pane exists.
GroupTaskInfoWidget::Look pollLook() {
    GroupTaskInfoWidget::Look look;
    look.marginLeft = st::voteStyleVoteInfoMarginLeft;
    look.marginTop = st::voteStyleVoteInfoMarginTop;
    look.marginRight = st::voteStyleVoteInfoMarginRight;
    look.avatarSize = st::voteStyleVoteInfoAvatarSize;
    look.skip = st::voteStyleSkip;
    look.downloadHeight = st::voteStyleVoteInfoDownloadHeight;
    look.subjectMinHeight = st::voteStyleVoteInfoSubjectMinHeight;
    look.subjectMaxHeight = st::voteStyleVoteInfoSubjectMaxHeight;
    look.closeText = lang(lng_group_vote_close_vote);
    look.attachmentText = lang(lng_group_vote_attachment_label);
    look.deleteText = lang(lng_group_vote_delete);
    look.feedbackPlaceholder = lang(lng_group_vote_feedback_ph);
    return look;
}

} // namespace

GroupVoteInfoWidget::GroupVoteInfoWidget(GroupTaskBox *host)
    : GroupTaskInfoWidget(host, pollLook()),
      _type(new QLabel(this)),
      _count(new QLabel(this)),
      _pollers(new LinkButton(this, QString(), st::btnDefLink)),
      _unpollers(new LinkButton(this, QString(), st::btnDefLink)),
      _export(new LinkButton(this, lang(lng_group_vote_export_feedback), st::btnDefLink)),
      _vote(new FlatButton(this, lang(lng_group_vote), st::groupNewVoteButton)),
      _modify(new LinkButton(this, lang(lng_group_vote_modiry_feedback), st::btnDefLink)),
      _options(new ListView(this, this, this)),
      _details(new LinkButton(nullptr, lang(lng_box_show_profile), st::btnDefLink)) {
    // Plain text keeps Qt from guessing the format and reading a label's text as markup.
    for (QLabel *label : {_type, _count}) label->setTextFormat(Qt::PlainText);
    _feedback->setFixedHeight(int(st::voteStyleVoteInfoFeedbackHeight));
    _modify->hide();
    // The link was created without a parent and is handed to the list here; on hover it is placed
    // by the row's own coordinates, so it has to live where the rows do.
    _options->addWidgetToInner(_details);
    _details->hide();

    connect(_refresh, &Button::clicked, this, &GroupVoteInfoWidget::onRefreshVote);
    connect(_delete, &Button::clicked, this, &GroupVoteInfoWidget::onDeleteVote);
    connect(_pollers, &Button::clicked, this, &GroupVoteInfoWidget::onShowAllPollers);
    connect(_unpollers, &Button::clicked, this, &GroupVoteInfoWidget::onShowAllUnpollers);
    connect(_export, &Button::clicked, this, &GroupVoteInfoWidget::onExportFeedback);
    connect(_close, &Button::clicked, this, &GroupVoteInfoWidget::onCloseVote);
    connect(_vote, &Button::clicked, this, &GroupVoteInfoWidget::onVote);
    connect(_details, &Button::clicked, this, &GroupVoteInfoWidget::onDeatils);
    connect(_modify, &Button::clicked, this, &GroupVoteInfoWidget::onModifyFeedback);
    connect(_subject, &ScrollableLabel::resized, this, &GroupVoteInfoWidget::onSubjectResize);
    _options->init();
    // The filter shows and hides the details link as the mouse enters and leaves the list, and
    // lays the pane out again when the list is resized.
    _options->installEventFilter(this);
    // Comes last because clear() touches nearly every control and runs layout(), so all of them
    // must have been created. As a virtual call inside a constructor it runs this class's version.
    clear();
}

GroupVoteInfoWidget::~GroupVoteInfoWidget() = default;

// Looks a control up by its exact name, compared by content. An unknown name gives null.
QWidget *GroupVoteInfoWidget::control(const char *name) const {
    const QByteArray n(name);
    if (n == "refresh") return _refresh;
    if (n == "close") return _close;
    if (n == "delete") return _delete;
    if (n == "count") return _count;
    if (n == "pollers") return _pollers;
    if (n == "unpollers") return _unpollers;
    if (n == "export") return _export;
    if (n == "vote") return _vote;
    if (n == "modify") return _modify;
    if (n == "attachments") return _attachmentLabel;
    if (n == "feedbackTitle") return _feedbackTitle;
    if (n == "type") return _type;
    if (n == "name") return _name;
    if (n == "status") return _status;
    if (n == "details") return _details;
    return nullptr;
}

QString GroupVoteInfoWidget::voteTooltip() const { return _voteTip; }

qint64 GroupVoteInfoWidget::currentTaskID() const {
    return _poll ? qint64(_poll->voteID) : kNoTask;
}

const GroupTaskInfo *GroupVoteInfoWidget::shownTask() const { return _poll; }

QString GroupVoteInfoWidget::actionGroup() const { return _host->groupName(); }

// Shows the given record, or leaves the pane exactly as it was if the record is not a poll or its
// originator is not in the registry. The pointer is kept, not copied, so the record has to outlive
// its display here. Calling it again for the same poll also drops the choices not yet sent and
// overwrites the feedback field.
void GroupVoteInfoWidget::reset(GroupTaskInfo *record) {
    auto *poll = qobject_cast<GroupVoteInfo *>(record);
    if (!poll) return;
    Xmpp::User *originator = registryUser(poll->originator);
    if (!originator) return;
    setFocus();
    // An error message survives a reset to the same poll, for instance after a refresh, but not a
    // change to another one.
    if (!_poll || _poll->voteID != poll->voteID) _error->hide();
    _poll = poll;
    // All three conditions are needed: a user who has voted can only edit the feedback, and with a
    // maximum of 0 no click could ever select an option.
    _canVote = poll->status == GroupVoteInfo::Running && !poll->result.myVotedResult &&
               poll->maxUserOptionCount > 0;
    QString note;
    // Has to run before the lines below, which show the note and the tooltip it fills in and test
    // _resultsVisible.
    takeAudience(*poll,
                 {lang(lng_group_vote_scan_self), lang(lng_group_vote_scan_self_tooltip),
                  lang(lng_group_vote_scan_initiator_tooltip),
                  lang(lng_group_vote_scan_owner_and_admin),
                  lang(lng_group_vote_scan_owner_and_admin_tooltip), lang(lng_group_vote_scan_all),
                  lang(lng_group_vote_scan_all_tooltip)},
                 note, _voteTip);
    _vote->setToolTip(_voteTip);
    _visibility->setText(note);
    _visibility->adjustSize();
    // While the user can vote, the same kind of information is offered as the vote button's
    // tooltip, so the label appears only afterwards. layout() leaves room for it only when it is
    // not hidden, so this is set before the layout calls.
    _visibility->setVisible(!_canVote && _resultsVisible);

    showHeader(*poll, originator->displayName(), GroupVoteInfo::VoteStatusToString(poll->status));
    _type->setText(poll->maxUserOptionCount == 1
                       ? QString(lang(lng_group_vote_type_single))
                       : QString(lng_group_vote_type_multi(
                             lt_number, QString::number(poll->maxUserOptionCount))));
    _type->adjustSize();
    _count->setText(lng_group_vote_poll_count(lt_number, poll->result.totalCount));
    _count->adjustSize();
    _pollers->setText(lng_group_vote_poller_count(lt_number, poll->result.pollers.size()));
    _unpollers->setText(lng_group_vote_unpoller_count(lt_number, poll->result.unpollers.size()));
    // Replaced before _options->init() below, so that listViewCount() already answers for the new
    // poll if the list asks.
    _optionTexts = poll->optionList;

    showAttachments(*poll, poll->voteID, _options->width());
    _feedbackTitle->setText(_canVote ? lang(lng_group_vote_feedback_title)
                                     : lang(lng_group_vote_my_feedback_title));
    _feedbackTitle->adjustSize();
    // Emptied first, so that text of the poll shown before does not remain when the user has no
    // stored feedback here.
    _feedback->setTextFast(QString());
    if (poll->result.myVotedResult && validString(poll->result.myVotedResult->feedback))
        _feedback->setTextFast(poll->result.myVotedResult->feedback);
    _options->init();
    // The selection holds indexes into the option texts, which mean nothing for another poll.
    _selection.clear();
    layout();

    const bool closed = poll->status == GroupVoteInfo::Closed;
    const bool running = poll->status == GroupVoteInfo::Running;
    // Also visible on a running poll that allows no choice, where there is no own vote;
    // onModifyFeedback() checks for that itself.
    _modify->setVisible(!_canVote && !closed);
    _feedback->show();
    _feedback->setReadOnly(closed);
    _delete->setVisible(_originator);
    for (QWidget *w : {static_cast<QWidget *>(_count), static_cast<QWidget *>(_pollers),
                       static_cast<QWidget *>(_unpollers), static_cast<QWidget *>(_export)})
        w->setVisible(_resultsVisible);
    _vote->setVisible(_canVote);
    _attachmentLabel->setVisible(!poll->attachmentList.isEmpty());
    _close->setVisible(running && _originator);
    _refresh->setVisible(running);
    layout();
    update();
}

// Returns to the state without a poll. _canVote becomes true here although nothing can be voted
// on, so handlers test _poll first instead of relying on that flag alone.
void GroupVoteInfoWidget::clear() {
    _poll = nullptr;
    _canVote = true;
    _originator = false;
    _resultsVisible = false;
    _visibility->clear();
    _visibility->hide();
    setFocus();
    for (QLabel *label : {_name, _status, _type, _count, _feedbackTitle}) label->clear();
    _subject->setText(QString());
    clearAttachments();
    _pollers->setText(QString());
    _unpollers->setText(QString());
    // Emptied before the list is initialised, so that the row callbacks find no option left to
    // measure or paint.
    _optionTexts.clear();
    _selection.clear();
    _options->init();
    _feedback->setTextFast(QString());
    _modify->hide();
    _error->hide();
    layout();
}

// The edit link is the lowest control, so its bottom edge plus two skips is the pane's height,
// even while the link is hidden. It has to be placed before this is called. An unchanged height
// causes no resize.
void GroupVoteInfoWidget::resizeHeight() {
    const int h = _modify->y() + _modify->height() + int(2 * st::voteStyleSkip);
    if (h != height()) resize(width(), h);
}

// Places the controls from top to bottom, each by the position and size of those before it, so the
// order of the steps matters and labels need adjustSize() before this runs. Hidden buttons keep
// their place; only the visibility note gives up its room.
void GroupVoteInfoWidget::layout() {
    const double R = st::voteStyleVoteInfoMarginRight, S = st::voteStyleSkip;
    const int W = width();
    layoutHeader();
    const int subjectBottom = _subject->y() + _subject->height();
    _type->move(_subject->x(), int(subjectBottom + 2 * S));
    _count->move(int(W - _count->width() - R), _type->y());
    if (!_optionTexts.isEmpty()) {
        if (ListViewRow *last = _options->rowByIndex(_optionTexts.size() - 1)) {
            // The list is as tall as its rows but at most five standard rows, after which it
            // scrolls. With a standard height of 40, three one-line rows give 120, while eight
            // rows reach down to 320 and are cut to 200.
            const int h =
                qMin(int(5 * st::voteStyleVoteInfoOptionItemHeight), last->y() + last->height());
            _options->setGeometry(_subject->x(), int(_type->y() + _type->height() + S),
                                  int(W - _subject->x() - R), h);
        }
    }
    const int listBottom = _options->y() + _options->height();
    _pollers->move(_subject->x(), int(listBottom + S));
    _unpollers->move(int(_pollers->x() + _pollers->width() + S), _pollers->y());
    _export->move(int(_unpollers->x() + _unpollers->width() + S), _pollers->y());
    // The right-hand buttons are placed from the edge inwards: the close button takes its position
    // from the delete button, so that one has to move first.
    _delete->move(int(W - _delete->width() - R), _pollers->y());
    _close->move(int(_delete->x() - _close->width() - S), _pollers->y());
    double y = _pollers->y() + _pollers->height() + S;
    _vote->move((W - _vote->width()) / 2, int(y));
    // While voting is possible the error sits under the vote button and the rest moves down past
    // that button. Otherwise the button is hidden, its room is given up, and the error is placed
    // level with the edit link further down.
    if (_canVote) {
        y += _vote->height() + 2 * S;
        _error->move((W - _error->width()) / 2, int(_vote->y() + _vote->height() + S / 2));
    } else {
        y += S;
    }
    if (!_visibility->isHidden()) {
        _visibility->move(_subject->x(), int(y));
        y += _visibility->height() + 2 * S;
    }
    y = layoutAttachments(y);
    _feedbackTitle->move(_subject->x(), int(y));
    // Takes its width from the list, so the list's geometry has to be set earlier in this method.
    _feedback->setGeometry(_subject->x(), int(_feedbackTitle->y() + _feedbackTitle->height() + S),
                           _options->width(), int(st::voteStyleVoteInfoFeedbackHeight));
    _modify->move(_feedback->x(), int(_feedback->y() + _feedback->height() + S));
    if (!_canVote) _error->move((W - _error->width()) / 2, _modify->y());
    resizeHeight();
    update();
}

// ---- option list ----

int GroupVoteInfoWidget::textLeft() const {
    return st::contactsCheckPosition.x() + st::contactsCheckActiveIcon.pxWidth() + 10;
}

// What remains for the text after the tick column, the item inset, the scroll bar and the margin.
// Can be zero or negative in a very narrow row; the code that measures and paints raises it to at
// least 1.
int GroupVoteInfoWidget::textWidth(int rowWidth, int rightMargin) const {
    return int(rowWidth - textLeft() - st::voteStyleVoteInfoOptionItemLeft -
               st::contactsScroll.width - rightMargin);
}

quint32 GroupVoteInfoWidget::countAt(int index) const {
    if (!_poll || index < 0 || index >= _poll->result.optionCountList.size()) return 0;
    return _poll->result.optionCountList.at(index);
}

bool GroupVoteInfoWidget::ownChose(int index) const {
    return _poll && _poll->result.myVotedResult &&
           _poll->result.myVotedResult->optionIndexList.contains(quint32(index));
}

// Share of the row that the option's votes take, rounded down. With 3 of 4 votes and a row of 200
// the bar is 150; a count of 9 against a total of 4 would give 450 and is cut to 200. A total of
// zero is turned away before the division.
int GroupVoteInfoWidget::barWidth(int index, int rowWidth) const {
    if (!_poll || _canVote || !_resultsVisible || _poll->result.totalCount <= 0) return 0;
    // 64-bit product, clamped: a count above the total must not paint past the row.
    const qint64 bar = qint64(countAt(index)) * rowWidth / _poll->result.totalCount;
    return int(qBound<qint64>(0, bar, rowWidth));
}

int GroupVoteInfoWidget::listViewCount(ListView *) { return _optionTexts.size(); }

// Sets the row's margins and its height from the wrapped text. paintItem() repeats the text
// measurement with the margin set here, so both have to keep using textWidth() and
// optionTextHeight().
void GroupVoteInfoWidget::refreashDimensionByWidth(ListView *list, int index, int width) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row || index < 0 || index >= _optionTexts.size()) return;
    const int side = int(st::voteStyleSkip / 2);
    row->setMargin(QMargins(side, 0, side, 0));
    const int textW = textWidth(width, side);
    const int minHeight = QFontMetrics(optionFont()).height();
    // The standard height holds one line of text; taking that line off and adding the real text
    // height keeps the same padding for longer options. With a standard of 40 and lines of 20, a
    // text of three lines gives 40 - 20 + 60 = 80.
    row->setHeight(int(st::voteStyleVoteInfoOptionItemHeight) - minHeight +
                   optionTextHeight(_optionTexts.at(index), textW));
}

// Paints in layers: background, selection or bar, hover tint, tick, text, count and separator.
// Later layers lie on top, so the fills have to stay ahead of the text.
void GroupVoteInfoWidget::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list->rowByIndex(index);
    if (!row || index < 0 || index >= _optionTexts.size()) return;
    const int w = row->width(), h = row->height();
    const QRect full(0, 1, w, h - 1);
    p.fillRect(full, st::voteSelectOptionBGColor->brush);
    if (_canVote) {
        if (_selection.contains(quint32(index))) p.fillRect(full, st::voteSelectOptionColor->brush);
    } else if (const int bar = barWidth(index, w)) {
        p.fillRect(0, 1, bar, h - 1, st::voteSelectOptionColor->brush);
    }
    // Almost transparent black, so a selection or bar underneath still shows through.
    if (paintType & PaintHover) p.fillRect(full, QColor(0, 0, 0, 10));
    // Before voting the tick follows the clicks not yet sent; afterwards it follows the answer
    // stored in the record.
    const bool ticked = _canVote ? _selection.contains(quint32(index)) : ownChose(index);
    if (ticked) {
        const QPixmap &icon = *App::voteOptionCheckIcon();
        // On a retina screen the pixmap has twice as many pixels as it takes up, so half its
        // height is used to centre it.
        const int iconH = cRetina() ? icon.height() / 2 : icon.height();
        p.drawPixmap(st::contactsCheckPosition.x(), (h - iconH) / 2, icon);
    }
    const int textW = textWidth(w, row->marginRight());
    const QString &text = _optionTexts.at(index);
    const int textH = optionTextHeight(text, textW);
    p.setFont(optionFont());
    p.setPen(st::linksDateColor->pen);
    p.drawText(QRect(textLeft(), (h - textH) / 2, qMax(textW, 1), textH),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    // Depends on _resultsVisible alone, so someone who may see the results gets the counts even
    // before voting.
    if (_resultsVisible) {
        const QString count = lng_group_vote_poll_count(lt_number, countAt(index));
        p.setFont(st::contactsNameFont);
        p.drawText(countLeft(row, count), 15 + st::contactsNameFont->ascent, count);
    }
    p.setPen(st::boxScrollShadowBg->pen);
    p.drawLine(int(st::voteStyleSkip), h - 1,
               int(w - st::contactsScroll.width - row->marginRight()), h - 1);
}

// A click changes the selection while voting is possible, and later opens the list of those who
// chose the option, if the results are visible. Hovering moves the details link to the row.
void GroupVoteInfoWidget::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (!_poll || !list->rowByIndex(index) || index < 0 || index >= _optionTexts.size()) return;
    if (type == MouseClick) {
        if (_canVote) {
            const quint32 option = quint32(index);
            if (_selection.contains(option)) {
                _selection.removeAll(option);
            } else {
                // At the maximum the oldest choice makes room for the new one. With a maximum of 2
                // and options 0 and 3 chosen, a click on 5 drops 0 and leaves 3 and 5; with a
                // maximum of 1 the rows behave like radio buttons. The dropped row is repainted as
                // well, or its tick would stay on screen.
                if (quint32(_selection.size()) >= _poll->maxUserOptionCount &&
                    !_selection.isEmpty()) {
                    const quint32 dropped = _selection.takeFirst();
                    list->updateAt(int(dropped));
                }
                if (quint32(_selection.size()) < _poll->maxUserOptionCount)
                    _selection.append(option);
            }
            list->updateAt(index);
        } else if (_resultsVisible) {
            showOptionDetails(index);
        }
    } else if (type == MouseHover && _resultsVisible) {
        ListViewRow *row = list->rowByIndex(index);
        // Its place, unless the row's count reaches it: then a skip before the count, so that
        // the two never read as one ("Profile0 votes").
        const QString count = lng_group_vote_poll_count(lt_number, countAt(index));
        // In a row of 400 with a detail offset of 120 the usual place is 280. If the count starts
        // at 335, the skip is 10 and the link is 60 wide, the second value is 265 and wins.
        const int x = qMin(int(row->width() - st::voteStyleVoteInfoDetailRight),
                           countLeft(row, count) - int(st::voteStyleSkip) - _details->width());
        _details->move(x, row->y() + (row->height() - _details->height()) / 2);
        // The single link serves all rows, so it carries the index of the row it was last moved
        // to; onDeatils() reads it back when the link is clicked.
        _details->setProperty("group_vote_target_index", index);
    }
}

// The hand appears just where a click can have an effect; elsewhere the shape passed in is left
// alone.
void GroupVoteInfoWidget::decorateCursorByItemIndex(ListView *, int index, MouseEventType,
                                                    Qt::CursorShape &shape) {
    if (_poll && (_canVote || _resultsVisible) && index >= 0 && index < _optionTexts.size())
        shape = Qt::PointingHandCursor;
}

QColor GroupVoteInfoWidget::listviewBackgroup(ListView *) { return Qt::white; }

// Row heights have changed, and the list's own height and everything below it depend on the bottom
// of the last row.
void GroupVoteInfoWidget::refreshedItemsDimension() { layout(); }

// Returns false in all cases, so the list still handles its events itself. The layout on a resize
// sets the list's geometry again; Qt sends no further resize event once the size stays the same,
// which ends the cycle.
bool GroupVoteInfoWidget::eventFilter(QObject *object, QEvent *event) {
    if (object->inherits("ListView")) {
        if (event->type() == QEvent::Enter && _resultsVisible) {
            _details->show();
        } else if (event->type() == QEvent::Leave && !_details->isHidden()) {
            _details->hide();
        } else if (event->type() == QEvent::Resize) {
            layout();
        }
    }
    return false;
}

// ---- actions ----

void GroupVoteInfoWidget::onVote() {
    if (!_poll) return;
    if (!cSecurityMode()) {
        showError(lang(lng_group_vote_submit_error_in_plain_mode));
        return;
    }
    const QString feedback = _feedback->getLastText().trimmed();
    if (_selection.isEmpty()) {
        showError(lang(lng_group_vote_error_not_select));
        return;
    }
    if (feedback.size() > kFeedbackLimit) {
        showError(lang(lng_group_vote_error_feedback_too_long));
        return;
    }
    _error->hide();
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->groupVoteSubmit(_host->groupName(), _poll->voteID, _selection, feedback);
}

// Sends the vote again with the options already stored, so only the feedback changes. Needs an own
// vote in the record. Both texts are compared trimmed: a stored "ok " and a typed "ok" count as no
// change. An empty text is accepted and replaces the earlier feedback.
void GroupVoteInfoWidget::onModifyFeedback() {
    if (!_poll || !_poll->result.myVotedResult) return;
    const QString feedback = _feedback->getLastText().trimmed();
    if (feedback.size() > kFeedbackLimit) {
        showError(lang(lng_group_vote_error_feedback_too_long));
        return;
    }
    if (feedback == _poll->result.myVotedResult->feedback.trimmed()) {
        showError(lang(lng_group_vote_submit_nochange));
        return;
    }
    _error->hide();
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->groupVoteSubmit(_host->groupName(), _poll->voteID,
                                 _poll->result.myVotedResult->optionIndexList, feedback);
}

void GroupVoteInfoWidget::onRefreshVote() {
    if (!_poll) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->queryGroupVote(_host->groupName(), _poll->voteID);
}

void GroupVoteInfoWidget::onCloseVote() {
    // The button is hidden from anyone but the originator, but the slot is public, so the
    // condition is tested again here. The group and id that are sent are those passed to the
    // callback, not read from the pane.
    if (!_poll || !_originator) return;
    confirm(lang(lng_group_vote_close_vote_inform), [](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->closeGroupVote(group, id);
    });
}

void GroupVoteInfoWidget::onDeleteVote() {
    if (!_poll || !_originator) return;
    confirm(lang(lng_group_vote_delete_vote_inform), [](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->deleteGroupVote(group, id);
    });
}

// Reads _poll without a check, so callers have to make sure a poll is shown. The answers in the
// list are pointers into the poll's result, not copies.
void GroupVoteInfoWidget::showMembers(const QString &title, const QString &subject,
                                      const QList<GroupVoteInfo::UserMucVoteResult *> &answers) {
    _host->showBG();
    showResultView(new GroupVoteInfoResultWidget(_host, title, subject, _poll->groupName, answers),
                   int(st::voteStyleVoteInfoResultWidth), int(st::voteStyleVoteInfoResultHeight));
}

// The group is looked up for its member count, which the subtitle sets against the number of
// pollers; without a known group nothing opens.
void GroupVoteInfoWidget::onShowAllPollers() {
    if (!_poll || _poll->result.pollers.isEmpty()) return;
    Xmpp::Group *group = registryGroupOf(_poll->groupName);
    if (!group) return;
    showMembers(lang(lng_group_vote_show_poller_title),
                lng_group_vote_show_poller_detail(
                    lt_poller_number, QString::number(_poll->result.pollers.size()),
                    lt_group_member, QString::number(group->members().size())),
                _poll->result.pollers);
}

void GroupVoteInfoWidget::onShowAllUnpollers() {
    if (!_poll || _poll->result.pollers.isEmpty()) return;
    Xmpp::Group *group = registryGroupOf(_poll->groupName);
    if (!group) return;
    showMembers(lang(lng_group_vote_show_unpoller_title),
                lng_group_vote_show_unpoller_detail(
                    lt_unpoller_number, QString::number(_poll->result.unpollers.size()),
                    lt_group_member, QString::number(group->members().size())),
                _poll->result.unpollers);
}

// Collects the pollers whose answer contains the option, so in a poll with several choices one
// person can turn up under several options. An option nobody chose opens no window.
void GroupVoteInfoWidget::showOptionDetails(int index) {
    if (!_poll || !_resultsVisible || index < 0 || index >= _optionTexts.size()) return;
    QList<GroupVoteInfo::UserMucVoteResult *> chose;
    for (GroupVoteInfo::UserMucVoteResult *poller : std::as_const(_poll->result.pollers)) {
        if (poller->optionIndexList.contains(quint32(index))) chose.append(poller);
    }
    if (chose.isEmpty()) return;
    showMembers(lang(lng_group_vote_option_detail_title),
                QString(lang(lng_group_vote_option_detail)) + _optionTexts.at(index), chose);
}

void GroupVoteInfoWidget::onDeatils() {
    // The stored index may stem from a poll shown earlier; showOptionDetails() checks it against
    // the current options.
    showOptionDetails(_details->property("group_vote_target_index").toInt());
}

void GroupVoteInfoWidget::onSubjectResize() { layout(); }

// ---- export ----

QString GroupVoteInfoWidget::exportFileName(const QString &subject) {
    return exportName(lang(lng_group_vote_export_feedback_prefix), subject, QStringLiteral("txt"));
}

// Takes one entry per poller, in the order of the record, including those whose feedback is empty.
QByteArray GroupVoteInfoWidget::exportContent(const GroupVoteInfo &poll) {
    QList<QPair<QString, QString>> feedbacks;
    for (const GroupVoteInfo::UserMucVoteResult *poller : poll.result.pollers)
        feedbacks.append({poller->voter, poller->feedback});
    return feedbackExport(lang(lng_group_vote_export_feedback_prefix), poll.subject, feedbacks);
}

void GroupVoteInfoWidget::onExportFeedback() {
    if (!_poll) return;
    if (_poll->result.pollers.isEmpty()) {
        showError(lang(lng_group_vote_export_feedback_empty));
        return;
    }
    // The pane may be destroyed or cleared while the confirmation is open, so the callback holds a
    // guarded pointer and tests both it and the poll. Name and content are built only then, from
    // the answers the record holds at that moment.
    QPointer<GroupVoteInfoWidget> self(this);
    confirm(lang(lng_group_vote_export_feedback_inform), [self](const QString &, quint32) {
        if (!self || !self->_poll) return;
        self->exportFile(exportFileName(self->_poll->subject), exportContent(*self->_poll),
                         "vote feedback export: cannot write the file",
                         "vote feedback export: writing the file failed");
    });
}
