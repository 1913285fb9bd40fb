#include "boxes/GroupReviewInfoWidget.h"

#include "app/AppResources.h"
#include "app/DefaultAvatars.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/apputils.h"
#include "app/savefilename.h"
#include "app/window.h"
#include "boxes/AttachmentDownloadWidget.h"
#include "boxes/GroupReviewInfoScore.h"
#include "boxes/GroupTaskBox.h"
#include "boxes/GroupVoteInfoResultWidget.h"
#include "boxes/GroupVoteInfoWidget.h"
#include "boxes/VoteInformBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>

namespace {

constexpr int kReviewFeedbackLimit = 300;
constexpr int kReviewSubjectLimit = 1000;
constexpr int kReviewNameChars = 50;

QFont reviewFont(const style::Font &font, int points) {
    QFont out = font->qfont;
    out.setPointSize(points);
    return out;
}

Xmpp::User *reviewUser(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->user(name) : nullptr;
}

Xmpp::Group *reviewGroup(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->group(name) : nullptr;
}

QString exportName(const QString &prefix, const QString &subject, const char *extension) {
    QString part = subject.left(kReviewNameChars);
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("%1 %2.%3").arg(prefix, part, QLatin1String(extension));
}

} // namespace

GroupReviewInfoWidget::GroupReviewInfoWidget(GroupTaskBox *window)
    : GroupTaskDetail(window),
      _window(window),
      _name(new QLabel(this)),
      _status(new QLabel(this)),
      _refresh(new LinkButton(this, lang(lng_refresh), st::btnDefLink)),
      _close(new LinkButton(this, lang(lng_group_review_close_review), st::btnDefLink)),
      _subject(new ScrollableLabel(this, QString(), st::taMsgField)),
      _visibility(new QLabel(lang(lng_group_review_scan_owner_and_admin), this)),
      _attachmentLabel(new QLabel(lang(lng_group_review_attachment_label), this)),
      _reviewers(new LinkButton(this, QString(), st::btnDefLink)),
      _unreviewers(new LinkButton(this, QString(), st::btnDefLink)),
      _exportFeedback(new LinkButton(this, lang(lng_group_review_export_feedback), st::btnDefLink)),
      _exportScore(new LinkButton(this, lang(lng_group_review_export_score), st::btnDefLink)),
      _delete(new LinkButton(this, lang(lng_group_review_delete), st::btnDefLink)),
      _score(new GroupReviewInfoScore(this, nullptr)),
      _feedbackTitle(new QLabel(this)),
      _feedback(new FlatTextarea(this, st::taMsgField, lang(lng_group_review_feedback_ph))),
      _reviewButton(new FlatButton(this, lang(lng_group_review_review), st::groupNewVoteButton)),
      _error(new AutoHideLabel(this)) {
    for (QLabel *label : {_name, _status, _visibility, _attachmentLabel, _feedbackTitle,
                          static_cast<QLabel *>(_error)})
        label->setTextFormat(Qt::PlainText);
    _name->setFont(reviewFont(st::contactsNameFont, 16));
    _status->setFont(reviewFont(st::voteListSubjectFont, 12));
    QPalette statusPalette = _status->palette();
    statusPalette.setColor(QPalette::WindowText, st::contactsStatusFg->color);
    _status->setPalette(statusPalette);
    _subject->setFont(reviewFont(st::contactsNameFont, 18));
    _subject->setMinHeight(int(st::reviewStyleReviewInfoSubjectMinHeight));
    _subject->setMaxHeight(int(st::reviewStyleReviewInfoSubjectMaxHeight));
    _subject->setMaxLength(kReviewSubjectLimit);
    _visibility->setFont(st::reviewMsgSubjectFont->qfont);
    _visibility->adjustSize();
    _visibility->hide();
    _feedback->setFont(st::mentionFont->qfont);
    _feedback->setMinHeight(int(st::reviewStyleReviewInfoFeedbackHeight));
    _feedback->setMaxHeight(int(st::reviewStyleReviewInfoFeedbackHeight));
    _feedback->setMaxLength(kReviewFeedbackLimit);
    _feedback->setStyleSheet(QStringLiteral("border:1px solid lightGray;"));
    QPalette errorPalette = _error->palette();
    errorPalette.setColor(QPalette::WindowText, Qt::red);
    _error->setPalette(errorPalette);
    _error->hide();
    connect(_refresh, &Button::clicked, this, &GroupReviewInfoWidget::onRefreshReview);
    connect(_close, &Button::clicked, this, &GroupReviewInfoWidget::onCloseReview);
    connect(_delete, &Button::clicked, this, &GroupReviewInfoWidget::onDeleteReview);
    connect(_reviewers, &Button::clicked, this, &GroupReviewInfoWidget::onShowAllReviewers);
    connect(_unreviewers, &Button::clicked, this, &GroupReviewInfoWidget::onShowAllUnreviewers);
    connect(_exportFeedback, &Button::clicked, this, &GroupReviewInfoWidget::onExportFeedback);
    connect(_exportScore, &Button::clicked, this, &GroupReviewInfoWidget::onExportScore);
    connect(_reviewButton, &Button::clicked, this, &GroupReviewInfoWidget::onReview);
    connect(_subject, &ScrollableLabel::resized, this, &GroupReviewInfoWidget::onSubjectResize);
    if (TWindow *main = App::wnd())
        connect(main, &TWindow::imageLoaded, this, [this] { update(); });
    clear();
}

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

