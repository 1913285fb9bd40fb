/*
 * Lists the countries and picks one by mouse, by keyboard or by typing the beginnings of its
 * words. The search field's text goes to updateFilter(), which points _now at the full or the
 * filtered list; painting, hit testing and choosing all read _now, and _sel is an index into it,
 * or -1. Mouse and keyboard both move _sel, and _mouseSel tells whether the pointer may do so when
 * the list scrolls. The chosen key leaves through countryChosen, which the box passes on.
 */
#include "main/intro/countryselectbox.h"

#include "core/settings.h"
#include "core/textfold.h"
#include "lang/lang.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// value / step rounded down, then up, kept within [lowest, highest].
int floorclamp(int value, int step, int lowest, int highest) {
    // The division is done in floating point so that negative values also round down: -3 by 40
    // gives -1, which the clamp then lifts to the lowest value.
    return std::clamp(int(std::floor(double(value) / step)), lowest, highest);
}

int ceilclamp(int value, int step, int lowest, int highest) {
    return std::clamp(int(std::ceil(double(value) / step)), lowest, highest);
}

// The name's words as a query is matched against them: lower case, accents folded.
QStringList nameWords(const CountryInfo *info) {
    // A hyphen separates words like a space does, so "Guinea-Bissau" is found by "bis" as well as
    // by "gui".
    static const QRegularExpression separator(QStringLiteral("[\\s\\-]"));
    const QStringList parts =
        QString::fromUtf8(info->name).toLower().split(separator, Qt::SkipEmptyParts);
    QStringList words;
    words.reserve(parts.size());
    for (const QString &part : parts) {
        const QString word = textAccentFold(part.trimmed());
        // Empty words are left out because the constructor reads the first letter of each word.
        if (!word.isEmpty()) words.push_back(word);
    }
    return words;
}

bool anyBeginsWith(const QStringList &words, const QString &start) {
    return std::any_of(words.cbegin(), words.cend(),
                       [&start](const QString &word) { return word.startsWith(start); });
}

} // namespace

CountrySelectInner::CountrySelectInner() : _rowHeight(int(st::countryRowHeight)) {
    // Qt no longer clears the background, so paintEvent() has to fill every pixel it is asked for:
    // the top skip, the rows and the empty state.
    setAttribute(Qt::WA_OpaquePaintEvent);

    const CountriesByISO2 &byKey = countriesByISO2();
    const CountryInfo *lastValid = byKey.value(lastValidISO, nullptr);

    _all.reserve(countriesCount);
    _filtered.reserve(countriesCount);
    _names.reserve(countriesCount);
    if (lastValid) _all.push_back(lastValid);
    for (const CountryInfo &info : countries) {
        // Compares addresses, not keys: the map's rows are taken to be the table's own, so the
        // country put first is not listed twice.
        if (&info != lastValid) _all.push_back(&info);
    }
    // _names runs parallel to _all, and _byLetter holds positions valid in both, so none of them
    // may be reordered alone.
    for (int i = 0, count = _all.size(); i < count; ++i) {
        _names.push_back(nameWords(_all.at(i)));
        for (const QString &word : _names.at(i)) {
            QVector<int> &positions = _byLetter[word.at(0)];
            // Positions are added in rising order, so looking at the last one is enough to avoid
            // duplicates: "Trinidad and Tobago" has two words with "t" but is entered once under
            // it.
            if (positions.isEmpty() || positions.back() != i) positions.push_back(i);
        }
    }

    // Differs from every normalised query, so that the first one always applies.
    _filter = QStringLiteral("a");
    updateFilter();
}

void CountrySelectInner::updateFilter(QString filter) {
    filter = textSearchKey(filter);
    QStringList words;
    if (!filter.isEmpty()) {
        const QStringList parts = filter.split(cWordSplit(), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            const QString word = part.trimmed();
            if (!word.isEmpty()) words.push_back(word);
        }
        filter = words.join(QLatin1Char(' '));
    }
    // The words are compared after splitting and joining, so a change in spacing alone keeps the
    // list and the selection.
    if (_filter == filter) return;
    _filter = filter;

    if (_filter.isEmpty()) {
        _now = &_all;
    } else {
        // Every query word must begin some word of the name, so the first query word's letter
        // already narrows the candidates. For "uni king" only names with a "u" word are tested,
        // and "united", "kingdom" passes; the order of the words does not matter. A letter without
        // names gives an empty list.
        const QVector<int> positions = _byLetter.value(_filter.at(0).toLower());
        _filtered.clear();
        for (int i : positions) {
            const QStringList &names = _names.at(i);
            const bool all = std::all_of(words.cbegin(), words.cend(), [&names](const QString &w) {
                return anyBeginsWith(names, w);
            });
            // Keeps the order of _all, so the last valid country stays in front when it matches.
            if (all) _filtered.push_back(_all.at(i));
        }
        _now = &_filtered;
    }
    // The resize can move the scroll position and so run updateSel(); setting _sel afterwards
    // makes the first match the selection in either case.
    refresh();
    _sel = _now->isEmpty() ? -1 : 0;
    update();
}

