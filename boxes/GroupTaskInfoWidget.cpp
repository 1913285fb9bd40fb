/*
 * Fills the part of a detail pane that polls and reviews have in common and runs its shared
 * actions. takeAudience, showHeader and showAttachments copy a GroupTaskInfo into labels, flags
 * and rows; layoutHeader and layoutAttachments then place those widgets from the sizes they have
 * by now, so filling comes before layout. _rows finds an attachment row by its key while _rowOrder
 * keeps the display order, and the two change together. The record itself is not stored here:
 * painting and confirming ask shownTask() each time, so nothing here holds a pointer to a replaced
 * record.
 */
#include "boxes/GroupTaskInfoWidget.h"

#include "app/DefaultAvatars.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/savefilename.h"
#include "app/window.h"
#include "boxes/AttachmentDownloadWidget.h"
#include "boxes/GroupTaskBox.h"
#include "boxes/GroupVoteInfo.h"
#include "boxes/GroupVoteInfoResultWidget.h"
#include "boxes/VoteInformBox.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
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

constexpr int kTaskSubjectLimit = 1000;
constexpr int kTaskExportNameChars = 50;

// Changes a copy of the style's QFont, so the shared style font keeps its own size for its other
// users.
QFont taskFont(const style::Font &font, int points) {
    QFont out = font->qfont;
    out.setPointSize(points);
    return out;
}

// Null both when there is no peer registry and when the registry gives no such user, so callers
// need a single check.
Xmpp::User *taskUser(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->user(name) : nullptr;
}

Xmpp::Group *taskGroup(const QString &name) {
    Xmpp::Peers *peers = Xmpp::peerData();
    return peers ? peers->group(name) : nullptr;
}

} // namespace

// Longer names get smaller type so that they fit the header: 30 characters give 16, 31 to 40 give
// 14, 41 to 47 give 12, and 48 or more give 10. Platform 1 returns before the length is looked at.
int fontSizeOfNicknameLength(int length, int platform) {
    if (platform == 1) return 16;
    if (length <= 30) return 16;
    if (length <= 40) return 14;
    if (length <= 47) return 12;
    return 10;
}

GroupTaskInfoWidget::GroupTaskInfoWidget(GroupTaskBox *host, const Look &look)
    : GroupTaskDetail(host),
      _host(host),
      _look(look),
      _name(new QLabel(this)),
      _status(new QLabel(this)),
      _refresh(new LinkButton(this, lang(lng_refresh), st::btnDefLink)),
      _close(new LinkButton(this, look.closeText, st::btnDefLink)),
      _subject(new ScrollableLabel(this, QString(), st::taMsgField)),
      _visibility(new QLabel(this)),
      _attachmentLabel(new QLabel(look.attachmentText, this)),
      _delete(new LinkButton(this, look.deleteText, st::btnDefLink)),
      _feedbackTitle(new QLabel(this)),
      _feedback(new FlatTextarea(this, st::taMsgField, look.feedbackPlaceholder)),
      _error(new AutoHideLabel(this)) {
    // Names, subjects and feedback come from other users, so plain text format keeps Qt from
    // reading markup in a label's text. The cast gives the braced list one element type; without
    // it the list would mix QLabel and AutoHideLabel pointers and not compile.
    for (QLabel *label : {_name, _status, _visibility, _attachmentLabel, _feedbackTitle,
                          static_cast<QLabel *>(_error)})
        label->setTextFormat(Qt::PlainText);
    _name->setFont(taskFont(st::contactsNameFont, 16));
    _status->setFont(taskFont(st::voteListSubjectFont, 12));
    QPalette statusPalette = _status->palette();
    statusPalette.setColor(QPalette::WindowText, st::contactsStatusFg->color);
    _status->setPalette(statusPalette);
    _subject->setFont(taskFont(st::contactsNameFont, 18));
    _subject->setMinHeight(int(look.subjectMinHeight));
    _subject->setMaxHeight(int(look.subjectMaxHeight));
    _subject->setMaxLength(kTaskSubjectLimit);
    _visibility->hide();
    _feedback->setFont(st::mentionFont->qfont);
    _feedback->setMaxLength(kFeedbackLimit);
    _feedback->setStyleSheet(QStringLiteral("border:1px solid lightGray;"));
    QPalette errorPalette = _error->palette();
    errorPalette.setColor(QPalette::WindowText, Qt::red);
    _error->setPalette(errorPalette);
    _error->hide();
    // An avatar that was not loaded at the last paint appears through this repaint. With `this` as
    // context object, Qt drops the connection when the pane is destroyed.
    if (TWindow *window = App::wnd())
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
}

