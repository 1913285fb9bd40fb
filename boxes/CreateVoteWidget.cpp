/*
 * Builds the create form of a group vote and turns its fields into one createGroupVote request.
 * The content widget keeps the option rows and the attachment rows in two lists; adding or
 * removing a row changes the list first and then runs layout(), which places everything from those
 * lists and ends by fitting the height. The frame around it owns the submit step: onCreate()
 * checks the group, subject, options, selection count and attachments in that order and stops at
 * the first problem. Once the request goes out, a sending label takes the place of the submit
 * button.
 */
#include "boxes/CreateVoteWidget.h"

#include "app/AppResources.h"
#include "boxes/GroupTaskBox.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QFileInfo>
#include <QLabel>
#include <QPaintEvent>

namespace {

constexpr int kCreateSubjectLimit = 1000;
constexpr int kOptionLimit = 100;
const char *const kFieldBorder = "border:1px solid lightGray;";

// Sizes the label at once, because layout() places its neighbours by the label's width and height.
// Plain text format keeps markup characters in a text literal.
QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    return label;
}

// On a retina display the icon is counted at half its pixel width.
int markWidth() {
    const int w = App::voteTypeSelectIcon()->width();
    return cRetina() ? w / 2 : w;
}

// The y that centres something of ownHeight on the label. A label at y 40 with height 20 and an
// item 30 high give 40 + (20 - 30) / 2 = 35, so a taller item starts above the label.
int centredOn(const QWidget *label, int ownHeight) {
    return label->y() + (label->height() - ownHeight) / 2;
}

} // namespace

// ---- one option row ----

CreateOptionWidget::CreateOptionWidget(QWidget *parent, bool closable)
    : TWidget(parent),
      _field(new FlatTextarea(this, st::taMsgField)),
      _close(new ImageButton(this, *App::whiteCloseIcon())),
      _closable(closable) {
    _field->setMaxLength(kOptionLimit);
    connect(_field, &FlatTextarea::tabbed, this, &CreateOptionWidget::tabbed);
    if (closable) {
        connect(_close, &Button::clicked, this, &CreateOptionWidget::onClose);
    } else {
        // The hidden button still gets its position in resizeEvent(), which keeps the text fields
        // of closable and fixed rows equally wide.
        _close->hide();
    }
}

void CreateOptionWidget::setTextAreaPH(const QString &placeholder) {
    _field->setPlaceholder(placeholder);
}

QString CreateOptionWidget::optionText() const { return _field->getLastText(); }

void CreateOptionWidget::onClose() { emit closed(); }

void CreateOptionWidget::resizeEvent(QResizeEvent *) {
    _close->move(width() - _close->width(), (height() - _close->height()) / 2);
    // The field ends half a skip before the close button, so the button has to be moved first.
    _field->setGeometry(0, 0, int(_close->x() - st::voteStyleSkip / 2), height());
}

// ---- content ----

