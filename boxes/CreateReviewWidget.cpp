/*
 * Builds the form that creates group reviews: a scrolled column of subjects, each with a text, a
 * viewer choice and uploads, above one table of score indexes shared by all subjects. onCreate()
 * checks every part but sends only the first subject, then locks the form until
 * onCreateReviewResult() sees the answer to the request id it holds. Success drops that subject
 * and calls onCreate() for the next, until none is left and the form closes; failure unlocks the
 * form with the subject still in place. Sections that gain or lose rows call the content's
 * updateSize() to be stacked again.
 */
#include "boxes/CreateReviewWidget.h"

#include "app/AppResources.h"
#include "boxes/CreateVoteWidget.h"
#include "boxes/GroupTaskBox.h"
#include "boxes/GroupVoteInfo.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "storage/filelocation.h"
#include "storage/localstorage.h"
#include "ui/inputs/flattextarea.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QRegularExpression>

namespace {

// In UTF-16 units, as QString::size() counts. The field is given this limit, and checkSubject()
// tests the trimmed text against it again.
constexpr int kReviewSubjectMax = 1000;
// Set on the name field and tested again in tCheckScore().
constexpr int kIndexNameMax = 20;
// Three characters are enough for the largest bound, 100.
constexpr int kRangeFieldMax = 3;

QLabel *reviewLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup into a string. The size is fixed at once because the
    // layout methods read the label's width and height to place its neighbours.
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

ImageButton *reviewDeleteButton(QWidget *parent) {
    return new ImageButton(parent, *App::groupReviewDeleteIcon());
}

// Places `widget` at x, vertically centred on `on`.
void reviewCentreOn(QWidget *widget, int x, const QWidget *on) {
    // Reads the place of `on` as it is now, so `on` must be laid out first. With `on` at y 10 and
    // 30 high, a widget 20 high lands at y 15.
    widget->move(x, on->y() + (on->height() - widget->height()) / 2);
}

// The first free pixel past the widget: x 10 and width 50 give 60, where QRect::right() would say
// 59.
int reviewRightOf(const QWidget *widget) { return widget->x() + widget->width(); }
int reviewBottomOf(const QWidget *widget) { return widget->y() + widget->height(); }

} // namespace

// ---- index row ----

CreateReviewWidgetScoreItem::CreateReviewWidgetScoreItem(QWidget *section, bool canDelete)
    : TWidget(section),
      _canDelete(canDelete),
      _name(boxedField(this, lang(lng_group_review_score_name_ph), kIndexNameMax)),
      _low(boxedField(this, lang(lng_group_review_score_number_low_ph), kRangeFieldMax)),
      _dash(reviewLabel(QStringLiteral("-"), this)),
      _high(boxedField(this, lang(lng_group_review_score_number_hight_ph), kRangeFieldMax)),
      _delete(reviewDeleteButton(this)) {
    _delete->setVisible(canDelete);
    // Signal to signal: the row passes the click on in its own name, so the section can tell from
    // sender() which row is meant.
    connect(_delete, &Button::clicked, this, &CreateReviewWidgetScoreItem::deleteClick);
    connect(_name, &FlatTextarea::tabbed, this, &CreateReviewWidgetScoreItem::onNameTabbed);
    connect(_low, &FlatTextarea::tabbed, this, &CreateReviewWidgetScoreItem::onLowScoreTabbed);
    connect(_high, &FlatTextarea::tabbed, this, &CreateReviewWidgetScoreItem::onHighScoreTabbed);
    connect(_low, &FlatTextarea::changed, this, &CreateReviewWidgetScoreItem::onLowScoreChanged);
    connect(_high, &FlatTextarea::changed, this, &CreateReviewWidgetScoreItem::onHighScoreChanged);
}

bool CreateReviewWidgetScoreItem::_checkIsScoreNumber(const QString &text) {
    // Whole numbers from 0 to 100. The anchors make the whole text count, so "7", "05" and "100"
    // match while "101", "-1" and "7a" do not. \z, unlike $, also refuses a trailing newline.
    static const QRegularExpression re(QStringLiteral("\\A(?:100|[0-9]{1,2})\\z"));
    return re.match(text).hasMatch();
}

bool CreateReviewWidgetScoreItem::_checkIsScoreLevel(const QString &text) {
    // One unaccented Latin letter in either case; "AB" and an empty text do not match.
    static const QRegularExpression re(QStringLiteral("\\A[a-zA-Z]\\z"));
    return re.match(text).hasMatch();
}

void CreateReviewWidgetScoreItem::setNameFocus() { _name->setFocus(); }

QString CreateReviewWidgetScoreItem::nameText() const { return _name->getLastText().trimmed(); }

QString CreateReviewWidgetScoreItem::score() const {
    // The dash is put in even when both bounds are empty, so an untouched row gives "-" and not an
    // empty string. tCheckScore() relies on this to recognise such a row.
    return _low->getLastText().trimmed() + QLatin1Char('-') + _high->getLastText().trimmed();
}

void CreateReviewWidgetScoreItem::onNameTabbed() { _low->setFocus(); }

void CreateReviewWidgetScoreItem::onLowScoreTabbed() { _high->setFocus(); }

