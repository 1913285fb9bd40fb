/*
 * Shows one review at a time and turns its buttons into requests to the manager or into export
 * files. reset() fills the widgets from a record it only borrows and clear() empties them again;
 * both end in layout(), which stacks everything downwards from the subject. _review is the shared
 * state: null means that nothing is shown, and each action tests it first. Close, delete and
 * submit hand confirm() a function that gets the group and the review ID as arguments instead of
 * reading them from the pane. The export builders are static and work from the record, with the
 * registry used only for display names.
 */
#include "boxes/GroupReviewInfoWidget.h"

#include "app/apputils.h"
#include "boxes/GroupReviewInfoScore.h"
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

#include <QLabel>
#include <QPointer>
#include <QStringList>

namespace {

constexpr const char *kReviewExportFailed = "review export: writing the file failed";

// Null when there is no registry as well as when the lookup yields null, so callers get by with a
// single check.
Xmpp::User *reviewUser(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->user(name) : nullptr;
}

Xmpp::Group *reviewGroup(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->group(name) : nullptr;
}

// A free function, because the base class constructor needs the finished look before any member of
// the pane exists.
GroupTaskInfoWidget::Look reviewLook() {
    GroupTaskInfoWidget::Look look;
    look.review = true;
    look.marginLeft = st::reviewStyleReviewInfoMarginLeft;
    look.marginTop = st::reviewStyleReviewInfoMarginTop;
    look.marginRight = st::reviewStyleReviewInfoMarginRight;
    look.avatarSize = st::reviewStyleReviewInfoAvatarSize;
    look.skip = st::reviewStyleSkip;
    look.downloadHeight = st::reviewStyleReviewInfoDownloadHeight;
    look.subjectMinHeight = st::reviewStyleReviewInfoSubjectMinHeight;
    look.subjectMaxHeight = st::reviewStyleReviewInfoSubjectMaxHeight;
    look.closeText = lang(lng_group_review_close_review);
    look.attachmentText = lang(lng_group_review_attachment_label);
    look.deleteText = lang(lng_group_review_delete);
    look.feedbackPlaceholder = lang(lng_group_review_feedback_ph);
    return look;
}

} // namespace

// clear() comes last because it touches nearly all the widgets and runs layout(): they must exist
// by then, and so must the targets of the signals connected here. The widgets made here are
// children of the pane, so Qt deletes them with it.
GroupReviewInfoWidget::GroupReviewInfoWidget(GroupTaskBox *window)
    : GroupTaskInfoWidget(window, reviewLook()),
      _reviewers(new LinkButton(this, QString(), st::btnDefLink)),
      _unreviewers(new LinkButton(this, QString(), st::btnDefLink)),
      _exportFeedback(new LinkButton(this, lang(lng_group_review_export_feedback), st::btnDefLink)),
      _exportScore(new LinkButton(this, lang(lng_group_review_export_score), st::btnDefLink)),
      _score(new GroupReviewInfoScore(this, nullptr)),
      _reviewButton(new FlatButton(this, lang(lng_group_review_review), st::groupNewVoteButton)) {
    _visibility->setText(lang(lng_group_review_scan_owner_and_admin));
    _visibility->setFont(st::reviewMsgSubjectFont->qfont);
    _visibility->adjustSize();
    // Equal minimum and maximum pin the height. layout() places the review button below the field
    // by the same style value, so the two have to change together.
    _feedback->setMinHeight(int(st::reviewStyleReviewInfoFeedbackHeight));
    _feedback->setMaxHeight(int(st::reviewStyleReviewInfoFeedbackHeight));
    connect(_refresh, &Button::clicked, this, &GroupReviewInfoWidget::onRefreshReview);
    connect(_close, &Button::clicked, this, &GroupReviewInfoWidget::onCloseReview);
    connect(_delete, &Button::clicked, this, &GroupReviewInfoWidget::onDeleteReview);
    connect(_reviewers, &Button::clicked, this, &GroupReviewInfoWidget::onShowAllReviewers);
    connect(_unreviewers, &Button::clicked, this, &GroupReviewInfoWidget::onShowAllUnreviewers);
    connect(_exportFeedback, &Button::clicked, this, &GroupReviewInfoWidget::onExportFeedback);
    connect(_exportScore, &Button::clicked, this, &GroupReviewInfoWidget::onExportScore);
    connect(_reviewButton, &Button::clicked, this, &GroupReviewInfoWidget::onReview);
    connect(_subject, &ScrollableLabel::resized, this, &GroupReviewInfoWidget::onSubjectResize);
    clear();
}

