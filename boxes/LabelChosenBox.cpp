/*
 * Keeps a short list of labels in step with the server. A click on a row goes to LabelChosenInner,
 * which holds the marks as row numbers and tells the box whether Delete may be pressed. Add and
 * Edit open a separate editor whose text comes back through submitLabel(), while onDelete() builds
 * its shortened list itself. Both ways end in sendLabels(), which replaces the shown list and
 * emits labelsChanged(). If the send fails, the list and its marks stay as they were.
 */
#include "boxes/LabelChosenBox.h"

#include "boxes/PropertySetBox.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kLabelErrorMs = 3000;

// Painting, hit testing and the box's maximum height all count in this unit; a different row
// height in one of them would make clicks land on the wrong label.
int labelRowHeight() { return int(st::labelChosenBoxRowHeight); }

} // namespace

// ---- the list ----

LabelChosenInner::LabelChosenInner(LabelChosenBox *box, const QStringList &labels)
    : TWidget(nullptr),
      _box(box),
      _edit(new LinkButton(this, lang(lng_set_label_edit_exist), st::btnDefLink)),
      _labels(labels) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    _edit->hide();
    connect(_edit, &LinkButton::clicked, this, &LabelChosenInner::onEdit);
}

// Negative positions are caught first because integer division rounds toward zero: with rows 40
// high, -5 / 40 would give row 0. The upper end is not checked here, so a position below the last
// label gives a number past the list, which updateHover() and updateSelection() turn away.
int LabelChosenInner::rowAt(int y) const { return y < 0 ? -1 : y / labelRowHeight(); }

void LabelChosenInner::setLabels(const QStringList &labels) {
    _labels = labels;
    clearSelection();
    _hovered = -1;
    _edit->hide();
    update();
}

void LabelChosenInner::clearSelection() {
    _selection.clear();
    // Needs the box's Delete button, so clearSelection() must not be called from this class's
    // constructor: the box makes the list before that button.
    _box->setDeleteLabelDisable(true);
    update();
}

void LabelChosenInner::onEdit() {
    if (_hovered >= 0 && _hovered < _labels.size()) _box->execLabelEditBox(_hovered);
}

void LabelChosenInner::updateHover(int row) {
    const int now = (row >= 0 && row < _labels.size()) ? row : -1;
    if (now == _hovered) return;
    const int was = _hovered;
    _hovered = now;
    const int h = labelRowHeight();
    if (was >= 0) update(0, was * h, width(), h);
    if (now >= 0) update(0, now * h, width(), h);
}

void LabelChosenInner::updateSelection(int row) {
    if (row < 0 || row >= _labels.size()) return;
    // A second click takes the mark off again. The numbers stand in click order, not sorted, and
    // onDelete() has to cope with that.
    const int at = _selection.indexOf(row);
    if (at >= 0) {
        _selection.removeAt(at);
    } else {
        _selection.append(row);
    }
    update(0, row * labelRowHeight(), width(), labelRowHeight());
}

void LabelChosenInner::mousePressEvent(QMouseEvent *e) {
    updateHover(rowAt(e->pos().y()));
    if (e->button() != Qt::LeftButton) return;
    updateSelection(rowAt(e->pos().y()));
    _box->setDeleteLabelDisable(_selection.isEmpty());
}

void LabelChosenInner::mouseMoveEvent(QMouseEvent *e) {
    updateHover(rowAt(e->pos().y()));
    const int h = labelRowHeight();
    // Centres the link in the hovered row: row 2 of height 40 with a link 16 high gives 80 + 12 =
    // 92. With no row hovered the position is meaningless and the link is hidden.
    _edit->move(width() - _edit->width() - int(st::contactPhoneSkip),
                _hovered * h + (h - _edit->height()) / 2);
    _edit->setVisible(_hovered >= 0);
}

void LabelChosenInner::enterEvent(QEvent *e) {
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void LabelChosenInner::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    updateHover(-1);
    _edit->hide();
    TWidget::leaveEvent(e);
}

void LabelChosenInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);
    p.fillRect(r, st::white->brush);
    p.setFont(st::linkFont->qfont);
    const int h = labelRowHeight();
    // Only rows touching the dirty rectangle are drawn. QRect::bottom() is the last line inside,
    // so with rows 40 high a rectangle from 40 to 79 gives just row 1. An empty list makes the
    // upper limit -1 and the loop does not run.
    const int from = qMax(0, r.top() / h), to = qMin(_labels.size() - 1, r.bottom() / h);
    const int textWidth =
        int(st::wndMinWidth) - st::profilePadding.left() - st::profilePadding.right();
    for (int row = from; row <= to; ++row) {
        const int top = row * h;
        const bool selected = _selection.contains(row);
        const bool hovered = row == _hovered;
        p.fillRect(0, top, width(), h - 1,
                   selected  ? st::labelChosenBoxSelectBG->brush
                   : hovered ? st::labelChosenBoxHoverBG->brush
                             : st::white->brush);
        p.setPen(st::black->pen);
        Text text(textWidth);
        text.setText(st::linkFont, _labels.at(row), _textPlainOptions);
        const int left = st::contactsPadding.left();
        text.drawLeftElided(p, left, top + (h - st::linkFont->height) / 2,
                            width() - left - st::contactsPadding.right(), width());
        p.setPen(selected ? st::white->pen : st::boxScrollShadowBg->pen);
        p.drawLine(10, top + h - 1, width() - 10, top + h - 1);
    }
}

// ---- the box ----

LabelChosenBox::LabelChosenBox(const QStringList &labels)
    : ItemListBox(st::noScroll, st::boxWideWidth),
      _inner(new LabelChosenInner(this, labels)),
      _footLine(new ScrollableBoxShadow(this)),
      _delete(new BoxButton(this, lang(lng_set_label_delete_exist), st::disabledBoxButton)),
      _add(new LinkButton(this, lang(lng_set_label_add_new), st::labelChosenTitleLink)),
      _error(new QLabel(this)),
      _errorTimer(new QTimer(this)) {
    init(_inner, int(st::boxScrollSkip) + int(st::organizationContactFootHeight),
         int(st::boxTitleHeight) + 1);
    scrollArea()->disableScroll(true);
    setDeleteLabelDisable(true);
    // Room for the five rows the list can hold, the title and the foot.
    setMaxHeight(int(st::boxTitleHeight) + 1 + TAG_MAX_NUM * labelRowHeight() +
                 int(st::boxScrollSkip) + int(st::organizationContactFootHeight));
    prepare();

    QPalette palette = _error->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::red);
    _error->setPalette(palette);
    _error->setMaximumWidth(int(st::reviewStyleCreateErrorWidth));
    _error->hide();
    _errorTimer->setSingleShot(true);
    _errorTimer->setInterval(kLabelErrorMs);

    connect(_delete, &BoxButton::clicked, this, &LabelChosenBox::onDelete);
    connect(_add, &LinkButton::clicked, this, &LabelChosenBox::onAdd);
    connect(_errorTimer, &QTimer::timeout, this, &LabelChosenBox::hideError);
}

LabelChosenBox::~LabelChosenBox() {
    // The list is made without a parent; it goes with the box whoever holds it now.
    delete _inner.data();
}

QString LabelChosenBox::getJsonArrayString(const QStringList &labels) {
    // The labels a and b give ["a","b"]; an empty list gives [], so deleting the last label still
    // sends a valid array.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(labels)).toJson(QJsonDocument::Compact));
}

QString LabelChosenBox::errorShown() const {
    return _error->isHidden() ? QString() : _error->text();
}

void LabelChosenBox::showError(const QString &text) {
    _error->setText(text);
    _error->adjustSize();
    // The text is centred in the foot below its line: in a box 400 high with a foot of 50 and a
    // line of 1, that area starts at 351 and is 49 high, so a label 15 high goes to 368.
    const int footTop = height() - int(st::organizationContactFootHeight) + int(st::lineWidth);
    _error->move(st::boxButtonPadding.left(),
                 footTop + (height() - footTop - _error->height()) / 2);
    _error->show();
    // Starting a running timer begins its interval anew, so a second error gets its full three
    // seconds.
    _errorTimer->start();
}

void LabelChosenBox::hideError() { _error->hide(); }

void LabelChosenBox::setDeleteLabelDisable(bool disabled) {
    _delete->resetBtnStyle(disabled ? st::disabledBoxButton : st::blueBoxButton);
    _delete->setDisabled(disabled);
    _delete->update();
}