// A row does not know its neighbours. The section answers this signal by focusing the next row, or
// by adding one.
void CreateReviewWidgetScoreItem::onHighScoreTabbed() { emit nextFocus(); }

void CreateReviewWidgetScoreItem::onLowScoreChanged() { correctBound(_low, _high); }

void CreateReviewWidgetScoreItem::onHighScoreChanged() { correctBound(_high, _low); }

// Runs on each change of a bound and keeps the pair of one kind, both numbers or both letters.
// Which bound is larger is not judged here, since a number may be half typed: on the way to 100
// the field holds 1 and then 10. checkScoreValid() settles the order on submit.
void CreateReviewWidgetScoreItem::correctBound(FlatTextarea *own, FlatTextarea *other) {
    const QString mine = own->getLastText().trimmed();
    const QString theirs = other->getLastText().trimmed();
    if (mine.isEmpty()) return;
    const bool otherNumber = _checkIsScoreNumber(theirs);
    const bool otherLetter = _checkIsScoreLevel(theirs);
    // The other bound is neither kind, so there is nothing to measure this one against; both stay
    // as they are.
    if (!theirs.isEmpty() && !otherNumber && !otherLetter) return;
    const bool number = _checkIsScoreNumber(mine);
    const bool letter = _checkIsScoreLevel(mine);
    // Beside an empty bound either kind may start; beside a number only a number, beside a
    // letter only a letter.
    const bool fits = theirs.isEmpty() ? (number || letter) : (otherNumber ? number : letter);
    if (!fits) {
        // The whole field is emptied, not just the last character: "5" typed beside "A" goes, and
        // so does "101" beside an empty bound.
        own->setTextFast(QString());
        return;
    }
    if (number) {
        // Going through int drops leading zeros: "05" becomes "5" and "00" becomes "0". The field
        // is written only if the length differs, so a second pass over the result changes nothing.
        const QString plain = QString::number(mine.toInt());
        if (plain.size() != mine.size()) own->setTextFast(plain); // "05" reads 5
    }
}

// Returns an empty string for a usable range, otherwise the message to show, after moving the
// focus to the bound to be mended. Empty bounds are looked for first, the low one before the high
// one.
QString CreateReviewWidgetScoreItem::checkScoreValid() {
    const QString low = _low->getLastText().trimmed();
    const QString high = _high->getLastText().trimmed();
    if (low.isEmpty()) {
        _low->setFocus();
        return lang(lng_group_review_score_empty_number);
    }
    if (high.isEmpty()) {
        _high->setFocus();
        return lang(lng_group_review_score_empty_number);
    }
    if (_checkIsScoreNumber(low)) {
        // Compared as integers, so 9-10 passes although "9" sorts after "10" as text. Equal bounds
        // such as 60-60 are refused, and so is a letter beside a number; in both cases the high
        // bound gets the focus.
        if (_checkIsScoreNumber(high) && low.toInt() < high.toInt()) return QString();
        _high->setFocus();
        return lang(lng_group_review_score_invalid_number);
    }
    if (_checkIsScoreLevel(low)) {
        // Letters run either way (A-E, E-A), within one case and between two letters.
        if (_checkIsScoreLevel(high) && low.at(0).isUpper() == high.at(0).isUpper() && low != high)
            return QString();
        _high->setFocus();
        return lang(lng_group_review_score_invalid_number);
    }
    _low->setFocus();
    return lang(lng_group_review_score_invalid_number);
}

int CreateReviewWidgetScoreItem::rangeWidth() const {
    // The bounds hold three characters, but their placeholders show whole.
    return qMax(int(st::reviewStyleCreateScoreNumberWidth),
                qMax(_low->placeholderFitWidth(), _high->placeholderFitWidth()));
}

// The delete button's width is counted even while it is hidden, so rows with and without one share
// their columns. If the row is 400 wide, the bounds 60 each, the three skips 10, 20 and 5 and the
// button 15, then rest is 170, the name gets 230 and rangeX() is 240.
int CreateReviewWidgetScoreItem::nameWidth() const {
    // The name takes what the bounds and the delete button leave of the row.
    const int rest = int(st::reviewStyleCreateScoreItemIndexSkip) + 2 * rangeWidth() +
                     int(st::reviewStyleCreateScoreItemRangeSkip) +
                     int(st::reviewStyleScoreInfoItemSkip) + _delete->width();
    return qMax(int(st::reviewStyleCreateScoreNumberWidth), width() - rest);
}

int CreateReviewWidgetScoreItem::rangeX() const {
    return nameWidth() + int(st::reviewStyleCreateScoreItemIndexSkip);
}

void CreateReviewWidgetScoreItem::paintEvent(QPaintEvent *) {}

// Goes from left to right, because each child is placed from the edge of the one before it.
void CreateReviewWidgetScoreItem::resizeEvent(QResizeEvent *) {
    const int h = height();
    const int numW = rangeWidth();
    _name->setGeometry(0, 0, nameWidth(), h);
    _low->setGeometry(rangeX(), 0, numW, h);
    const int gap = int(st::reviewStyleCreateScoreItemRangeSkip);
    // Half of what the dash leaves of the gap goes on its left: in a gap of 20, a dash 8 wide
    // starts 6 past the low bound.
    reviewCentreOn(_dash, reviewRightOf(_low) + (gap - _dash->width()) / 2, _low);
    _high->setGeometry(reviewRightOf(_low) + gap, _low->y(), numW, h);
    reviewCentreOn(_delete, reviewRightOf(_high) + int(st::reviewStyleScoreInfoItemSkip), _high);
}