qint64 GroupReviewInfoWidget::currentTaskID() const {
    return _review ? qint64(_review->reviewID) : kNoTask;
}

void GroupReviewInfoWidget::reset(GroupTaskInfo *record) {
    auto *review = qobject_cast<GroupReviewInfo *>(record);
    if (!review) return;
    Xmpp::User *originator = reviewUser(review->originator);
    if (!originator) return;
    setFocus();
    if (!_review || _review->reviewID != review->reviewID) _error->hide();
    _review = review;
    _mayReview = review->status == GroupReviewInfo::Running && !review->result.myReviewResult;
    _originator = review->originator == Xmpp::selfName();
    QString note, tip;
    switch (review->visiblePersonnel) {
    case GroupTaskInfo::Oneself:
        _resultsVisible = _originator;
        note = lang(lng_group_review_scan_self);
        tip = _originator ? lang(lng_group_review_scan_self_tooltip)
                          : lang(lng_group_review_scan_initiator_tooltip);
        break;
    case GroupTaskInfo::OwnerAndAdministrators: {
        const QString self = Xmpp::selfName();
        Xmpp::Group *group = reviewGroup(_window->groupName());
        _resultsVisible =
            _originator || (group && (group->owner() == self || group->managers().contains(self)));
        note = lang(lng_group_review_scan_owner_and_admin);
        tip = lang(lng_group_review_scan_owner_and_admin_tooltip);
        break;
    }
    case GroupTaskInfo::Everyone:
        _resultsVisible = true;
        note = lang(lng_group_review_scan_all);
        tip = lang(lng_group_review_scan_all_tooltip);
        break;
    default: _resultsVisible = false; break;
    }
    _visibility->setText(note);
    _visibility->adjustSize();
    _reviewButton->setToolTip(_mayReview ? tip : QString());
    _visibility->setVisible(!_mayReview && _resultsVisible);
    const QString display = originator->displayName();
    _name->setFont(
        reviewFont(st::contactsNameFont, fontSizeOfNicknameLength(display.size(), cPlatform())));
    _name->setText(display);
    _name->adjustSize();
    _status->setText(GroupReviewInfo::ReviewStatusToString(review->status));
    _status->adjustSize();
    _subject->setFont(
        reviewFont(st::contactsNameFont, fontSizeOfSubjectLength(review->subject.size())));
    _subject->setText(review->subject.trimmed());
    _reviewers->setText(lng_group_review_reviewer_count(
        lt_number, QString::number(review->result.reviewers.size())));
    _unreviewers->setText(lng_group_review_unreviewer_count(
        lt_number, QString::number(review->result.unreviewers.size())));
    clearAttachments();
    for (const GroupTaskInfo::AttachmentInfo &attachment : review->attachmentList) {
        auto *row = new ReviewAttachmentDownloadWidget(this, attachment.url, attachment.name,
                                                       review->groupName, review->reviewID,
                                                       _subject->width());
        row->resize(_subject->width(), int(st::reviewStyleReviewInfoDownloadHeight));
        const CloudFileKey key = row->key();
        if (ReviewAttachmentDownloadWidget *before = _rows.value(key)) {
            before->hide();
            before->deleteLater();
        }
        _rows.insert(key, row);
        _rowOrder.removeAll(key);
        _rowOrder.append(key);
        row->show();
    }
    _score->resetSore(review);
    _feedbackTitle->setText(_mayReview ? lang(lng_group_review_feedback_title)
                                       : lang(lng_group_review_my_feedback_title));
    _feedbackTitle->adjustSize();
    _feedback->setTextFast(QString());
    if (review->result.myReviewResult && validString(review->result.myReviewResult->feedback))
        _feedback->setTextFast(review->result.myReviewResult->feedback);
    const bool running = review->status == GroupReviewInfo::Running;
    _feedback->setReadOnly(!running);
    _delete->setVisible(_originator);
    for (QWidget *w : {static_cast<QWidget *>(_reviewers), static_cast<QWidget *>(_unreviewers),
                       static_cast<QWidget *>(_exportFeedback)})
        w->setVisible(_resultsVisible);
    _exportScore->setVisible(_resultsVisible && !review->scoreItemList.isEmpty());
    _reviewButton->setVisible(running);
    _attachmentLabel->setVisible(!review->attachmentList.isEmpty());
    _close->setVisible(running && _originator);
    _refresh->setVisible(running);
    layout();
}