CreateVoteWidgetInner::CreateVoteWidgetInner(CreateVoteWidget *frame)
    : TWidget(frame),
      _frame(frame),
      _subjectTitle(plainLabel(lang(lng_group_vote_subject_title), this)),
      _subject(new FlatTextarea(this, st::taMsgField, lang(lng_group_vote_subject_ph_content))),
      _optionsTitle(plainLabel(lang(lng_group_vote_option_title), this)),
      _add(new LinkButton(this, lang(lng_group_vote_add_option), st::btnDefLink)),
      _modeLabel(plainLabel(lang(lng_group_vote_create_type), this)),
      _single(new RadioVoteTypeBtn(this, lang(lng_group_vote_create_type_single))),
      _multi(new RadioVoteTypeBtn(this, lang(lng_group_vote_create_type_multi))),
      _countLabel(plainLabel(lang(lng_group_vote_select_count), this)),
      _count(new FlatTextarea(this, st::voteMaxSelectCountField)),
      _countSuffix(plainLabel(lang(lng_group_vote_select_count_2), this)),
      _scanLabel(plainLabel(lang(lng_group_vote_create_who_can_scan), this)),
      _scan{new RadioVoteTypeBtn(this, lang(lng_group_vote_create_scan_self)),
            new RadioVoteTypeBtn(this, lang(lng_group_vote_create_scan_owner_and_admin)),
            new RadioVoteTypeBtn(this, lang(lng_group_vote_create_scan_all))},
      _fileLabel(plainLabel(lang(lng_group_vote_choose_file), this)),
      _upload(new LinkButton(this, lang(lng_group_vote_upload_file), st::btnDefLink)) {
    const int subjectHeight = int(st::voteStyleCreateSubjectHeight);
    _subject->setMinHeight(subjectHeight);
    _subject->setMaxHeight(subjectHeight);
    _subject->resize(int(st::voteStyleCreateSubjectWidth), subjectHeight);
    _subject->setMaxLength(kCreateSubjectLimit);
    _subject->setStyleSheet(QLatin1String(kFieldBorder));
    const int side = int(st::voteStyleCreateSelectCountHeight);
    _count->resize(side, side);
    _count->setMaxLength(2);
    _count->setStyleSheet(QLatin1String(kFieldBorder));
    for (RadioVoteTypeBtn *button : {_single, _multi, _scan[0], _scan[1], _scan[2]})
        button->setWidth(-(2 * markWidth() + 5));
    _single->setSelect(true);
    _scan[0]->setSelect(true);
    // The selection count belongs to multiple choice only, and the form starts with single choice.
    for (QWidget *w : {static_cast<QWidget *>(_countLabel), static_cast<QWidget *>(_count),
                       static_cast<QWidget *>(_countSuffix)})
        w->hide();
    connect(_add, &Button::clicked, this, &CreateVoteWidgetInner::onAddNewOption);
    connect(_single, &Button::clicked, this, &CreateVoteWidgetInner::onSelectSingle);
    connect(_multi, &Button::clicked, this, &CreateVoteWidgetInner::onSelectMulti);
    connect(_count, &FlatTextarea::changed, this, &CreateVoteWidgetInner::onVoteSelectCountChange);
    connect(_scan[0], &Button::clicked, this, &CreateVoteWidgetInner::onSelectSelfScan);
    connect(_scan[1], &Button::clicked, this, &CreateVoteWidgetInner::onSelectOwnerAdminScan);
    connect(_scan[2], &Button::clicked, this, &CreateVoteWidgetInner::onSelectAllScan);
    connect(_upload, &Button::clicked, this, &CreateVoteWidgetInner::onUploadFileClick);
    // The rows must exist before layout() runs, since the add link and everything below it are
    // placed after the last row.
    initOptionList();
    layout();
}

void CreateVoteWidgetInner::initOptionList() {
    // Passes false so that the three rows are not laid out one by one; the constructor and reset()
    // call layout() once afterwards.
    for (int i = 0; i < 3; ++i) addNewOption(i, false);
}

void CreateVoteWidgetInner::addNewOption(int index, bool relayout) {
    // The first two rows cannot be closed, as a vote needs at least two options; rows from index 2
    // on get a close button.
    auto *row = new CreateOptionWidget(this, index >= 2);
    // The index counts from 0 and the placeholder from 1, so index 2 reads as option 3.
    row->setTextAreaPH(lng_group_vote_option_ph_content(lt_number, QString::number(index + 1)));
    // The size is set here because layout() only moves the rows.
    row->resize(int(st::voteStyleCreateOptionWidth), int(st::voteStyleCreateOptionHeight));
    row->setStyleSheet(QLatin1String(kFieldBorder));
    _rows.append(row);
    row->show();
    connect(row, &CreateOptionWidget::closed, this, &CreateVoteWidgetInner::onDeleteOption);
    connect(row, &CreateOptionWidget::tabbed, this, &CreateVoteWidgetInner::onNextOption);
    if (relayout) {
        layout();
        update();
    }
}

void CreateVoteWidgetInner::onAddNewOption() {
    if (_rows.size() < kMaxOptions) {
        addNewOption(_rows.size(), true);
    } else {
        showError(lng_group_vote_error_too_much_options(lt_number, QString::number(kMaxOptions)));
    }
}