// ---- score section ----

CreateReviewWidgetScore::CreateReviewWidgetScore(CreateReviewWidgetInner *content)
    : TWidget(content),
      _content(content),
      _title(reviewLabel(lang(lng_group_review_score_title_create), this)),
      _option(reviewLabel(lang(lng_group_review_score_title_option), this)),
      _nameHead(reviewLabel(lang(lng_group_review_score_name), this)),
      _scoreHead(reviewLabel(lang(lng_group_review_score_number), this)),
      _add(new LinkButton(this, lang(lng_group_review_add_score), st::btnDefLink)) {
    connect(_add, &Button::clicked, this, &CreateReviewWidgetScore::onAddScore);
}

// Asked of the content, so that the index rows start in the same column as the subject fields.
int CreateReviewWidgetScore::rowsX() const { return _content->entryX(); }

// Adds the row to the list but neither places nor shows it. A child made under a visible parent
// stays hidden until show(), so callers run layout() first and the row does not flash up in the
// corner.
CreateReviewWidgetScoreItem *CreateReviewWidgetScore::appendRow(bool canDelete) {
    auto *row = new CreateReviewWidgetScoreItem(this, canDelete);
    connect(row, &CreateReviewWidgetScoreItem::nextFocus, this,
            &CreateReviewWidgetScore::onNextFocus);
    if (canDelete)
        connect(row, &CreateReviewWidgetScoreItem::deleteClick, this,
                &CreateReviewWidgetScore::onDeleteClick);
    _items.append(row);
    return row;
}

// Leaves exactly one empty row, which cannot be deleted. The old rows are hidden at once because
// deleteLater() frees them only when control is back in the event loop, and the list is cleared so
// that layout() no longer counts them.
void CreateReviewWidgetScore::reset() {
    for (CreateReviewWidgetScoreItem *row : std::as_const(_items)) {
        row->hide();
        row->deleteLater();
    }
    _items.clear();
    CreateReviewWidgetScoreItem *row = appendRow(false);
    layout();
    row->show();
}

// Reached from the link and from Tab in the last row. At kMaxScores the error is shown and the
// focus stays where it was.
void CreateReviewWidgetScore::onAddScore() {
    if (_items.size() >= kMaxScores) {
        _content->showError(lang(lng_group_review_score_max_score));
        return;
    }
    CreateReviewWidgetScoreItem *row = appendRow(true);
    layout();
    row->show();
    _content->updateSize();
    row->setNameFocus();
}

// Tab out of a high bound goes to the name of the row below; from the last row it opens a new one.
// A sender no longer in the list gives index -1 and is ignored.
void CreateReviewWidgetScore::onNextFocus() {
    const int at = _items.indexOf(qobject_cast<CreateReviewWidgetScoreItem *>(sender()));
    if (at < 0) return;
    if (at + 1 < _items.size()) {
        _items.at(at + 1)->setNameFocus();
    } else {
        onAddScore();
    }
}

void CreateReviewWidgetScore::onDeleteClick() {
    auto *row = qobject_cast<CreateReviewWidgetScoreItem *>(sender());
    if (!row || !row->canDelete() || !_items.contains(row)) return;
    // Out of the list before layout(), so that the rows below close the gap and the height is
    // counted without it.
    _items.removeAll(row);
    row->hide();
    layout();
    _content->updateSize();
    // The row is still emitting the signal that led here, so deleting it outright would pull it
    // from under its own call.
    row->deleteLater();
}

// Returns the first problem from the top, or an empty string, and puts the focus in the field at
// fault.
QString CreateReviewWidgetScore::tCheckScore() {
    // A lone untouched row: the review goes without indexes.
    if (_items.size() == 1 && _items.first()->nameText().isEmpty()) {
        const QString range = _items.first()->score();
        // Two empty bounds read "-". A lone row with no name but with a bound filled in, such as
        // "5-", goes on to the loop and is refused for its empty name.
        if (range.isEmpty() || range == QLatin1String("-")) return QString();
    }
    QStringList seen;
    for (CreateReviewWidgetScoreItem *row : std::as_const(_items)) {
        const QString name = row->nameText();
        if (name.isEmpty()) {
            row->setNameFocus();
            return lang(lng_group_review_score_empty_name);
        }
        // Compared with the rows above only, so of two equal names the lower one gets the focus.
        // Case counts: "Style" and "style" are two names.
        if (seen.contains(name)) {
            row->setNameFocus();
            return lang(lng_group_review_score_repeat_name);
        }
        if (name.size() > kIndexNameMax) {
            row->setNameFocus();
            return lang(lng_group_review_score_invalid_name);
        }
        const QString problem = row->checkScoreValid();
        if (!problem.isEmpty()) return problem;
        seen.append(name);
    }
    return QString();
}

