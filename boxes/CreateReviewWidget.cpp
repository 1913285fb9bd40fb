#include "boxes/CreateReviewWidget.h"

#include "app/AppResources.h"
#include "boxes/CreateVoteWidget.h"
#include "boxes/GroupTaskBox.h"
#include "boxes/GroupVoteInfo.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "storage/filelocation.h"
#include "storage/localstorage.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QFileInfo>
#include <QLabel>
#include <QPaintEvent>
#include <QRegularExpression>

namespace {

constexpr int kReviewSubjectMax = 1000;
constexpr int kIndexNameMax = 20;
constexpr int kRangeFieldMax = 3;

QLabel *reviewLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    return label;
}

FlatTextarea *boxedField(QWidget *parent, const QString &placeholder, int maxLength) {
    auto *field = new FlatTextarea(parent, st::taMsgField, placeholder);
    field->setMaxLength(maxLength);
    field->setStyleSheet(QStringLiteral("border:1px solid lightGray;"));
    return field;
}

const QRegularExpression &numberBound() {
    static const QRegularExpression re(QStringLiteral("^(100|\\d{1,2})$"));
    return re;
}

const QRegularExpression &letterBound() {
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z]$"));
    return re;
}

} // namespace

// ---- index row ----

CreateReviewScoreItem::CreateReviewScoreItem(QWidget *parent, bool closable)
    : TWidget(parent),
      _name(boxedField(this, lang(lng_group_review_score_name_ph), kIndexNameMax + 10)),
      _low(boxedField(this, lang(lng_group_review_score_number_low_ph), kRangeFieldMax)),
      _high(boxedField(this, lang(lng_group_review_score_number_hight_ph), kRangeFieldMax)),
      _close(new ImageButton(this, *App::whiteCloseIcon())) {
    _close->setVisible(closable);
    connect(_close, &Button::clicked, this, &CreateReviewScoreItem::closed);
    connect(_low, &FlatTextarea::changed, this, &CreateReviewScoreItem::onBoundChanged);
    connect(_high, &FlatTextarea::changed, this, &CreateReviewScoreItem::onBoundChanged);
}

bool CreateReviewScoreItem::isBlank() const {
    return _name->getLastText().trimmed().isEmpty() && _low->getLastText().trimmed().isEmpty() &&
           _high->getLastText().trimmed().isEmpty();
}

void CreateReviewScoreItem::onBoundChanged() {
    auto *field = qobject_cast<FlatTextarea *>(sender());
    if (!field) return;
    const QString text = field->getLastText().trimmed();
    if (text.isEmpty()) return;
    if (letterBound().match(text).hasMatch()) return;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || !numberBound().match(QString::number(value)).hasMatch() || text.contains('+')) {
        field->setTextFast(QString());
    } else if (QString::number(value) != text) {
        field->setTextFast(QString::number(value)); // "05" reads 5
    }
}

QString CreateReviewScoreItem::check() {
    const QString name = _name->getLastText().trimmed();
    if (name.isEmpty()) {
        _name->setFocus();
        return lang(lng_group_review_score_empty_name);
    }
    if (name.size() > kIndexNameMax) {
        _name->setFocus();
        return lang(lng_group_review_score_invalid_name);
    }
    const QString low = _low->getLastText().trimmed(), high = _high->getLastText().trimmed();
    if (low.isEmpty() || high.isEmpty()) {
        (low.isEmpty() ? _low : _high)->setFocus();
        return lang(lng_group_review_score_empty_number);
    }
    const bool numbers =
        numberBound().match(low).hasMatch() && numberBound().match(high).hasMatch();
    const bool letters = letterBound().match(low).hasMatch() &&
                         letterBound().match(high).hasMatch() &&
                         low.at(0).isUpper() == high.at(0).isUpper();
    const bool ordered = numbers ? low.toInt() < high.toInt() : low != high;
    if (!(numbers || letters) || !ordered) {
        _high->setFocus();
        return lang(lng_group_review_score_invalid_number);
    }
    return QString();
}

QPair<QString, QString> CreateReviewScoreItem::scores() const {
    return {_name->getLastText().trimmed(),
            _low->getLastText().trimmed() + QLatin1Char('-') + _high->getLastText().trimmed()};
}

int CreateReviewScoreItem::rangeWidth() const {
    // The bounds hold three characters, but their placeholders show whole.
    return qMax(int(st::reviewStyleCreateScoreNumberWidth),
                qMax(_low->placeholderFitWidth(), _high->placeholderFitWidth()));
}

int CreateReviewScoreItem::nameWidth() const {
    // The name takes what the bounds and the close button leave of the row.
    const int skip = int(st::reviewStyleSkip);
    return qMax(int(st::reviewStyleCreateScoreNameWidth),
                width() - 2 * rangeWidth() - 3 * skip - _close->width());
}