void CreateVoteWidgetInner::onDeleteOption() {
    auto *row = qobject_cast<CreateOptionWidget *>(sender());
    const int index = _rows.indexOf(row);
    // Covers a sender that is no option row or is no longer in the list (index -1), and protects
    // the two fixed rows.
    if (!row || index < 2) return;
    _rows.removeAt(index);
    // The rows behind the removed one move up, so their numbers are rewritten: after row 3 of 5
    // goes, the former rows 4 and 5 show 3 and 4.
    for (int i = index; i < _rows.size(); ++i)
        _rows.at(i)->setTextAreaPH(
            lng_group_vote_option_ph_content(lt_number, QString::number(i + 1)));
    row->hide();
    // Deletion waits for the event loop because this slot runs inside a signal of that very row.
    row->deleteLater();
    layout();
}

// Tab moves on to the next row, and in the last row it adds a new one and goes there.
void CreateVoteWidgetInner::onNextOption() {
    auto *row = qobject_cast<CreateOptionWidget *>(sender());
    const int index = _rows.indexOf(row);
    if (index < 0) return;
    if (index + 1 < _rows.size()) {
        _rows.at(index + 1)->field()->setFocus();
    } else if (_rows.size() >= kMaxOptions) {
        // At the limit onAddNewOption() adds nothing and only shows the error, so the focus is
        // taken off the row instead of moved.
        row->field()->clearFocus();
        onAddNewOption();
    } else {
        onAddNewOption();
        _rows.last()->field()->setFocus();
    }
}

bool CreateVoteWidgetInner::multiple() const { return _multi->isSelect(); }

void CreateVoteWidgetInner::onSelectSingle() {
    _single->setSelect(true);
    _multi->setSelect(false);
    _countLabel->hide();
    _count->hide();
    _countSuffix->hide();
}

void CreateVoteWidgetInner::onSelectMulti() {
    _single->setSelect(false);
    _multi->setSelect(true);
    _countLabel->show();
    _count->show();
    _countSuffix->show();
}

void CreateVoteWidgetInner::onVoteSelectCountChange() {
    const QString text = _count->getLastText();
    // An empty field is allowed while typing. This also ends the matter at once if clearing the
    // field below reports another change.
    if (text.isEmpty()) return;
    const int value = text.toInt();
    // Text that is not a number converts to 0 and is cleared as well. The upper bound counts blank
    // rows too; onCreate() compares again with the options really filled in.
    if (value <= 0 || value > _rows.size()) _count->setTextFast(QString());
}

// Selects one button and clears the other two, so exactly one of the three stays selected.
void CreateVoteWidgetInner::selectScan(int which) {
    for (int i = 0; i < 3; ++i) _scan[i]->setSelect(i == which);
}

void CreateVoteWidgetInner::onSelectSelfScan() { selectScan(0); }
void CreateVoteWidgetInner::onSelectOwnerAdminScan() { selectScan(1); }
void CreateVoteWidgetInner::onSelectAllScan() { selectScan(2); }

QString CreateVoteWidgetInner::fileFilter() {
    // Qt separates the filters by ";;" and the patterns by spaces. The extensions are joined with
    // " *" after a leading "*", so ".jpg" and ".png" become "(*.jpg *.png)".
    return cFileFilterAll() + QStringLiteral(";;Image files (*") +
           cImgExtensions().join(QStringLiteral(" *")) + QStringLiteral(");;Photo files (*") +
           cPhotoExtensions().join(QStringLiteral(" *")) + QStringLiteral(")");
}

void CreateVoteWidgetInner::onUploadFileClick() {
    if (_uploads.size() >= kMaxFiles) {
        showError(lng_group_vote_error_max_file_number(lt_number, QString::number(kMaxFiles)));
        return;
    }
    const QString path = CreateVoteWidget::pickUploadPath(window());
    // No file was picked: no row is added, but the window is still raised.
    if (path.isEmpty()) {
        _frame->raiseUp();
        return;
    }
    auto *row = new CreateUploadFileWidget(this, path);
    connect(row, &CreateUploadFileWidget::closed, this, &CreateVoteWidgetInner::onDeleteUpload);
    // The row needs its size before layout(), which sets only positions for attachment rows.
    row->resize(_subject->width(), int(st::voteStyleCreateUploadHeight));
    row->show();
    row->setFocus();
    _uploads.append(row);
    layout();
    _frame->raiseUp();
    // Scrolls last, because layout() has to grow the content before its new end can be reached.
    _frame->scrollToEnd();
}