// Compares by content and case; an unknown or null name gives a null result, which the caller has
// to expect.
QWidget *GroupReviewInfoWidget::control(const char *name) const {
    const QByteArray n(name);
    if (n == "refresh") return _refresh;
    if (n == "close") return _close;
    if (n == "delete") return _delete;
    if (n == "reviewers") return _reviewers;
    if (n == "unreviewers") return _unreviewers;
    if (n == "exportFeedback") return _exportFeedback;
    if (n == "exportScore") return _exportScore;
    if (n == "review") return _reviewButton;
    if (n == "attachments") return _attachmentLabel;
    if (n == "feedbackTitle") return _feedbackTitle;
    return nullptr;
}

// Widened to the signed 64-bit type in which GroupTaskBox compares it with an ID cut to 32 bits;
// with no review shown it yields kNoTask.
qint64 GroupReviewInfoWidget::currentTaskID() const {
    return _review ? qint64(_review->reviewID) : kNoTask;
}

const GroupTaskInfo *GroupReviewInfoWidget::shownTask() const { return _review; }

QString GroupReviewInfoWidget::actionGroup() const {
    return _review ? _review->groupName : QString();
}

// Keeps the pointer without owning the record, so the caller must show another record or call
// clear() before deleting this one. Null, a record of another type or one with an unknown
// originator is refused before anything changes, and the former review stays;
// GroupTaskBox::takeSingle() notices that through shownTask().
void GroupReviewInfoWidget::reset(GroupTaskInfo *record) {
    auto *review = qobject_cast<GroupReviewInfo *>(record);
    if (!review) return;
    Xmpp::User *originator = reviewUser(review->originator);
    if (!originator) return;
    // Takes the keyboard even from an open box; KeyboardStaysOver in GroupTaskBox hands it back
    // there.
    setFocus();
    // Has to run before _review is replaced: a fresh copy of the review already shown keeps its
    // error text, a different review drops it.
    if (!_review || _review->reviewID != review->reviewID) _error->hide();
    _review = review;
    // True only for a running review without an answer of the user's own. It picks the tooltip,
    // the note and the feedback heading but locks nothing, since feedback can still be changed
    // after the first answer.
    _mayReview = review->status == GroupReviewInfo::Running && !review->result.myReviewResult;
    QString note, tip;
    takeAudience(*review,
                 {lang(lng_group_review_scan_self), lang(lng_group_review_scan_self_tooltip),
                  lang(lng_group_review_scan_initiator_tooltip),
                  lang(lng_group_review_scan_owner_and_admin),
                  lang(lng_group_review_scan_owner_and_admin_tooltip),
                  lang(lng_group_review_scan_all), lang(lng_group_review_scan_all_tooltip)},
                 note, tip);
    _visibility->setText(note);
    _visibility->adjustSize();
    _reviewButton->setToolTip(_mayReview ? tip : QString());
    // Note and tooltip exclude each other: the tooltip serves a user who has yet to answer, the
    // note one who can no longer give a first answer and may see the results.
    _visibility->setVisible(!_mayReview && _resultsVisible);
    showHeader(*review, originator->displayName(),
               GroupReviewInfo::ReviewStatusToString(review->status));
    _reviewers->setText(
        lng_group_review_reviewer_count(lt_number, review->result.reviewers.size()));
    _unreviewers->setText(
        lng_group_review_unreviewer_count(lt_number, review->result.unreviewers.size()));
    showAttachments(*review, review->reviewID, _subject->width());
    // Before layout(), which asks the score entry for the height of its new rows.
    _score->resetSore(review);
    _feedbackTitle->setText(_mayReview ? lang(lng_group_review_feedback_title)
                                       : lang(lng_group_review_my_feedback_title));
    _feedbackTitle->adjustSize();
    // Emptied first, so that text from the review shown before cannot remain when this one brings
    // no feedback of the user's own.
    _feedback->setTextFast(QString());
    if (review->result.myReviewResult && validString(review->result.myReviewResult->feedback))
        _feedback->setTextFast(review->result.myReviewResult->feedback);
    const bool running = review->status == GroupReviewInfo::Running;
    // Depends on the state alone and not on an earlier answer: own feedback stays editable until
    // the review stops running, and the review button stays visible just as long.
    _feedback->setReadOnly(!running);
    _delete->setVisible(_originator);
    for (QWidget *w : {static_cast<QWidget *>(_reviewers), static_cast<QWidget *>(_unreviewers),
                       static_cast<QWidget *>(_exportFeedback)})
        w->setVisible(_resultsVisible);
    // A review without score items has nothing to put in the score columns, so this button is
    // hidden while the other result buttons stay.
    _exportScore->setVisible(_resultsVisible && !review->scoreItemList.isEmpty());
    _reviewButton->setVisible(running);
    _attachmentLabel->setVisible(!review->attachmentList.isEmpty());
    // Closing needs a running review, deleting does not: the originator of a finished review sees
    // delete but neither close nor refresh.
    _close->setVisible(running && _originator);
    _refresh->setVisible(running);
    layout();
}