void GroupReviewInfoWidget::clearAttachments() {
    for (ReviewAttachmentDownloadWidget *row : std::as_const(_rows)) {
        row->hide();
        row->deleteLater();
    }
    _rows.clear();
    _rowOrder.clear();
}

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

void GroupReviewInfoWidget::showError(const QString &text) {
    _error->setText(text);
    _error->adjustSize();
    _error->move((width() - _error->width()) / 2, _error->y());
    _error->show();
    _error->raise();
}

void GroupReviewInfoWidget::resizeHeight() {
    const int h = _reviewButton->y() + _reviewButton->height() + int(2 * st::reviewStyleSkip);
    if (h != height()) resize(width(), h);
}

void GroupReviewInfoWidget::layout() {
    const double L = st::reviewStyleReviewInfoMarginLeft, T = st::reviewStyleReviewInfoMarginTop;
    const double R = st::reviewStyleReviewInfoMarginRight, A = st::reviewStyleReviewInfoAvatarSize;
    const double S = st::reviewStyleSkip;
    const int W = width();
    _name->move(int(L + A + S), int(T + S));
    _status->move(_name->x(), qMin(int(_name->y() + _name->height() + S), int(T + A)));
    _refresh->move(int(_status->x() + _status->width() + S),
                   _status->y() + (_status->height() - _refresh->height()) / 2);
    _subject->setGeometry(int(L), int(T + A + 2 * S), int(W - L - R), _subject->height());
    double y = _subject->y() + _subject->height() + S;
    if (!_rowOrder.isEmpty()) {
        _attachmentLabel->move(_subject->x(), int(y));
        y += _attachmentLabel->height() + S / 2;
        for (const CloudFileKey &key : std::as_const(_rowOrder)) {
            if (ReviewAttachmentDownloadWidget *row = _rows.value(key)) {
                row->move(_attachmentLabel->x(), int(y));
                y += row->height() + S / 2;
            }
        }
        y += S / 2;
    }
    if (_resultsVisible) {
        _reviewers->move(_subject->x(), int(y));
        _unreviewers->move(int(_reviewers->x() + _reviewers->width() + S), int(y));
        _exportFeedback->move(int(_unreviewers->x() + _unreviewers->width() + S), int(y));
        _exportScore->move(int(_exportFeedback->x() + _exportFeedback->width() + S), int(y));
    }
    _delete->move(int(W - _delete->width() - R), int(y));
    _close->move(int(_delete->x() - _close->width() - S), int(y));
    y += _delete->height() + 2 * S;
    if (!_visibility->isHidden()) {
        _visibility->move(_subject->x(), int(y));
        y += _visibility->height() + 2 * S;
    }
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

void GroupReviewInfoWidget::paintEvent(QPaintEvent *) {
    Painter p(this);
    const int A = int(st::reviewStyleReviewInfoAvatarSize);
    const QPoint at{int(st::reviewStyleReviewInfoMarginLeft),
                    int(st::reviewStyleReviewInfoMarginTop)};
    Xmpp::User *user = _review ? reviewUser(_review->originator) : nullptr;
    Xmpp::PeerImage *photo = user ? user->photo() : nullptr;
    if (photo && !photo->isNull() && photo->loaded()) {
        p.drawPixmap(at, photo->pixCircled(A, A));
        return;
    }
    if (photo && !photo->isNull()) photo->load();
    ImagePtr fallback = userDefAvatar(0);
    if (_review && fallback.operator->()) p.drawPixmap(at, fallback->pixCircled(A, A));
}

void GroupReviewInfoWidget::keyPressEvent(QKeyEvent *e) {
    if (!_feedback->hasFocus() && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) {
        if (e->key() == Qt::Key_Down) _window->showNextTask();
        else _window->showPreviousTask();
        e->accept();
        return;
    }
    GroupTaskDetail::keyPressEvent(e);
}

// ---- actions ----

void GroupReviewInfoWidget::confirm(const QString &question,
                                    std::function<void(const QString &, quint32)> action) {
    if (!_review) return;
    const QString group = _review->groupName;
    const quint32 id = _review->reviewID;
    QPointer<GroupReviewInfoWidget> self(this);
    _window->showBG();
    auto *box = new ReviewInformBox(
        _window, question, lang(lng_box_ok),
        [self, group, id, action](QWidget *shown) {
            shown->hide();
            shown->deleteLater();
            if (!self) return;
            self->_window->hideBG();
            // The review asked about must still be the one shown.
            if (!self->_review || self->_review->reviewID != id ||
                self->_review->groupName != group)
                return;
            action(group, id);
        },
        lang(lng_cancel),
        [self](QWidget *shown) {
            shown->hide();
            shown->deleteLater();
            if (self) self->_window->hideBG();
        });
    box->move((_window->width() - box->width()) / 2,
              int(st::titleHeight + (_window->height() - st::titleHeight - box->height()) / 2));
    box->show();
    box->raise();
}

void GroupReviewInfoWidget::onReview() {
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
        if ((scores.isEmpty() && (!mine || mineFeedback.isEmpty())) ||
            (!scores.isEmpty() && mine && mineFeedback.isEmpty())) {
            showError(lang(lng_group_review_error_feedback_empty));
            return;
        }
    }
    if (feedback.size() > kReviewFeedbackLimit) {
        showError(lang(lng_group_review_error_feedback_too_long));
        return;
    }
    if (mine && mineFeedback == feedback) {
        showError(lang(lng_group_review_submit_nochange));
        return;
    }
    _error->hide();
    auto send = [scores, feedback](const QString &group, quint32 id) {
        if (Xmpp::XmppManager *manager = Xmpp::manager())
            manager->groupReviewSubmit(group, id, feedback, scores);
    };
    if (mine || scores.isEmpty()) {
        send(_review->groupName, _review->reviewID);
        return;
    }
    confirm(lang(lng_group_review_confirm_review_score), send);
}