void CreateVoteWidgetInner::onDeleteUpload() {
    // A new layout is needed only when dropUpload() reports true.
    if (CreateVoteWidget::dropUpload(_uploads, qobject_cast<CreateUploadFileWidget *>(sender())))
        layout();
}

QString CreateVoteWidgetInner::checkUpload() const {
    return CreateVoteWidget::uploadProblem(
        _uploads,
        [](const QString &name) { return lng_group_vote_error_upload_not_ready(lt_name, name); },
        [](const QString &name) { return lng_group_vote_error_upload_failed(lt_name, name); });
}

QList<CreateUploadFileWidget::CreateUploadFileKeys> CreateVoteWidgetInner::uploadKeys() const {
    return CreateVoteWidget::readyUploads(_uploads);
}

void CreateVoteWidgetInner::reset() {
    _subject->setTextFast(QString());
    for (CreateOptionWidget *row : std::as_const(_rows)) {
        row->hide();
        row->deleteLater();
    }
    // The old rows live on until the event loop deletes them, but leaving the list at once keeps
    // them out of layout() and optionList().
    _rows.clear();
    initOptionList();
    // Also hides the count field and its labels again.
    onSelectSingle();
    _count->setTextFast(QString());
    for (CreateUploadFileWidget *row : std::as_const(_uploads)) {
        row->hide();
        row->deleteLater(); // its destructor cancels the upload
    }
    _uploads.clear();
    layout();
}

void CreateVoteWidgetInner::showError(const QString &text) { _frame->showError(text); }

QString CreateVoteWidgetInner::subjectText() const { return _subject->getLastText(); }

// Blank rows stay in the list as empty strings, so an index here is still the row's number on
// screen minus 1, which the error texts of onCreate() rely on.
QStringList CreateVoteWidgetInner::optionList() const {
    QStringList out;
    for (const CreateOptionWidget *row : _rows) out.append(row->optionText().trimmed());
    return out;
}

// Single choice gives 1. For multiple choice, 0 stands for a count that is empty or not a positive
// number, and onCreate() refuses it.
unsigned CreateVoteWidgetInner::maxSelectCount() const {
    if (!multiple()) return 1;
    bool ok = false;
    const int value = _count->getLastText().toInt(&ok);
    return ok && value > 0 ? unsigned(value) : 0;
}

// The index of the selected button is the value sent: 0 for the self button, 1 for owner and
// admins, 2 for all.
int CreateVoteWidgetInner::visibleType() const {
    for (int i = 0; i < 3; ++i)
        if (_scan[i]->isSelect()) return i;
    return 0;
}