int CreateReviewScoreItem::rangeX() const { return nameWidth() + int(st::reviewStyleSkip); }

void CreateReviewScoreItem::resizeEvent(QResizeEvent *) {
    const int h = height(), skip = int(st::reviewStyleSkip);
    const int nameW = nameWidth();
    const int numW = rangeWidth();
    _name->setGeometry(0, 0, nameW, h);
    _low->setGeometry(nameW + skip, 0, numW, h);
    _high->setGeometry(_low->x() + numW + skip, 0, numW, h);
    _close->move(_high->x() + numW + skip, (h - _close->height()) / 2);
}

// ---- subject ----

CreateReviewSubject::CreateReviewSubject(CreateReviewWidget *form, QWidget *parent)
    : TWidget(parent),
      _form(form),
      _subjectTitle(reviewLabel(lang(lng_group_review_subject_title), this)),
      _subject(boxedField(this, lang(lng_group_review_subject_ph_content), kReviewSubjectMax)),
      _remove(new LinkButton(this, lang(lng_group_vote_delete), st::btnDefLink)),
      _scanLabel(reviewLabel(lang(lng_group_review_create_who_can_scan), this)),
      _scan{new RadioVoteTypeBtn(this, lang(lng_group_review_create_scan_self)),
            new RadioVoteTypeBtn(this, lang(lng_group_review_create_scan_owner_and_admin)),
            new RadioVoteTypeBtn(this, lang(lng_group_review_create_scan_all))},
      _scoreTitle(reviewLabel(lang(lng_group_review_score_title_create), this)),
      _nameHeader(reviewLabel(lang(lng_group_review_score_name), this)),
      _scoreHeader(reviewLabel(lang(lng_group_review_score_number), this)),
      _addItem(new LinkButton(this, lang(lng_group_review_add_score), st::btnDefLink)),
      _fileLabel(reviewLabel(lang(lng_group_review_choose_file), this)),
      _upload(new LinkButton(this, lang(lng_group_review_upload_file), st::btnDefLink)) {
    const int h = int(st::reviewStyleCreateSubjectHeight);
    _subject->setMinHeight(h);
    _subject->setMaxHeight(h);
    _subject->resize(int(st::reviewStyleCreateSubjectWidth), h);
    const int mark =
        cRetina() ? App::voteTypeSelectIcon()->width() / 2 : App::voteTypeSelectIcon()->width();
    for (RadioVoteTypeBtn *button : _scan) button->setWidth(-(2 * mark + 5));
    _scan[0]->setSelect(true);
    for (int i = 0; i < 3; ++i) {
        connect(_scan[i], &Button::clicked, this, [this, i] {
            for (int j = 0; j < 3; ++j) _scan[j]->setSelect(j == i);
        });
    }
    connect(_remove, &Button::clicked, this, &CreateReviewSubject::removeRequested);
    connect(_addItem, &Button::clicked, this, &CreateReviewSubject::onAddItem);
    connect(_upload, &Button::clicked, this, &CreateReviewSubject::onUploadFileClick);
    onAddItem();
    onAddItem();
}

int CreateReviewSubject::visibleType() const {
    for (int i = 0; i < 3; ++i)
        if (_scan[i]->isSelect()) return i;
    return 0;
}

void CreateReviewSubject::setDeletable(bool deletable) { _remove->setVisible(deletable); }

void CreateReviewSubject::onAddItem() {
    if (_items.size() >= kMaxItems) return;
    auto *item = new CreateReviewScoreItem(this, !_items.isEmpty());
    item->resize(int(st::reviewStyleCreateSubjectWidth), int(st::reviewStyleCreateScoreItemHeight));
    connect(item, &CreateReviewScoreItem::closed, this, &CreateReviewSubject::onDeleteItem);
    _items.append(item);
    item->show();
    emit relayout();
}

void CreateReviewSubject::onDeleteItem() {
    auto *item = qobject_cast<CreateReviewScoreItem *>(sender());
    if (!item || _items.indexOf(item) < 1) return;
    _items.removeAll(item);
    item->hide();
    item->deleteLater();
    emit relayout();
}

void CreateReviewSubject::onUploadFileClick() {
    if (_uploads.size() >= kMaxFiles) {
        _form->showError(
            lng_group_review_error_max_file_number(lt_number, QString::number(kMaxFiles)));
        return;
    }
    const QString path = CreateReviewWidget::pickUploadPath(window());
    if (path.isEmpty()) {
        _form->raiseUp();
        return;
    }
    auto *row = new CreateUploadFileWidget(this, path);
    connect(row, &CreateUploadFileWidget::closed, this, &CreateReviewSubject::onDeleteUpload);
    row->resize(_subject->width(), int(st::reviewStyleCreateUploadHeight));
    row->show();
    _uploads.append(row);
    _form->raiseUp();
    emit relayout();
}