// Lets go of the record without deleting it. GroupTaskBox relies on this when a record is about to
// be destroyed and no other takes its place in the pane.
void GroupReviewInfoWidget::clear() {
    _review = nullptr;
    _mayReview = true;
    _originator = false;
    setFocus();
    _name->clear();
    _status->clear();
    _subject->setText(QString());
    _resultsVisible = false;
    _visibility->clear();
    _visibility->hide();
    clearAttachments();
    _reviewers->setText(QString());
    _unreviewers->setText(QString());
    _score->resetSore(nullptr);
    _score->hide();
    _feedback->setTextFast(QString());
    _feedbackTitle->clear();
    _error->hide();
    layout();
}

// The review button decides the height, and the space of twice the skip below it is where the
// error text goes. With the button at 500, 30 high, and a skip of 10 the pane becomes 550 high and
// the error starts at 535. GroupTaskBox::layout() calls this too, after setting the width.
void GroupReviewInfoWidget::resizeHeight() {
    const int h = _reviewButton->y() + _reviewButton->height() + int(2 * st::reviewStyleSkip);
    if (h != height()) resize(width(), h);
}

// y stays a double and is cut to whole pixels only where a widget is placed, so fractions of the
// style sizes do not get lost block by block. The row of delete and close keeps its height even
// when both are hidden.
void GroupReviewInfoWidget::layout() {
    const double R = st::reviewStyleReviewInfoMarginRight, S = st::reviewStyleSkip;
    const int W = width();
    layoutHeader();
    double y = _subject->y() + _subject->height() + S;
    if (!_rowOrder.isEmpty()) y = layoutAttachments(y) + S / 2;
    if (_resultsVisible) {
        _reviewers->move(_subject->x(), int(y));
        _unreviewers->move(int(_reviewers->x() + _reviewers->width() + S), int(y));
        _exportFeedback->move(int(_unreviewers->x() + _unreviewers->width() + S), int(y));
        _exportScore->move(int(_exportFeedback->x() + _exportFeedback->width() + S), int(y));
    }
    // Placed from the right edge inwards: with a width of 600, a margin of 20, a skip of 10,
    // delete 40 wide and close 50 wide, delete starts at 540 and close at 480.
    _delete->move(int(W - _delete->width() - R), int(y));
    _close->move(int(_delete->x() - _close->width() - S), int(y));
    y += _delete->height() + 2 * S;
    // isHidden() reads the widget's own flag. isVisible() would also be false while the window has
    // not been shown yet, and the note would get no room.
    if (!_visibility->isHidden()) {
        _visibility->move(_subject->x(), int(y));
        y += _visibility->height() + 2 * S;
    }
    // The height follows from the width, so it is asked for before the geometry is set.
    const int h = _score->recountHeight(_subject->width());
    _score->setGeometry(_subject->x(), int(y), _subject->width(), h);
    y += h;
    _feedbackTitle->move(_subject->x(), int(y));
    _feedback->setGeometry(_subject->x(), int(_feedbackTitle->y() + _feedbackTitle->height() + S),
                           _subject->width(), int(st::reviewStyleReviewInfoFeedbackHeight));
    _reviewButton->move((W - _reviewButton->width()) / 2,
                        int(_feedback->y() + _feedback->height() + S));
    _error->move((W - _error->width()) / 2,
                 int(_reviewButton->y() + _reviewButton->height() + S / 2));
    resizeHeight();
    update();
}