void CreateVoteWidgetInner::layout() {
    const double s = st::voteStyleSkip;
    _subjectTitle->move(0, int(s + s / 4));
    // The entries start after the widest title of the column, however wide the font draws it.
    int column = int(st::voteStyleCreateInputX);
    // With a preset column of 80, a skip of 12 and a widest title of 90, the entries start at 102;
    // if no title is wider than 68, they stay at 80.
    for (const QLabel *title : {_subjectTitle, _optionsTitle, _modeLabel})
        column = qMax(column, title->sizeHint().width() + int(s));
    _subject->move(column, int(_subjectTitle->y() - s / 4));
    const int x = _subject->x();
    _optionsTitle->move(0, int(_subject->y() + _subject->height() + 2 * s + s / 4));
    // y stays fractional while it adds up and is cut to whole pixels only for each move, so
    // rounding does not build up over many rows.
    double y = _optionsTitle->y() - s / 4;
    for (CreateOptionWidget *row : std::as_const(_rows)) {
        row->move(x, int(y));
        y += st::voteStyleCreateOptionHeight + s / 2;
    }
    _add->move(x, int(y + s / 2));
    _modeLabel->move(0, int(_add->y() + _add->height() + 2 * s));
    _single->move(x, centredOn(_modeLabel, _single->height()));
    _multi->move(_single->x() + _single->width(), _single->y());
    // The count field and its labels are placed even while hidden, which lets onSelectMulti() show
    // them without a new layout.
    _countLabel->move(_multi->x() + _multi->width(), centredOn(_modeLabel, _countLabel->height()));
    _count->move(_countLabel->x() + _countLabel->width(),
                 _countLabel->y() + (_countLabel->height() - _count->height()) / 2);
    _countSuffix->move(_count->x() + _count->width(), _countLabel->y());
    _scanLabel->move(0, int(_modeLabel->y() + _modeLabel->height() + 2 * s));
    _scan[0]->move(int(_scanLabel->x() + _scanLabel->width() + 2 * s),
                   centredOn(_scanLabel, _scan[0]->height()));
    _scan[1]->move(_scan[0]->x() + _scan[0]->width(), _scan[0]->y());
    _scan[2]->move(_scan[1]->x() + _scan[1]->width(), _scan[0]->y());
    _fileLabel->move(0, int(_scanLabel->y() + _scanLabel->height() + 2 * s + s / 2));
    _upload->move(int(_fileLabel->x() + _fileLabel->width() + s),
                  centredOn(_fileLabel, _upload->height()));
    y = _upload->y() + _upload->height() + s / 2;
    for (CreateUploadFileWidget *row : std::as_const(_uploads)) {
        row->move(_upload->x(), int(y));
        y += st::voteStyleCreateUploadHeight + s / 2;
    }
    // Comes last, as the height is measured from the file label placed above.
    recountHeight();
}

void CreateVoteWidgetInner::recountHeight() {
    const int h = int(_fileLabel->y() + _fileLabel->height() +
                      _uploads.size() * (st::voteStyleCreateUploadHeight + st::voteStyleSkip / 2) +
                      st::voteStyleCreateScrollMarginBottom);
    // Resizing leads back here through resizeEvent(); the comparison ends that loop, since the
    // second pass finds the height already right.
    if (h != height()) resize(width(), h);
}

void CreateVoteWidgetInner::paintEvent(QPaintEvent *) {}

// The positions do not depend on the width, so a resize needs no layout(), only the height
// restored if someone else changed it.
void CreateVoteWidgetInner::resizeEvent(QResizeEvent *) { recountHeight(); }

// ---- frame ----

CreateVoteWidget::CreateVoteWidget(GroupTaskBox *window)
    : GroupTaskFormFrame(window, lang(lng_group_vote_new_vote), int(st::voteStyleCreateErrorWidth)),
      _inner(new CreateVoteWidgetInner(this)),
      _sending(newSendingLabel(this)) {
    setContent(_inner);
    connect(_close, &Button::clicked, this, &CreateVoteWidget::onClosed);
    connect(_cancel, &Button::clicked, this, &CreateVoteWidget::onClosed);
    connect(_submit, &Button::clicked, this, &CreateVoteWidget::onCreate);
    resize(int(st::voteStyleCreateBoxWidth), int(st::voteStyleCreateBoxHeight));
}

void CreateVoteWidget::scrollToEnd() { _scroll->scrollToY(_scroll->scrollTopMax()); }

// The submit button and the sending label swap places, so a second submit cannot be clicked while
// a request is on its way.
void CreateVoteWidget::setSubmitEnabled(bool enabled) {
    _submit->setVisible(enabled);
    _sending->setVisible(!enabled);
}

QList<GroupTaskCreateForm::UploadKey> CreateVoteWidget::uploadKeys() const {
    return windowKeys(_inner->uploadKeys());
}

void CreateVoteWidget::reset() {
    _inner->reset();
    // Called directly to lay the frame out again even though its size has not changed; the handler
    // does not use its event, so null is fine.
    resizeEvent(nullptr);
}