void GroupTaskInfoWidget::showError(const QString &text) {
    _error->setText(text);
    _error->adjustSize();
    // Only x is computed, after adjustSize() has given the width for the new text; y stays where
    // the layout last put the line.
    _error->move((width() - _error->width()) / 2, _error->y());
    _error->show();
    _error->raise();
}

void GroupTaskInfoWidget::onVoteOptionBoxClosed() { _host->hideBG(); }

// Every field and output is reset before the switch, so an audience value outside the three cases
// leaves the results hidden and both texts empty instead of keeping those of the record shown
// before.
void GroupTaskInfoWidget::takeAudience(const GroupTaskInfo &task, const AudienceTexts &texts,
                                       QString &note, QString &tip) {
    _originator = task.originator == Xmpp::selfName();
    _resultsVisible = false;
    note.clear();
    tip.clear();
    switch (task.visiblePersonnel) {
    case GroupTaskInfo::Oneself:
        _resultsVisible = _originator;
        note = texts.selfNote;
        tip = _originator ? texts.selfTipOriginator : texts.selfTipOther;
        break;
    case GroupTaskInfo::OwnerAndAdministrators: {
        const QString self = Xmpp::selfName();
        Xmpp::Group *group = taskGroup(_host->groupName());
        // Without a known group nobody counts as owner or manager, and only the originator sees
        // the results.
        _resultsVisible =
            _originator || (group && (group->owner() == self || group->managers().contains(self)));
        note = texts.adminNote;
        tip = texts.adminTip;
        break;
    }
    case GroupTaskInfo::Everyone:
        _resultsVisible = true;
        note = texts.allNote;
        tip = texts.allTip;
        break;
    default: break;
    }
}

// Each label gets its font before adjustSize(), since the size is measured with the current font;
// layoutHeader() relies on the resulting widths and heights.
void GroupTaskInfoWidget::showHeader(const GroupTaskInfo &task, const QString &originatorName,
                                     const QString &statusText) {
    _name->setFont(taskFont(st::contactsNameFont,
                            fontSizeOfNicknameLength(originatorName.size(), cPlatform())));
    _name->setText(originatorName);
    _name->adjustSize();
    _status->setText(statusText);
    _status->adjustSize();
    _subject->setFont(taskFont(st::contactsNameFont, fontSizeOfSubjectLength(task.subject.size())));
    _subject->setText(task.subject.trimmed());
}

void GroupTaskInfoWidget::showAttachments(const GroupTaskInfo &task, quint32 id, int rowWidth) {
    clearAttachments();
    for (const GroupTaskInfo::AttachmentInfo &attachment : task.attachmentList) {
        AttachmentDownloadWidget *row =
            _look.review ? new ReviewAttachmentDownloadWidget(this, attachment.url, attachment.name,
                                                              task.groupName, id, rowWidth)
                         : new AttachmentDownloadWidget(this, attachment.url, attachment.name,
                                                        task.groupName, id, rowWidth);
        row->resize(_subject->width(), int(_look.downloadHeight));
        const CloudFileKey key = row->key();
        // Two attachments can yield the same key. The later row replaces the earlier one and its
        // key moves to the end: keys A, B, A end as the order B, A, with A standing for the third
        // attachment. Without removeAll() the key would be listed twice and its row laid out
        // twice.
        if (AttachmentDownloadWidget *before = _rows.value(key)) {
            before->hide();
            before->deleteLater();
        }
        _rows.insert(key, row);
        _rowOrder.removeAll(key);
        _rowOrder.append(key);
        row->show();
    }
}