void CreateReviewSubject::onDeleteUpload() {
    if (CreateReviewWidget::dropUpload(_uploads, qobject_cast<CreateUploadFileWidget *>(sender())))
        emit relayout();
}

QString CreateReviewSubject::check() {
    const QString subject = _subject->getLastText().trimmed();
    if (subject.size() < 2 || subject.size() > kReviewSubjectMax) {
        _subject->setFocus();
        return lang(lng_group_review_error_invalid_subject);
    }
    // A lone blank row means no indexes at all.
    if (!(_items.size() == 1 && _items.first()->isBlank())) {
        QStringList names;
        for (CreateReviewScoreItem *item : std::as_const(_items)) {
            const QString problem = item->check();
            if (!problem.isEmpty()) return problem;
            const QString name = item->scores().first;
            if (names.contains(name)) {
                item->nameField()->setFocus();
                return lang(lng_group_review_score_repeat_name);
            }
            names.append(name);
        }
    }
    return CreateReviewWidget::uploadProblem(
        _uploads,
        [](const QString &name) { return lng_group_review_error_upload_not_ready(lt_name, name); },
        [](const QString &name) { return lng_group_review_error_upload_failed(lt_name, name); });
}

QList<QPair<QString, QString>> CreateReviewSubject::indexes() const {
    QList<QPair<QString, QString>> out;
    if (_items.size() == 1 && _items.first()->isBlank()) return out;
    for (const CreateReviewScoreItem *item : _items) out.append(item->scores());
    return out;
}

QList<CreateUploadFileWidget::CreateUploadFileKeys> CreateReviewSubject::uploadKeys() const {
    return CreateReviewWidget::readyUploads(_uploads);
}

int CreateReviewSubject::layoutHeight() {
    const double s = st::reviewStyleSkip;
    // The entries start after the widest title of the column, however wide the font draws it.
    int x = qMax(int(st::reviewStyleCreateInputX), _remove->width() + int(s));
    for (const QLabel *title : {_subjectTitle, _scoreTitle})
        x = qMax(x, title->sizeHint().width() + int(s));
    _subjectTitle->move(0, int(s));
    _subject->move(x, 0);
    _remove->move(0, int(_subjectTitle->y() + _subjectTitle->height() + s));
    double y = _subject->height() + s;
    _scanLabel->move(0, int(y));
    int bx = int(_scanLabel->width() + 2 * s);
    for (RadioVoteTypeBtn *button : _scan) {
        button->move(bx, int(y + (_scanLabel->height() - button->height()) / 2));
        bx += button->width();
    }
    y += _scanLabel->height() + 2 * s;
    _scoreTitle->move(0, int(y));
    _nameHeader->move(x, int(y));
    const int rangeX =
        _items.isEmpty() ? int(st::reviewStyleCreateScoreNameWidth + s) : _items.first()->rangeX();
    _scoreHeader->move(x + rangeX, int(y));
    y += _scoreTitle->height() + s / 2;
    for (CreateReviewScoreItem *item : std::as_const(_items)) {
        item->move(x, int(y));
        y += item->height() + s / 2;
    }
    _addItem->move(x, int(y));
    y += _addItem->height() + s;
    _fileLabel->move(0, int(y));
    _upload->move(int(_fileLabel->width() + s), int(y));
    y += _fileLabel->height() + s / 2;
    for (CreateUploadFileWidget *row : std::as_const(_uploads)) {
        row->move(_upload->x(), int(y));
        y += row->height() + s / 2;
    }
    const int h = int(y + st::reviewStyleCreateSubjectSkip);
    resize(width(), h);
    return h;
}

void CreateReviewSubject::resizeEvent(QResizeEvent *) {}

// ---- form ----

CreateReviewWidget::CreateReviewWidget(GroupTaskBox *window)
    : GroupTaskFormFrame(window, lang(lng_group_review_new_review),
                         int(st::reviewStyleCreateErrorWidth)),
      _inner(new TWidget(this)),
      _addSubject(new LinkButton(_inner, lang(lng_group_review_add_subject), st::btnDefLink)) {
    setContent(_inner);
    connect(_close, &Button::clicked, this, &CreateReviewWidget::onClosed);
    connect(_cancel, &Button::clicked, this, &CreateReviewWidget::onClosed);
    connect(_submit, &Button::clicked, this, &CreateReviewWidget::onCreate);
    connect(_addSubject, &Button::clicked, this, &CreateReviewWidget::onAddSubject);
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::createReviewResult, this,
                &CreateReviewWidget::onCreateReviewResult);
    resize(int(st::reviewStyleCreateBoxWidth), int(st::reviewStyleCreateBoxHeight));
    onAddSubject();
    onAddSubject();
}