QList<QPair<QString, QString>> CreateReviewWidgetScore::scores() const {
    QList<QPair<QString, QString>> out;
    for (const CreateReviewWidgetScoreItem *row : _items) {
        const QString name = row->nameText();
        // Rows without a name are left out, so the lone untouched row that tCheckScore() lets
        // through gives an empty list.
        if (!name.isEmpty()) out.append({name, row->score()});
    }
    return out;
}

// Sets the section to `width` and to the height its rows need, and returns that height for the
// content to add up. Each row takes its own height plus one skip, matching the steps in layout().
int CreateReviewWidgetScore::recountHeight(int width) {
    const int rowsTop = int(st::reviewStyleCreateScoreItemSkip) +
                        qMax(_nameHead->height(), _title->height() + _option->height());
    const int step = int(st::reviewStyleCreateScoreItemHeight + st::reviewStyleCreateScoreItemSkip);
    const int h = rowsTop + _items.size() * step + _add->height() +
                  int(st::reviewStyleCreateScoreMarginBottom);
    if (width != this->width() || h != height()) resize(width, h);
    // Laid out here as well: a hidden section gets its resize event only once shown.
    layout();
    return h;
}

void CreateReviewWidgetScore::layout() {
    const int x0 = rowsX();
    const double t = st::reviewStyleReviewInfoResultTopSkip;
    _title->move(0, 0);
    _option->move(0, reviewBottomOf(_title));
    _nameHead->move(int(x0 + t), _title->y());
    double y = qMax(reviewBottomOf(_nameHead), reviewBottomOf(_option)) +
               st::reviewStyleCreateScoreItemSkip;
    const int rowWidth = qMax(0, width() - x0);
    for (CreateReviewWidgetScoreItem *row : std::as_const(_items)) {
        row->setGeometry(x0, int(y), rowWidth, int(st::reviewStyleCreateScoreItemHeight));
        y += st::reviewStyleCreateScoreItemHeight + st::reviewStyleCreateScoreItemSkip;
    }
    // Read after the loop, since rangeX() follows from the width the row has just been given. All
    // rows are equally wide, so the first one speaks for the whole column and the heading stands
    // over the low bounds.
    const int rangeX =
        _items.isEmpty() ? int(st::reviewStyleCreateScoreNameWidth) : _items.first()->rangeX();
    _scoreHead->move(int(x0 + rangeX + t), int(_title->y() + t / 4));
    _add->move(x0, int(y));
}

void CreateReviewWidgetScore::paintEvent(QPaintEvent *) {}

void CreateReviewWidgetScore::resizeEvent(QResizeEvent *) { layout(); }

// ---- subject ----

CreateReviewWidgetSubject::CreateReviewWidgetSubject(CreateReviewWidgetInner *content,
                                                     bool canDelete)
    : TWidget(content),
      _canDelete(canDelete),
      _content(content),
      _title(reviewLabel(lang(lng_group_review_subject_title), this)),
      _subject(boxedField(this, lang(lng_group_review_subject_ph_content), kReviewSubjectMax)),
      _scanLabel(reviewLabel(lang(lng_group_review_create_who_can_scan), this)),
      _scan{new RadioVoteTypeBtn(this, lang(lng_group_review_create_scan_self)),
            new RadioVoteTypeBtn(this, lang(lng_group_review_create_scan_owner_and_admin)),
            new RadioVoteTypeBtn(this, lang(lng_group_review_create_scan_all))},
      _fileLabel(reviewLabel(lang(lng_group_review_choose_file), this)),
      _upload(new LinkButton(this, lang(lng_group_review_upload_file), st::btnDefLink)),
      _delete(reviewDeleteButton(this)) {
    const int h = int(st::reviewStyleCreateSubjectHeight);
    _subject->setMinHeight(h);
    _subject->setMaxHeight(h);
    _subject->resize(int(st::reviewStyleCreateSubjectWidth), h);
    // On a retina screen the icon has two pixels to each layout unit, so its width is halved.
    const int mark =
        cRetina() ? App::voteTypeSelectIcon()->width() / 2 : App::voteTypeSelectIcon()->width();
    for (RadioVoteTypeBtn *button : _scan) button->setWidth(-(2 * mark + 5));
    // A new subject starts with the first choice; selectScan() then keeps exactly one button
    // selected.
    _scan[0]->setSelect(true);
    connect(_scan[0], &Button::clicked, this, &CreateReviewWidgetSubject::onSelectSelfScan);
    connect(_scan[1], &Button::clicked, this, &CreateReviewWidgetSubject::onSelectOwnerAdminScan);
    connect(_scan[2], &Button::clicked, this, &CreateReviewWidgetSubject::onSelectAllScan);
    connect(_upload, &Button::clicked, this, &CreateReviewWidgetSubject::onUploadFileClick);
    connect(_delete, &Button::clicked, this, &CreateReviewWidgetSubject::deleteClick);
    _delete->setVisible(canDelete);
}

QString CreateReviewWidgetSubject::subjectText() const { return _subject->getLastText().trimmed(); }

void CreateReviewWidgetSubject::setSubjectFocus() { _subject->setFocus(); }