// deleteLater() keeps the rows alive until control is back in the event loop, so hide() takes them
// off the screen at once, and clearing both containers ensures no later layout reaches a dying
// row.
void GroupTaskInfoWidget::clearAttachments() {
    for (AttachmentDownloadWidget *row : std::as_const(_rows)) {
        row->hide();
        row->deleteLater();
    }
    _rows.clear();
    _rowOrder.clear();
}

void GroupTaskInfoWidget::layoutHeader() {
    const double L = _look.marginLeft, T = _look.marginTop, R = _look.marginRight;
    const double A = _look.avatarSize, S = _look.skip;
    _name->move(int(L + A + S), int(T + S));
    // The state sits below the name but never starts lower than the avatar's bottom edge. With T
    // 10, A 40 and S 5, a name 20 high starts at 15 and puts the state at 40; a name 40 high would
    // give 60 and is capped at 50.
    _status->move(_name->x(), qMin(int(_name->y() + _name->height() + S), int(T + A)));
    _refresh->move(int(_status->x() + _status->width() + S),
                   _status->y() + (_status->height() - _refresh->height()) / 2);
    _subject->setGeometry(int(L), int(T + A + 2 * S), int(width() - L - R), _subject->height());
}

// y stays a double through the loop and is cut to whole pixels only in move(), so half skips add
// up without loss: a skip of 5 adds 2.5 after each row. With no rows, y comes back unchanged and
// the label is left as it is.
double GroupTaskInfoWidget::layoutAttachments(double y) {
    if (_rowOrder.isEmpty()) return y;
    const double S = _look.skip;
    _attachmentLabel->move(_subject->x(), int(y));
    y += _attachmentLabel->height() + S / 2;
    for (const CloudFileKey &key : std::as_const(_rowOrder)) {
        AttachmentDownloadWidget *row = _rows.value(key);
        if (!row) continue;
        row->move(_attachmentLabel->x(), int(y));
        y += row->height() + S / 2;
    }
    return y;
}

void GroupTaskInfoWidget::confirm(const QString &question,
                                  std::function<void(const QString &, quint32)> action) {
    const GroupTaskInfo *task = shownTask();
    if (!task) return;
    // What the box asks about, taken now: OK acts on it only if it is still the record shown.
    const QString group = actionGroup();
    const quint32 id = task->taskID();
    // The box belongs to the host, not to this pane, so it can outlive the pane; the QPointer
    // turns null in that case and both handlers test it. The group and id are captured by value
    // because the record is only borrowed and may be freed while the box is open.
    QPointer<GroupTaskInfoWidget> self(this);
    _host->showBG();
    auto ok = [self, group, id, action](QWidget *shown) {
        shown->hide();
        shown->deleteLater();
        if (!self) return;
        self->_host->hideBG();
        // The id is widened to qint64 so that it can never equal kNoTask: -1 lies outside the
        // quint32 range, and a pane cleared in the meantime therefore fails the test.
        if (self->currentTaskID() != qint64(id) || self->actionGroup() != group) return;
        action(group, id);
    };
    auto cancel = [self](QWidget *shown) {
        shown->hide();
        shown->deleteLater();
        if (self) self->_host->hideBG();
    };
    VoteInformBox *box =
        _look.review
            ? new ReviewInformBox(_host, question, lang(lng_box_ok), ok, lang(lng_cancel), cancel)
            : new VoteInformBox(_host, question, lang(lng_box_ok), ok, lang(lng_cancel), cancel);
    // Centred in the area under the title bar: with a host 600 high, a title of 40 and a box of
    // 200, y is 40 + (560 - 200) / 2 = 220.
    box->move((_host->width() - box->width()) / 2,
              int(st::titleHeight) +
                  ((_host->height() - int(st::titleHeight)) - box->height()) / 2);
    box->show();
    box->raise();
}