void GroupReviewInfoWidget::onRefreshReview() {
    if (!_review) return;
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->queryGroupReview(_window->groupName(), _review->reviewID);
}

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

void GroupReviewInfoWidget::showMembers(
    const QString &title, const QString &subject,
    const QList<GroupReviewInfo::UserMucReviewResult *> &answers) {
    _window->showBG();
    auto *view = new GroupReviewInfoResultWidget(_window, title, subject, _review->groupName,
                                                 answers, _review->scoreItemList);
    connect(view, &GroupVoteInfoResultWidget::closed, this,
            &GroupReviewInfoWidget::onVoteOptionBoxClosed);
    const int w = int(st::reviewStyleReviewInfoResultWidth);
    const int h = int(st::reviewStyleReviewInfoResultHeight);
    view->setGeometry((_window->width() - w) / 2, (_window->height() - h) / 2, w, h);
    view->show();
    view->raise();
}

void GroupReviewInfoWidget::onVoteOptionBoxClosed() { _window->hideBG(); }

void GroupReviewInfoWidget::onShowAllReviewers() {
    if (!_review || _review->result.reviewers.isEmpty()) return;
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
    return exportName(lang(lng_group_review_export_feedback_prefix), subject, "txt");
}

QString GroupReviewInfoWidget::scoreFileName(const QString &subject) {
    return exportName(lang(lng_group_review_export_score_prefix), subject, "csv");
}