bool LabelChosenBox::sendLabels(const QStringList &labels) {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager || !manager->setUserLabel(getJsonArrayString(labels))) return false;
    // Replaced before the signal, so a slot that asks the box already sees the new labels.
    _inner->setLabels(labels);
    emit labelsChanged(labels);
    return true;
}

bool LabelChosenBox::submitLabel(int row, const QString &text, QString *error) {
    if (text.size() > kLabelMax) {
        *error = lang(lng_set_label_too_long);
        return false;
    }
    // A copy to work on: the shown list must stay as it is if the send fails.
    QStringList labels = _inner->labels();
    const bool existing = row >= 0 && row < labels.size();
    // An empty text removes an existing row and adds nothing for a new one. A row past the end,
    // possible if the list shrank meanwhile, changes nothing either; the list is still sent.
    if (text.isEmpty()) {
        if (existing) labels.removeAt(row);
    } else if (existing) {
        labels[row] = text;
    } else if (row < 0) {
        labels.append(text);
    }
    if (!sendLabels(labels)) {
        *error = lang(lng_orvo_error_server_tiemout);
        return false;
    }
    return true;
}

void LabelChosenBox::execLabelEditBox(int row) {
    const QStringList &labels = _inner->labels();
    const QString value = (row >= 0 && row < labels.size()) ? labels.at(row) : QString();
    // The callback may run after this box is gone, so it holds a guarded pointer and a row number
    // instead of a plain this.
    QPointer<LabelChosenBox> guard(this);
    auto *editor = new PropertySetBox(lang(lng_set_label_title), lang(lng_set_label_ph), value,
                                      [guard, row](QString text, PropertySetBox *box) {
                                          // With the box gone there is nowhere to put the text;
                                          // true lets the editor close.
                                          if (!guard) return true;
                                          QString error;
                                          if (guard->submitLabel(row, text, &error)) return true;
                                          box->showError(error);
                                          return false;
                                      });
    Ui::replaceLayer(editor, false, false, false);
}

void LabelChosenBox::onAdd() {
    if (_inner->labels().size() < TAG_MAX_NUM) {
        execLabelEditBox(-1);
    } else {
        showError(lang(lng_set_label_too_many));
    }
}

void LabelChosenBox::onDelete() {
    QStringList labels = _inner->labels();
    // Marked rows are blanked first and removed afterwards, since removing at once would shift the
    // numbers still to come. Marks 2 and 0 in a, b, c give blank, b, blank, and then b.
    for (int row : _inner->sels()) {
        if (row >= 0 && row < labels.size()) labels[row].clear();
    }
    // From the end, so that a removal does not move the entries still to be tested.
    for (int i = labels.size() - 1; i >= 0; --i) {
        if (labels.at(i).isEmpty()) labels.removeAt(i);
    }
    if (!sendLabels(labels)) showError(lang(lng_set_label_error));
}

void LabelChosenBox::keyPressEvent(QKeyEvent *e) { ItemListBox::keyPressEvent(e); }

void LabelChosenBox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_set_label_title), QString());
    Q_UNUSED(e);
}

void LabelChosenBox::resizeEvent(QResizeEvent *e) {
    ItemListBox::resizeEvent(e);
    const int foot = int(st::organizationContactFootHeight);
    _inner->resize(width(), height() - foot);
    _footLine->setGeometry(0, height() - foot, width(), int(st::lineWidth));
    _delete->moveToRight(st::boxButtonPadding.right(),
                         height() - foot + (foot - _delete->height()) / 2, width());
    _add->moveToRight(2 * st::boxButtonPadding.right(),
                      (int(st::boxTitleHeight) - _add->height()) / 2, width());
    const int footTop = height() - foot + int(st::lineWidth);
    _error->move(st::boxButtonPadding.left(),
                 footTop + (height() - footTop - _error->height()) / 2);
    // Above the title strip's close area, which spans the title's right end.
    _add->raise();
}

void LabelChosenBox::hideAll() {
    ItemListBox::hideAll();
    _footLine->hide();
    _delete->hide();
    _add->hide();
}

void LabelChosenBox::showAll() {
    ItemListBox::showAll();
    _footLine->show();
    _delete->show();
    _add->show();
    _add->raise();
}