// The index of the selected button, which is also the value sent with the review: 0 for oneself, 1
// for owner and admins, 2 for all. The order of _scan is therefore part of the request and must
// not be changed for looks.
int CreateReviewWidgetSubject::visibleType() const {
    for (int i = 0; i < 3; ++i)
        if (_scan[i]->isSelect()) return i;
    return 0;
}

void CreateReviewWidgetSubject::selectScan(int which) {
    // Sets all three buttons, so the former choice is cleared in the same pass.
    for (int i = 0; i < 3; ++i) _scan[i]->setSelect(i == which);
}

void CreateReviewWidgetSubject::onSelectSelfScan() { selectScan(0); }

void CreateReviewWidgetSubject::onSelectOwnerAdminScan() { selectScan(1); }

void CreateReviewWidgetSubject::onSelectAllScan() { selectScan(2); }

// Called when a later subject moves up to be the first. Besides hiding the button this changes the
// top margin, hence layout(), and removes the parting line drawn in paintEvent(), hence update().
void CreateReviewWidgetSubject::setCanDelete(bool canDelete) {
    _canDelete = canDelete;
    _delete->setVisible(canDelete);
    layout();
    update();
}

// Empties the text and cancels the uploads. The viewer choice is left alone; cireset() discards
// the subject right afterwards.
void CreateReviewWidgetSubject::reset() {
    _subject->setTextFast(QString());
    for (CreateUploadFileWidget *row : std::as_const(_uploads)) {
        row->cancel();
        row->hide();
        row->deleteLater();
    }
    _uploads.clear();
}

void CreateReviewWidgetSubject::onUploadFileClick() {
    // Tested before the file dialog opens, so nobody picks a file only to have it refused.
    if (_uploads.size() >= kMaxFiles) {
        _content->showError(
            lng_group_review_error_max_file_number(lt_number, QString::number(kMaxFiles)));
        return;
    }
    const QString path = CreateReviewWidget::pickUploadPath(window());
    if (path.isEmpty()) {
        // No path means no row: the form is only raised again.
        _content->raiseUp();
        return;
    }
    auto *row = new CreateUploadFileWidget(this, path);
    connect(row, &CreateUploadFileWidget::closed, this, &CreateReviewWidgetSubject::onDeleteUpload);
    row->resize(_subject->width(), int(st::reviewStyleCreateUploadHeight));
    row->show();
    row->setFocus();
    _uploads.append(row);
    layout();
    _content->raiseUp();
    // The new row makes this subject taller, so everything below it has to move down.
    _content->updateSize();
}

void CreateReviewWidgetSubject::onDeleteUpload() {
    // The list and the signalling row go to dropUpload(); only when it reports true is there a gap
    // to close.
    if (!CreateReviewWidget::dropUpload(_uploads, qobject_cast<CreateUploadFileWidget *>(sender())))
        return;
    layout();
    _content->updateSize();
}

QString CreateReviewWidgetSubject::checkUpload() const {
    // The two lambdas supply the message for an upload that is not ready and for one that failed,
    // each with the file's name filled in.
    return CreateReviewWidget::uploadProblem(
        _uploads,
        [](const QString &name) { return lng_group_review_error_upload_not_ready(lt_name, name); },
        [](const QString &name) { return lng_group_review_error_upload_failed(lt_name, name); });
}

QList<CreateUploadFileWidget::CreateUploadFileKeys> CreateReviewWidgetSubject::uploadKeys() const {
    return CreateReviewWidget::readyUploads(_uploads);
}

int CreateReviewWidgetSubject::recountHeight(int width) {
    const double s = st::reviewStyleSkip, k = st::reviewStyleCreateSubjectSkip;
    // Laid out at the new width first: a hidden subject gets its resize event only once shown,
    // and the height follows from the places.
    if (width != this->width()) resize(width, height());
    layout();
    // Each upload row adds its height plus s, the same step as in the loop of layout(). Change one
    // and the other must follow, or the last rows are cut off or leave a gap.
    const int h = int(reviewBottomOf(_fileLabel) +
                      _uploads.size() * (st::reviewStyleCreateUploadHeight + s) + k);
    if (h != height()) resize(width, h);
    return h;
}

// Works downward, each line placed from the one above it. The uploads line up with the upload link
// and take the field's width, so the field has to be set first.
void CreateReviewWidgetSubject::layout() {
    const double s = st::reviewStyleSkip, k = st::reviewStyleCreateSubjectSkip;
    const int x = _content->entryX();
    // The field leaves room for the delete button within the subject.
    const int fieldWidth =
        qMax(int(st::reviewStyleCreateScoreNumberWidth),
             qMin(int(st::reviewStyleCreateSubjectWidth), width() - x - int(s) - _delete->width()));
    // A deletable subject starts a full skip down, leaving room for the parting line at its top;
    // the first one needs only half.
    _subject->setGeometry(x, int(_canDelete ? k : k / 2), fieldWidth,
                          int(st::reviewStyleCreateSubjectHeight));
    _title->move(0, int(_subject->y() + k / 2));
    reviewCentreOn(_delete, int(reviewRightOf(_subject) + s), _subject);
    _scanLabel->move(0, int(reviewBottomOf(_subject) + 2 * s));
    int bx = int(reviewRightOf(_scanLabel) + s);
    for (RadioVoteTypeBtn *button : _scan) {
        reviewCentreOn(button, bx, _scanLabel);
        bx += button->width();
    }
    _fileLabel->move(0, int(reviewBottomOf(_scanLabel) + 2 * s));
    reviewCentreOn(_upload, int(reviewRightOf(_fileLabel) + s), _fileLabel);
    double y = reviewBottomOf(_upload) + s;
    for (CreateUploadFileWidget *row : std::as_const(_uploads)) {
        row->setGeometry(_upload->x(), int(y), _subject->width(),
                         int(st::reviewStyleCreateUploadHeight));
        y += st::reviewStyleCreateUploadHeight + s;
    }
}