// ---- actions ----

void GroupReviewInfoWidget::onReview() {
    // The checks go from mode to scores to feedback and stop at the first problem, which appears
    // as the error text; nothing is sent before all have passed.
    if (!_review) return;
    if (!cSecurityMode()) {
        showError(lang(lng_group_review_submit_error_in_plain_mode));
        return;
    }
    const QString problem = _score->submitCheckScore();
    if (!problem.isEmpty()) {
        showError(problem);
        return;
    }
    const QList<QPair<qulonglong, QString>> scores = _score->scores();
    const QString feedback = _feedback->getLastText().trimmed();
    const GroupReviewInfo::UserMucReviewResult *mine = _review->result.myReviewResult;
    const QString mineFeedback = mine ? mine->feedback : QString();
    if (feedback.isEmpty()) {
        // Empty feedback passes in two cases: a first answer that carries scores, and an earlier
        // answer whose feedback was not empty, which is thereby erased. A first answer with
        // neither scores nor feedback is refused, and so is an earlier answer that had no
        // feedback, with or without scores.
        if ((scores.isEmpty() && (!mine || mineFeedback.isEmpty())) ||
            (!scores.isEmpty() && mine && mineFeedback.isEmpty())) {
            showError(lang(lng_group_review_error_feedback_empty));
            return;
        }
    }
    // Counted after trimming and in UTF-16 units, so a character outside the basic plane counts as
    // two. A text of exactly kFeedbackLimit units passes.
    if (feedback.size() > kFeedbackLimit) {
        showError(lang(lng_group_review_error_feedback_too_long));
        return;
    }
    // Only the feedback is compared, because the scores are fixed once the first answer is in.
    if (mine && mineFeedback == feedback) {
        showError(lang(lng_group_review_submit_nochange));
        return;
    }
    _error->hide();
    // Holds copies, so typing on while the box is open does not alter what is sent. The manager is
    // looked up at the moment of sending, since it may have gone by then; in that case nothing is
    // sent.
    auto send = [scores, feedback](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager())
            manager->groupReviewSubmit(group, id, feedback, scores);
    };
    // Changed feedback and a first answer without scores go out at once; only a first answer with
    // scores has to be confirmed.
    if (mine || scores.isEmpty()) {
        send(_review->groupName, _review->reviewID);
        return;
    }
    confirm(lang(lng_group_review_confirm_review_score), send);
}

void GroupReviewInfoWidget::onRefreshReview() {
    if (!_review) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->queryGroupReview(_host->groupName(), _review->reviewID);
}

// The slot is public, so it tests _originator itself instead of relying on the hidden button. The
// function passed on captures nothing and thus depends on neither the pane nor the record.
void GroupReviewInfoWidget::onCloseReview() {
    if (!_review || !_originator) return;
    confirm(lang(lng_group_review_close_review_inform), [](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->closeGroupReview(group, id);
    });
}

void GroupReviewInfoWidget::onDeleteReview() {
    if (!_review || !_originator) return;
    confirm(lang(lng_group_review_delete_review_inform), [](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->deleteGroupReview(group, id);
    });
}

// Reads _review unchecked: callers must have tested it. The dim layer comes up first, so that the
// result view can be placed above it.
void GroupReviewInfoWidget::showMembers(
    const QString &title, const QString &subject,
    const QList<GroupReviewInfo::UserMucReviewResult *> &answers) {
    _host->showBG();
    showResultView(new GroupReviewInfoResultWidget(_host, title, subject, _review->groupName,
                                                   answers, _review->scoreItemList),
                   int(st::reviewStyleReviewInfoResultWidth),
                   int(st::reviewStyleReviewInfoResultHeight));
}

void GroupReviewInfoWidget::onShowAllReviewers() {
    if (!_review || _review->result.reviewers.isEmpty()) return;
    // Needed only for the member count in the heading; without the group no list opens.
    Xmpp::Group *group = reviewGroup(_review->groupName);
    if (!group) return;
    showMembers(lang(lng_group_review_show_reviewer_title),
                lng_group_review_show_reviewer_detail(
                    lt_reviewer_number, QString::number(_review->result.reviewers.size()),
                    lt_group_member, QString::number(group->members().size())),
                _review->result.reviewers);
}