// Only the height is set here; the width comes from the box's resizeEvent(). Three rows of 40 with
// a skip of 10 give 130.
void CountrySelectInner::refresh() {
    if (_now->isEmpty()) {
        resize(width(), int(st::noContactsHeight));
    } else {
        resize(width(), _now->size() * _rowHeight + int(st::countriesSkip));
    }
}

void CountrySelectInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e->rect();
    p.setClipRect(r);

    const int skip = int(st::countriesSkip);
    const int count = _now->size();
    if (!count) {
        p.fillRect(r, st::white->brush);
        p.setFont(st::noContactsFont);
        p.setPen(st::noContactsColor);
        p.drawText(QRect(0, 0, width(), int(st::noContactsHeight)), lang(lng_country_none),
                   QTextOption(style::al_center));
        return;
    }

    const QRect top = QRect(0, 0, width(), skip).intersected(r);
    if (!top.isEmpty()) p.fillRect(top, st::white->brush);
    // Only rows touching the dirty rectangle are drawn. With a skip of 10 and rows of 40, a
    // rectangle from y = 95 to 145 gives from = floor(85 / 40) = 2 and to = ceil(135 / 40) = 4, so
    // rows 2 and 3.
    const int from = floorclamp(r.y() - skip, _rowHeight, 0, count);
    const int to = ceilclamp(r.y() + r.height() - skip, _rowHeight, 0, count);
    const QMargins &padding = st::countryRowPadding;
    const style::Font &nameFont = st::countryRowNameFont;
    const style::Font &codeFont = st::countryRowCodeFont;
    for (int i = from; i < to; ++i) {
        const CountryInfo *row = _now->at(i);
        const bool selected = (i == _sel);
        const int y = skip + i * _rowHeight;
        p.fillRect(0, y, width(), _rowHeight, (selected ? st::countryRowBgOver : st::white)->brush);

        const QString code = QLatin1Char('+') + QString::fromLatin1(row->code);
        const int codeWidth = codeFont->width(code);
        QString name = QString::fromUtf8(row->name);
        int nameWidth = nameFont->width(name);
        // The right padding serves as the gap between name and code. Taking off the code and the
        // scroll bar as well lets a long name be cut while its code stays whole.
        const int room =
            width() - padding.left() - padding.right() - codeWidth - int(st::contactsScroll.width);
        if (nameWidth > room) {
            name = nameFont->elided(name, room);
            // Measured again because the code is drawn right behind the name.
            nameWidth = nameFont->width(name);
        }

        p.setFont(nameFont);
        p.setPen(st::black);
        p.drawText(padding.left(), y + padding.top() + nameFont->ascent, name);

        p.setFont(codeFont);
        p.setPen(selected ? st::countryRowCodeFgOver : st::countryRowCodeFg);
        p.drawText(padding.left() + nameWidth + padding.right(),
                   y + padding.top() + codeFont->ascent, code);
    }
}