void CreateReviewWidget::onAddSubject() {
    if (_subjects.size() >= kMaxSubjects) return;
    auto *subject = new CreateReviewSubject(this, _inner);
    subject->resize(_inner->width(), 10);
    subject->setDeletable(!_subjects.isEmpty());
    connect(subject, &CreateReviewSubject::relayout, this, &CreateReviewWidget::layoutSubjects);
    connect(subject, &CreateReviewSubject::removeRequested, this, [this, subject] {
        if (_subjects.indexOf(subject) < 1 || sending()) return;
        _subjects.removeAll(subject);
        subject->hide();
        subject->deleteLater();
        layoutSubjects();
    });
    _subjects.append(subject);
    subject->show();
    layoutSubjects();
}

void CreateReviewWidget::layoutSubjects() {
    int y = 0;
    for (CreateReviewSubject *subject : std::as_const(_subjects)) {
        subject->resize(_inner->width(), subject->height());
        subject->move(0, y);
        y += subject->layoutHeight();
    }
    _addSubject->move(0, y);
    _inner->resize(_inner->width(), y + _addSubject->height() + int(st::reviewStyleSkip));
}

void CreateReviewWidget::setSubmitEnabled(bool enabled) { _submit->setVisible(enabled); }

QList<GroupTaskCreateForm::UploadKey> CreateReviewWidget::uploadKeys() const {
    if (_subjects.isEmpty()) return {};
    return windowKeys(_subjects.first()->uploadKeys());
}

void CreateReviewWidget::reset() {
    _requestId.clear();
    for (CreateReviewSubject *subject : std::as_const(_subjects)) {
        subject->hide();
        subject->deleteLater(); // its upload rows cancel their uploads
    }
    _subjects.clear();
    onAddSubject();
    onAddSubject();
    setSubmitEnabled(true);
}

void CreateReviewWidget::onClosed() {
    // A creation still on its way is no longer waited for.
    reset();
    emit closed();
}

void CreateReviewWidget::onCreate() {
    if (sending() || groupRefuses({lang(lng_group_review_error_in_silent),
                                   lang(lng_group_review_error_in_voice_only),
                                   lang(lng_group_review_error_in_plain_mode)}))
        return;
    // Every subject is checked, though only the first goes now.
    for (CreateReviewSubject *subject : std::as_const(_subjects)) {
        const QString problem = subject->check();
        if (!problem.isEmpty()) {
            showError(problem);
            return;
        }
    }
    sendFirst();
}

void CreateReviewWidget::sendFirst() {
    if (_subjects.isEmpty()) return;
    CreateReviewSubject *subject = _subjects.first();
    QList<QPair<QString, QString>> attachments;
    for (const auto &keys : subject->uploadKeys()) attachments.append({keys.name, keys.url});
    Xmpp::XmppManager *manager = Xmpp::manager();
    _requestId = manager ? manager->createGroupReview(
                               groupName(), subject->subjectField()->getLastText().trimmed(),
                               attachments, quint32(subject->visibleType()), subject->indexes())
                         : QString();
    if (_requestId.isEmpty()) {
        showError(lang(lng_orvo_error_server_error));
        setSubmitEnabled(true);
        return;
    }
    setSubmitEnabled(false);
}

void CreateReviewWidget::onCreateReviewResult(bool ok, QString group, QString createId,
                                              qulonglong reviewId, QString info) {
    // Only the outcome of the request this form waits for counts, and only once.
    if (group != groupName() || _requestId.isEmpty() || createId != _requestId) return;
    _requestId.clear();
    setSubmitEnabled(true);
    if (!ok) {
        if (!_subjects.isEmpty()) _subjects.first()->setDeletable(false);
        showError(validString(info) ? info : lang(lng_orvo_error_server_error));
        return;
    }
    CreateReviewSubject *done = _subjects.takeFirst();
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->queryGroupReview(group, quint32(reviewId));
    for (const auto &keys : done->uploadKeys()) {
        Local::writeFileLocation(
            reviewAttachmentLocalFileKeyFrom(group, quint32(reviewId), keys.url),
            FileLocation(StorageFileUnknown, keys.path));
    }
    done->hide();
    done->deleteLater();
    if (_subjects.isEmpty()) {
        reset();
        emit closed();
        return;
    }
    _subjects.first()->setDeletable(false);
    layoutSubjects();
    sendFirst();
}

void CreateReviewWidget::resizeEvent(QResizeEvent *) {
    layoutFrame(int(st::reviewStyleCreateScrollMarginLeft),
                int(st::titleHeight + st::reviewStyleCreateScrollMarginTop),
                int(st::reviewStyleCreateScrollMarginRight));
    _inner->resize(_scroll->width() - int(st::scrollDef.width), _inner->height());
    layoutSubjects();
}