void GroupReviewInfoWidget::onShowAllUnreviewers() {
    // As specified: with nobody reviewed yet, this does nothing either.
    if (!_review || _review->result.reviewers.isEmpty()) return;
    Xmpp::Group *group = reviewGroup(_review->groupName);
    if (!group) return;
    showMembers(lang(lng_group_review_show_unreviewer_title),
                lng_group_review_show_unreviewer_detail(
                    lt_unreviewer_number, QString::number(_review->result.unreviewers.size()),
                    lt_group_member, QString::number(group->members().size())),
                _review->result.unreviewers);
}

void GroupReviewInfoWidget::onSubjectResize() { layout(); }

// ---- exports ----

QString GroupReviewInfoWidget::feedbackFileName(const QString &subject) {
    return exportName(lang(lng_group_review_export_feedback_prefix), subject,
                      QStringLiteral("txt"));
}

QString GroupReviewInfoWidget::scoreFileName(const QString &subject) {
    return exportName(lang(lng_group_review_export_score_prefix), subject, QStringLiteral("csv"));
}

// Uses the reviewer's name as stored, without a registry lookup, so it also keeps answers that
// scoreTable() leaves out because the user is unknown.
QByteArray GroupReviewInfoWidget::feedbackContent(const GroupReviewInfo &review) {
    QList<QPair<QString, QString>> feedbacks;
    for (const GroupReviewInfo::UserMucReviewResult *entry : review.result.reviewers)
        if (entry) feedbacks.append({entry->reviewer, entry->feedback});
    return feedbackExport(lang(lng_group_review_export_feedback_prefix), review.subject, feedbacks);
}

// One header line, then one line per reviewer with subject, display name, scores and feedback: two
// score items make five cells. The header follows the review's items and the lines follow each
// entry's own, so both lists need the same items in the same order.
QByteArray GroupReviewInfoWidget::scoreTable(const GroupReviewInfo &review) {
    QStringList header{App::correctCSVString(lang(lng_group_review_export_score_head_title)),
                       App::correctCSVString(lang(lng_group_review_export_score_head_expert))};
    // The two-argument arg() fills both places in one pass, so a "%2" within an item name stays as
    // typed. The name "Design" with the range "1-10" gives "Design(1-10)".
    for (const GroupReviewInfo::ScoreItem &item : review.scoreItemList)
        header << App::correctCSVString(QStringLiteral("%1(%2)").arg(item.name, item.maxScore));
    header << App::correctCSVString(lang(lng_group_review_export_score_head_feedback));
    QByteArray out = header.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const GroupReviewInfo::UserMucReviewResult *entry : review.result.reviewers) {
        if (!entry) continue;
        // Without a known user there is no display name to write, and the reviewer gets no line.
        Xmpp::User *user = reviewUser(entry->reviewer);
        if (!user) continue;
        QStringList cells{App::correctCSVString(review.subject),
                          App::correctCSVString(user->displayName())};
        for (const GroupReviewInfo::ScoreItem &item : entry->scoreItemList)
            cells << App::correctCSVString(item.currentScore);
        cells << App::correctCSVString(entry->feedback);
        out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return out;
}

void GroupReviewInfoWidget::onExportFeedback() {
    if (!_review) return;
    if (_review->result.reviewers.isEmpty()) {
        showError(lang(lng_group_review_export_feedback_empty));
        return;
    }
    // The box may be answered after the pane has been destroyed; the guarded pointer is null then
    // and nothing is written. The content is built only on confirmation, from the record held at
    // that moment.
    QPointer<GroupReviewInfoWidget> self(this);
    confirm(lang(lng_group_review_export_feedback_inform), [self](const QString &, quint32) {
        if (self && self->_review)
            self->exportFile(feedbackFileName(self->_review->subject),
                             feedbackContent(*self->_review), kReviewExportFailed,
                             kReviewExportFailed);
    });
}

void GroupReviewInfoWidget::onExportScore() {
    if (!_review) return;
    if (_review->result.reviewers.isEmpty()) {
        showError(lang(lng_group_review_export_score_empty));
        return;
    }
    QPointer<GroupReviewInfoWidget> self(this);
    confirm(lang(lng_group_review_export_score_inform), [self](const QString &, quint32) {
        if (self && self->_review)
            self->exportFile(scoreFileName(self->_review->subject), scoreTable(*self->_review),
                             kReviewExportFailed, kReviewExportFailed);
    });
}