void CountrySelectInner::enterEvent(QEvent *e) {
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void CountrySelectInner::leaveEvent(QEvent *e) {
    _mouseSel = false;
    setMouseTracking(false);
    if (_sel >= 0) {
        // Marks the old row for repainting while _sel still names it; the repaint comes later and
        // finds it unselected.
        updateSelectedRow();
        _sel = -1;
    }
    TWidget::leaveEvent(e);
}

void CountrySelectInner::mouseMoveEvent(QMouseEvent *e) {
    _mouseSel = true;
    // Kept in global coordinates so that updateSel() can find the row under a resting pointer
    // again after the list has moved.
    _lastMousePos = e->globalPos();
    updateSel();
}

void CountrySelectInner::mousePressEvent(QMouseEvent *e) {
    _mouseSel = true;
    _lastMousePos = e->globalPos();
    // Moves the selection to the pressed row first. A press on the skip above the rows selects
    // nothing, and the left button then sends an empty key.
    updateSel();
    if (e->button() == Qt::LeftButton) chooseCountry();
}

void CountrySelectInner::updateSel() {
    if (!_mouseSel) return;
    const int skip = int(st::countriesSkip);
    const QPoint p = mapFromGlobal(_lastMousePos);
    const QWidget *viewport = parentWidget();
    // The list is higher than its viewport, so a point can lie on a row that is scrolled out of
    // sight; such rows are not selected.
    const bool in = viewport && viewport->rect().contains(viewport->mapFromGlobal(_lastMousePos));
    const int count = _now->size();
    const int cur = (in && p.y() >= skip && p.y() < skip + count * _rowHeight)
                        ? (p.y() - skip) / _rowHeight
                        : -1;
    if (cur == _sel) return;
    updateSelectedRow();
    _sel = cur;
    updateSelectedRow();
}

// Moving up stops at the first row, while moving past the last one clears the selection. With 5
// rows, Down from row 4 gives 5 and so -1, and the next Down gives row 0. An empty list always
// ends at -1.
void CountrySelectInner::selectSkip(int dir) {
    // Must come before mustScrollTo: the scrolling it causes calls updateSel(), which would
    // otherwise move the selection back under the pointer.
    _mouseSel = false;
    const int count = _now->size();
    const int cur = (_sel >= 0 ? _sel : -1) + dir;
    if (cur <= 0) {
        _sel = count ? 0 : -1;
    } else if (cur >= count) {
        _sel = -1;
    } else {
        _sel = cur;
    }
    if (_sel >= 0) {
        const int skip = int(st::countriesSkip);
        emit mustScrollTo(skip + _sel * _rowHeight, skip + (_sel + 1) * _rowHeight);
    }
    update();
}

void CountrySelectInner::selectSkipPage(int height, int dir) {
    // Whole rows only: a height of 390 with rows of 40 moves by 9, and a height below one row does
    // not move at all.
    const int rows = height / _rowHeight;
    if (rows) selectSkip(rows * dir);
}

void CountrySelectInner::chooseCountry() {
    QString result;
    if (_sel >= 0 && _sel < _now->size()) result = QString::fromLatin1(_now->at(_sel)->iso2);
    emit countryChosen(result);
}

// Callers that change _sel call this before the change for the old row and, if a new one is
// selected, again after it.
void CountrySelectInner::updateSelectedRow() {
    if (_sel < 0) return;
    update(0, int(st::countriesSkip) + _sel * _rowHeight, width(), _rowHeight);
}

CountrySelectBox::CountrySelectBox()
    : ItemListBox(st::countriesScroll, st::boxWidth),
      _inner(new CountrySelectInner()),
      _filter(new InputField(this, st::boxSearchField, lang(lng_country_ph))),
      _filterCancel(new IconedButton(this, st::boxSearchCancel)),
      _topShadow(new ScrollableBoxShadow(this)) {
    _filterCancel->setAttribute(Qt::WA_OpaquePaintEvent);
    init(_inner, st::boxScrollSkip, st::boxTitleHeight + _filter->height());

    // Scrolling changes which row lies under a resting pointer, so the selection is worked out
    // anew.
    connect(scrollArea(), &ScrollArea::scrolled, _inner, &CountrySelectInner::updateSel);
    connect(_filter, &InputField::changed, this, &CountrySelectBox::onFilterUpdate);
    connect(_filter, &InputField::submitted, this, &CountrySelectBox::onSubmit);
    connect(_filterCancel, &IconedButton::clicked, this, &CountrySelectBox::onFilterCancel);
    connect(_inner, &CountrySelectInner::mustScrollTo, scrollArea(), &ScrollArea::scrollToY);
    connect(_inner, &CountrySelectInner::countryChosen, this, &CountrySelectBox::countryChosen);

    prepare();
}

// The search field holds the focus, so these keys arrive here when the field leaves them
// unhandled. They move the selection in the list while the typed text stays.
void CountrySelectBox::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Down: _inner->selectSkip(1); break;
    case Qt::Key_Up: _inner->selectSkip(-1); break;
    case Qt::Key_PageDown: _inner->selectSkipPage(scrollArea()->height(), 1); break;
    case Qt::Key_PageUp: _inner->selectSkipPage(scrollArea()->height(), -1); break;
    default: ItemListBox::keyPressEvent(e); break;
    }
}

void CountrySelectBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, lang(lng_country_select), QString());
}

void CountrySelectBox::resizeEvent(QResizeEvent *e) {
    ItemListBox::resizeEvent(e);
    const int top = int(st::boxTitleHeight);
    _filter->setGeometry(0, top, width(), _filter->height());
    _filterCancel->move(width() - _filterCancel->width(), top);
    // Keeps the height that refresh() worked out from the number of rows.
    _inner->resize(width(), _inner->height());
    _topShadow->setGeometry(0, top + _filter->height(), width(), int(st::lineWidth));
}

void CountrySelectBox::hideAll() {
    _filter->hide();
    _filterCancel->hide();
    _topShadow->hide();
    ItemListBox::hideAll();
}

void CountrySelectBox::showAll() {
    _filter->show();
    // Follows the same rule as onFilterUpdate(), so showing the box again does not bring up the
    // button over an empty field.
    _filterCancel->setVisible(!_filter->getLastText().isEmpty());
    _topShadow->show();
    ItemListBox::showAll();
}

void CountrySelectBox::showDone() { _filter->setFocus(); }

void CountrySelectBox::setInnerFocus() { _filter->setFocus(); }

void CountrySelectBox::onFilterUpdate() {
    // Scrolls before filtering: updateSel() may run on the scroll and select the row under the
    // pointer, and a changed filter then puts the selection on the first match.
    scrollArea()->scrollToY(0);
    const QString &text = _filter->getLastText();
    _filterCancel->setVisible(!text.isEmpty());
    _inner->updateFilter(text);
}

void CountrySelectBox::onFilterCancel() { _filter->setText(QString()); }

void CountrySelectBox::onSubmit() { _inner->chooseCountry(); }