void CreateReviewWidgetSubject::paintEvent(QPaintEvent *) {
    if (!_canDelete) return;
    // The line that parts this subject from the one above.
    Painter p(this);
    p.fillRect(0, 0, width(), int(st::lineWidth), st::shadowColor->brush);
}

void CreateReviewWidgetSubject::resizeEvent(QResizeEvent *) { layout(); }

// ---- content ----

CreateReviewWidgetInner::CreateReviewWidgetInner(CreateReviewWidget *frame)
    : TWidget(frame),
      _frame(frame),
      _addSubject(new LinkButton(this, lang(lng_group_review_add_subject), st::btnDefLink)),
      _band(new PlainShadow(this, st::shadowColor)),
      _score(new CreateReviewWidgetScore(this)) {
    _band->resize(width(), int(st::reviewStyleCreateSubjectsBottomSeperator));
    connect(_addSubject, &Button::clicked, this, &CreateReviewWidgetInner::onAddNewSubject);
}

// Both the subjects and the score section take their left edge from here, which keeps the two
// aligned.
int CreateReviewWidgetInner::entryX() const {
    // The entries start after the widest title of their column, however wide the font draws it.
    const QFontMetrics metrics(font());
    int x = qMax(int(st::reviewStyleCreateInputX), int(st::reviewStyleCreateScoreNameX));
    for (const QString &title : {QString(lang(lng_group_review_subject_title)),
                                 QString(lang(lng_group_review_score_title_create)),
                                 QString(lang(lng_group_review_score_title_option))})
        x = qMax(x, metrics.horizontalAdvance(title) + int(st::reviewStyleSkip));
    return x;
}

void CreateReviewWidgetInner::showError(const QString &text) { _frame->showError(text); }

void CreateReviewWidgetInner::raiseUp() { _frame->raiseUp(); }

CreateReviewWidgetSubject *CreateReviewWidgetInner::appendSubject(bool canDelete) {
    auto *subject = new CreateReviewWidgetSubject(this, canDelete);
    connect(subject, &CreateReviewWidgetSubject::deleteClick, this,
            &CreateReviewWidgetInner::onDeleteSubject);
    _subjects.append(subject);
    return subject;
}

// Brings the content back to one empty subject and one empty index row, neither of which can be
// deleted. The score section is reset before relayout(), because the total height includes its
// rows.
void CreateReviewWidgetInner::cireset() {
    for (CreateReviewWidgetSubject *subject : std::as_const(_subjects)) {
        subject->reset(); // its upload rows cancel their uploads
        subject->hide();
        subject->deleteLater();
    }
    _subjects.clear();
    _score->reset();
    CreateReviewWidgetSubject *subject = appendSubject(false);
    relayout();
    subject->show();
}

void CreateReviewWidgetInner::onAddNewSubject() {
    if (_subjects.size() >= kMaxSubjects) {
        showError(lang(lng_group_review_score_max_subject));
        return;
    }
    CreateReviewWidgetSubject *subject = appendSubject(true);
    relayout();
    subject->show();
}

void CreateReviewWidgetInner::onDeleteSubject() {
    if (auto *subject = qobject_cast<CreateReviewWidgetSubject *>(sender()))
        _deleteSubject(subject);
}

void CreateReviewWidgetInner::_deleteSubject(CreateReviewWidgetSubject *subject) {
    if (!_subjects.contains(subject)) return;
    _subjects.removeAll(subject);
    // Hidden and out of the list before relayout(), so its place closes at once although the
    // object lives until control returns to the event loop. It may be the sender of the signal
    // being handled.
    subject->hide();
    relayout();
    subject->deleteLater(); // its upload rows, and so their uploads, end with it
}

// Drops the subject just created and tells whether another one waits. With A and B, A goes, B
// becomes the undeletable first and the result is true; with A alone a blank subject takes its
// place and the result is false. The index rows are untouched, so the next subject is sent with
// the same indexes.
bool CreateReviewWidgetInner::removeFirstSubject() {
    if (_subjects.isEmpty()) return false;
    _deleteSubject(_subjects.first());
    const bool remained = !_subjects.isEmpty();
    if (remained) {
        _subjects.first()->setCanDelete(false);
    } else {
        appendSubject(false)->show();
    }
    // A second pass after the one in _deleteSubject(): the new first subject has a smaller top
    // margin, or a blank one has been added.
    relayout();
    return remained;
}

QString CreateReviewWidgetInner::checkUpload() const {
    for (const CreateReviewWidgetSubject *subject : _subjects) {
        const QString problem = subject->checkUpload();
        if (!problem.isEmpty()) return problem;
    }
    return QString();
}