void CreateVoteWidget::onClosed() {
    // Closing discards the input, and with the attachment rows their uploads are cancelled too.
    _inner->reset();
    emit closed();
}

void CreateVoteWidget::onCreate() {
    if (groupRefuses({lang(lng_group_vote_error_in_silent),
                      lang(lng_group_vote_error_in_voice_only),
                      lang(lng_group_vote_error_in_plain_mode)}))
        return;
    const QString subject = _inner->subjectText().trimmed();
    // The length counts after trimming, so blanks around a single character do not make a valid
    // subject.
    if (subject.size() < 2 || subject.size() > kCreateSubjectLimit) {
        showError(lang(lng_group_vote_error_invalid_subject));
        return;
    }
    // The rows arrive trimmed, so "a" and "a " count as the same option below.
    const QStringList rows = _inner->optionList();
    QStringList kept;
    for (int i = 0; i < rows.size(); ++i) {
        const QString &text = rows.at(i);
        if (text.isEmpty()) continue;
        if (text.size() > kOptionLimit) {
            // Names the row as the user sees it, with blank rows counted.
            showError(lng_group_vote_error_option_too_long(lt_number, QString::number(i + 1)));
            return;
        }
        if (kept.contains(text)) {
            // indexOf() finds the earlier row with the same text. For rows "a", "", "b", "a" the
            // repeat shows at i = 3 with j = 0, and the error names options 1 and 4.
            const int j = rows.indexOf(text);
            showError(lng_group_vote_error_option_repeat(
                lt_index_first, QString::number(qMin(i, j) + 1), lt_index_second,
                QString::number(qMax(i, j) + 1)));
            return;
        }
        kept.append(text);
    }
    if (kept.size() < 2) {
        showError(lang(lng_group_vote_error_lack_of_option));
        return;
    }
    const unsigned maximum = _inner->maxSelectCount();
    if (maximum == 0) {
        showError(lang(lng_group_vote_error_empty_max_option_select));
        return;
    }
    // Compares with the filled options, not the rows: with three rows, one of them blank, the
    // field accepts 3, but only 2 options remain and the vote is refused here. Single choice
    // passes, since at least two options are left by now.
    if (maximum > unsigned(kept.size())) {
        showError(lang(lng_group_vote_error_invalid_max_option_select));
        return;
    }
    const QString uploadProblem = _inner->checkUpload();
    if (!uploadProblem.isEmpty()) {
        showError(uploadProblem);
        return;
    }
    QList<QPair<QString, QString>> attachments;
    // Each attachment goes out as a pair of file name and encoded URL.
    for (const auto &keys : _inner->uploadKeys()) attachments.append({keys.name, keys.url});
    // Switched before the request is made, after the last check that can return early; from here
    // on only a missing request id brings the button back.
    setSubmitEnabled(false);
    Xmpp::XmppManager *manager = Xmpp::manager();
    _requestId = manager ? manager->createGroupVote(groupName(), subject, kept, maximum,
                                                    attachments, unsigned(_inner->visibleType()))
                         : QString();
    // No id means that nothing is pending, either because there is no manager or because
    // createGroupVote() returned none, so the form becomes usable again with its input kept.
    if (_requestId.isEmpty()) {
        showError(lang(lng_orvo_error_server_error));
        setSubmitEnabled(true);
    }
}

void CreateVoteWidget::resizeEvent(QResizeEvent *) {
    // Has to run first: the label and the content below take their place and width from the cancel
    // button and the scroll area.
    layoutFrame(int(st::voteStyleCreateScrollMarginLeft),
                int(st::titleHeight + st::voteStyleCreateScrollMarginTop),
                int(st::voteStyleCreateScrollMarginRight));
    _sending->move(_cancel->x() - int(st::boxScrollSkip) - _sending->width(),
                   _cancel->y() + (_cancel->height() - _sending->height()) / 2);
    // Only the width follows the scroll area; the height is the content's own and comes from
    // recountHeight().
    _inner->resize(_scroll->width(), _inner->height());
    // A visible error is placed anew so that it follows the changed frame.
    if (!_error->isHidden()) placeError();
}