QByteArray GroupReviewInfoWidget::feedbackContent(const GroupReviewInfo &review) {
    QByteArray out = QStringLiteral("%1 %2\r\n\r\n\r\n")
                         .arg(lang(lng_group_review_export_feedback_prefix), review.subject)
                         .toUtf8();
    for (const GroupReviewInfo::UserMucReviewResult *entry : review.result.reviewers) {
        if (!entry || !validString(entry->feedback)) continue;
        Xmpp::User *user = reviewUser(entry->reviewer);
        if (!user) continue;
        out += QStringLiteral("%1: %2\r\n\r\n").arg(user->displayName(), entry->feedback).toUtf8();
    }
    return out;
}

QByteArray GroupReviewInfoWidget::scoreTable(const GroupReviewInfo &review) {
    QStringList header{App::correctCSVString(lang(lng_group_review_export_score_head_title)),
                       App::correctCSVString(lang(lng_group_review_export_score_head_expert))};
    for (const GroupReviewInfo::ScoreItem &item : review.scoreItemList)
        header << App::correctCSVString(QStringLiteral("%1(%2)").arg(item.name, item.maxScore));
    header << App::correctCSVString(lang(lng_group_review_export_score_head_feedback));
    QByteArray out = header.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const GroupReviewInfo::UserMucReviewResult *entry : review.result.reviewers) {
        if (!entry) continue;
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

void GroupReviewInfoWidget::exportFile(const QString &name, const QByteArray &content) {
    const QString path =
        App::saveFileName(lang(lng_save_file), QString(), QStringLiteral("doc"), name, false);
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush()) {
        LOG_W(QStringLiteral("review export: writing the file failed"));
        showError(lang(lng_download_path_failed));
        return;
    }
    file.close();
    if (Application *app = App::app()) emit app->groupVoteExportFeedback(path);
}

void GroupReviewInfoWidget::onExportFeedback() {
    if (!_review) return;
    if (_review->result.reviewers.isEmpty()) {
        showError(lang(lng_group_review_export_feedback_empty));
        return;
    }
    QPointer<GroupReviewInfoWidget> self(this);
    confirm(lang(lng_group_review_export_feedback_inform), [self](const QString &, quint32) {
        if (self && self->_review)
            self->exportFile(feedbackFileName(self->_review->subject),
                             feedbackContent(*self->_review));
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
            self->exportFile(scoreFileName(self->_review->subject), scoreTable(*self->_review));
    });
}