QString CreateReviewWidgetInner::checkSubject() {
    for (CreateReviewWidgetSubject *subject : std::as_const(_subjects)) {
        const int size = subject->subjectText().size();
        // The text is already trimmed, so "A" and a field of blanks are refused while "AB" passes.
        if (size < 2 || size > kReviewSubjectMax) {
            subject->setSubjectFocus();
            return lang(lng_group_review_error_invalid_subject);
        }
    }
    return QString();
}

QString CreateReviewWidgetInner::checkScore() { return _score->tCheckScore(); }

QList<QPair<QString, QString>> CreateReviewWidgetInner::scores() const { return _score->scores(); }

// Describes the first subject only, the one to be sent next. Without subjects the default
// parameters are returned.
CreateReviewParam CreateReviewWidgetInner::subjectParams() const {
    CreateReviewParam param;
    if (_subjects.isEmpty()) return param;
    const CreateReviewWidgetSubject *first = _subjects.first();
    param.subject = first->subjectText();
    for (const auto &keys : first->uploadKeys()) param.attachments.append({keys.name, keys.url});
    param.visibleType = first->visibleType();
    return param;
}

QList<CreateUploadFileWidget::CreateUploadFileKeys>
CreateReviewWidgetInner::subjectUploadKeys() const {
    return _subjects.isEmpty() ? QList<CreateUploadFileWidget::CreateUploadFileKeys>()
                               : _subjects.first()->uploadKeys();
}

void CreateReviewWidgetInner::relayout() {
    // With the remembered sizes at 0, resizeEvent() does not stop at its width check and
    // recountHeight() sets the size anew, even if neither has changed. The event is not read, so
    // null will do.
    _lastWidth = 0;
    _lastHeight = 0;
    resizeEvent(nullptr);
}

// Gives each section its width and height and then resizes the content to their sum. The link, the
// band and the score section are placed afterwards by updateSize().
void CreateReviewWidgetInner::recountHeight() {
    const int k = int(st::reviewStyleCreateSubjectSkip);
    int y = 0;
    for (CreateReviewWidgetSubject *subject : std::as_const(_subjects)) {
        subject->move(0, y);
        y += subject->recountHeight(_lastWidth);
    }
    y += _addSubject->height() + k;
    _band->resize(_lastWidth, _band->height());
    y += _band->height() + k;
    const int total = y + _score->recountHeight(_lastWidth);
    if (total != _lastHeight) {
        _lastHeight = total;
        resize(_lastWidth, total);
    }
}

// To be called whenever a section changes height at an unchanged width. The heights must be
// recounted first, because the places below are added up from the subjects' actual heights.
void CreateReviewWidgetInner::updateSize() {
    recountHeight();
    const int k = int(st::reviewStyleCreateSubjectSkip);
    int y = 0;
    for (const CreateReviewWidgetSubject *subject : std::as_const(_subjects))
        y += subject->height();
    _addSubject->move(0, y);
    y += _addSubject->height() + k;
    _band->move(0, y);
    y += _band->height() + k;
    _score->move(0, y);
}

void CreateReviewWidgetInner::paintEvent(QPaintEvent *) {}

void CreateReviewWidgetInner::resizeEvent(QResizeEvent *) {
    // recountHeight() may resize the content and so bring control back here. As _lastWidth is
    // stored before updateSize() runs, that inner call sees an unchanged width and ends at once.
    if (width() == _lastWidth) return;
    _lastWidth = width();
    updateSize();
}

// ---- form ----

CreateReviewWidget::CreateReviewWidget(GroupTaskBox *window)
    : GroupTaskFormFrame(window, lang(lng_group_review_new_review),
                         int(st::reviewStyleCreateErrorWidth)),
      _inner(new CreateReviewWidgetInner(this)),
      _sending(newSendingLabel(this)),
      _cover(new QWidget(this)) {
    setContent(_inner);
    // Without this Qt would not paint the palette's window colour. The black below has an alpha of
    // 40 out of 255, about 16 percent, so the entries stay readable under it.
    _cover->setAutoFillBackground(true);
    QPalette dim = _cover->palette();
    dim.setColor(QPalette::Window, QColor(0, 0, 0, 40));
    _cover->setPalette(dim);
    _cover->hide();
    connect(_close, &Button::clicked, this, &CreateReviewWidget::onClosed);
    connect(_cancel, &Button::clicked, this, &CreateReviewWidget::onClosed);
    connect(_submit, &Button::clicked, this, &CreateReviewWidget::onCreate);
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        connect(manager, &Xmpp::XmppManager::createReviewResult, this,
                &CreateReviewWidget::onCreateReviewResult);
    resize(int(st::reviewStyleCreateBoxWidth), int(st::reviewStyleCreateBoxHeight));
    // Comes last because it uses the content, the sending label and the cover, and leaves the form
    // empty and ready.
    creset();
}

// Switches between editing and waiting: the sending label stands in for the submit button, and the
// cover is raised above the scroll area, which would otherwise take the mouse.
void CreateReviewWidget::setSubmitEnabled(bool enabled) {
    _submit->setVisible(enabled);
    _sending->setVisible(!enabled);
    _cover->setVisible(!enabled);
    if (!enabled) _cover->raise();
    // Covered entries take no keys either: nothing changes under a request in flight.
    _inner->setEnabled(enabled);
}