void GroupTaskInfoWidget::showResultView(GroupVoteInfoResultWidget *view, int width, int height) {
    // Closing the list also takes away the dim layer, through onVoteOptionBoxClosed().
    connect(view, &GroupVoteInfoResultWidget::closed, this,
            &GroupTaskInfoWidget::onVoteOptionBoxClosed);
    view->setGeometry((_host->width() - width) / 2, (_host->height() - height) / 2, width, height);
    view->show();
    view->raise();
}

void GroupTaskInfoWidget::exportFile(const QString &name, const QByteArray &content,
                                     const char *openFailed, const char *writeFailed) {
    const QString path =
        App::saveFileName(lang(lng_save_file), QString(), QStringLiteral("doc"), name, false);
    // An empty path means no file was chosen, which is no failure and shows no error.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LOG_W(QString::fromLatin1(openFailed));
        showError(lang(lng_download_path_failed));
        return;
    }
    // QFile buffers its writes, so a full count from write() does not prove the data went out;
    // flush() brings up errors such as a full disk before success is announced.
    if (file.write(content) != content.size() || !file.flush()) {
        LOG_W(QString::fromLatin1(writeFailed));
        file.close();
        showError(lang(lng_download_path_failed));
        return;
    }
    file.close();
    if (Application *app = App::app()) emit app->groupVoteExportFeedback(path);
}

QString GroupTaskInfoWidget::exportName(const QString &prefix, const QString &subject,
                                        const QString &extension) {
    // Cutting comes first, and replacing '/' keeps the subject from being read as a directory in
    // the path. The three-argument arg() fills all places in one pass, so a subject containing
    // "%1" stays as typed. For example "Poll", "a/b" and "txt" give "Poll a_b.txt".
    QString part = subject.left(kTaskExportNameChars);
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("%1 %2.%3").arg(prefix, part, extension);
}

QByteArray GroupTaskInfoWidget::feedbackExport(const QString &prefix, const QString &subject,
                                               const QList<QPair<QString, QString>> &feedbacks) {
    QByteArray out = QStringLiteral("%1 %2\r\n\r\n\r\n").arg(prefix, subject).toUtf8();
    for (const QPair<QString, QString> &entry : feedbacks) {
        // Entries without usable feedback, and members the registry does not know, are left out
        // without a trace in the export.
        if (!validString(entry.second)) continue;
        Xmpp::User *user = taskUser(entry.first);
        if (!user) continue;
        out += QStringLiteral("%1: %2\r\n\r\n").arg(user->displayName(), entry.second).toUtf8();
    }
    return out;
}

void GroupTaskInfoWidget::keyPressEvent(QKeyEvent *e) {
    // While the feedback box has the focus, the arrows are left to ordinary handling. Otherwise
    // accept() keeps the key from travelling on to the parent widget after the list has moved.
    if (!_feedback->hasFocus() && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) {
        if (e->key() == Qt::Key_Down) _host->showNextTask();
        else _host->showPreviousTask();
        e->accept();
        return;
    }
    GroupTaskDetail::keyPressEvent(e);
}

void GroupTaskInfoWidget::paintEvent(QPaintEvent *) {
    Painter p(this);
    const int A = int(_look.avatarSize);
    const QPoint at{int(_look.marginLeft), int(_look.marginTop)};
    const GroupTaskInfo *task = shownTask();
    Xmpp::User *user = task ? taskUser(task->originator) : nullptr;
    Xmpp::PeerImage *photo = user ? user->photo() : nullptr;
    if (photo && !photo->isNull() && photo->loaded()) {
        p.drawPixmap(at, photo->pixCircled(A, A));
        return;
    }
    // Until the photo is loaded, the default avatar stands in for it, and the imageLoaded
    // connection brings the next paint. With no record shown, nothing is drawn.
    if (photo && !photo->isNull()) photo->load();
    ImagePtr fallback = userDefAvatar(0);
    if (task && fallback.operator->()) p.drawPixmap(at, fallback->pixCircled(A, A));
}