QList<GroupTaskCreateForm::UploadKey> CreateReviewWidget::uploadKeys() const {
    return windowKeys(_inner->subjectUploadKeys());
}

// Forgetting the request id is what makes a late answer harmless to the emptied form:
// onCreateReviewResult() ignores results while no id is held. The viewer choices start afresh as
// well, since the subjects are built anew.
void CreateReviewWidget::creset() {
    setSubmitEnabled(true);
    _requestId.clear();
    _sentUploads.clear();
    _inner->cireset();
    resizeEvent(nullptr);
}

void CreateReviewWidget::onClosed() {
    // A creation still on its way is no longer waited for.
    creset();
    emit closed();
}

// Sends the first subject. Runs on a click and again from onCreateReviewResult() after each
// success, so the checks are repeated for every subject sent.
void CreateReviewWidget::onCreate() {
    if (sending() || groupRefuses({lang(lng_group_review_error_in_silent),
                                   lang(lng_group_review_error_in_voice_only),
                                   lang(lng_group_review_error_in_plain_mode)}))
        return;
    // Every subject is checked, though only the first goes now; the first problem is shown
    // (and only its field takes the focus).
    QString problem = _inner->checkUpload();
    // The later checks run only if the earlier ones found nothing, as they move the focus and the
    // message must match the field that has it.
    if (problem.isEmpty()) problem = _inner->checkSubject();
    if (problem.isEmpty()) problem = _inner->checkScore();
    if (!problem.isEmpty()) {
        showError(problem);
        // The field that took the focus may lie below the fold: it is scrolled to.
        QWidget *focused = QApplication::focusWidget();
        if (focused && _inner->isAncestorOf(focused)) _scroll->ensureWidgetVisible(focused);
        return;
    }
    const QList<QPair<QString, QString>> indexes = _inner->scores();
    hideError();
    const CreateReviewParam param = _inner->subjectParams();
    Xmpp::XmppManager *manager = Xmpp::manager();
    _requestId = manager ? manager->createGroupReview(groupName(), param.subject, param.attachments,
                                                      quint32(param.visibleType), indexes)
                         : QString();
    // An empty id means that nothing is under way, either for want of a manager or because the
    // call gave none. The form stays open for editing and another try.
    if (_requestId.isEmpty()) {
        showError(lang(lng_orvo_error_server_error));
        return;
    }
    // Kept from the moment of sending, so that the answer is matched with the files that went with
    // this request.
    _sentUploads = _inner->subjectUploadKeys();
    setSubmitEnabled(false);
}

// Ends one round of sending. With subjects A, B and C one click sends A, and its success sends B;
// if B is refused, the form keeps B and C and the next click starts with B.
void CreateReviewWidget::onCreateReviewResult(bool flag, QString groupName, QString createID,
                                              unsigned long long reviewID, QString info) {
    // Only the outcome of the request this form waits for counts, and only once.
    if (groupName != this->groupName() || _requestId.isEmpty() || createID != _requestId) return;
    // Cleared first, so the same answer arriving twice stops at the check above.
    _requestId.clear();
    setSubmitEnabled(true);
    if (!flag) {
        _sentUploads.clear();
        showError(validString(info) ? info : lang(lng_orvo_error_server_error));
        return;
    }
    if (Xmpp::XmppManager *manager = Xmpp::manager())
        manager->queryGroupReview(groupName, quint32(reviewID));
    // Notes where each attached file lies on this machine, under a key made of the group, the
    // review and the file's URL.
    for (const auto &keys : std::as_const(_sentUploads)) {
        Local::writeFileLocation(
            reviewAttachmentLocalFileKeyFrom(groupName, quint32(reviewID), keys.url),
            FileLocation(StorageFileUnknown, keys.path));
    }
    // Emptied before onCreate(), which fills it with the uploads of the next subject.
    _sentUploads.clear();
    // The subject that was created goes in either case; true means another has moved up and is
    // sent straight away.
    if (_inner->removeFirstSubject()) {
        onCreate();
        return;
    }
    creset();
    emit closed();
}

// The frame is laid out first, because the lines below read the places of the cancel button and
// the scroll area.
void CreateReviewWidget::resizeEvent(QResizeEvent *) {
    layoutFrame(int(st::reviewStyleCreateScrollMarginLeft),
                int(st::titleHeight + st::reviewStyleCreateScrollMarginTop),
                int(st::reviewStyleCreateScrollMarginRight));
    _sending->move(_cancel->x() - int(st::boxScrollSkip) - _sending->width(),
                   _cancel->y() + (_cancel->height() - _sending->height()) / 2);
    // Covers the scroll area alone, so the close and cancel buttons stay within reach while a
    // request is under way.
    _cover->setGeometry(_scroll->geometry());
    // Leaves the scroll bar its strip and keeps the height, which the content works out for itself
    // from the new width.
    _inner->resize(_scroll->width() - int(st::scrollDef.width), _inner->height());
    if (!_error->isHidden()) placeError();
}
