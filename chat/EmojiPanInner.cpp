/*
 * Lays out the emoji in eight sections below one another, follows the pointer over them and turns
 * a click into a pick. A cell is known by one number, section * kSectionStep + position, which the
 * hover, press and picker state share. updateSelected() derives the cell under the pointer from
 * the stored global position, and does nothing while _pressedSel or _pickerSel is set. A press may
 * open the skin-tone picker, at once or after a hold; a click and a chosen tone both end in
 * selectEmoji(), which updates the recent list and emits selected(). The grid must be in its
 * viewport before fillPanels() is called.
 */
#include "chat/EmojiPanInner.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>

#include <cmath>

namespace {

// The recent list never grows past this many entries.
constexpr int kRecentLimit = 42;
// A count above this halves every count of the list, long before the 16-bit counts overflow.
constexpr int kCountHalving = 0x8000;
constexpr int kCountMax = 0xFFFF;
constexpr int kShowPickerDelay = 500;
// Each pick restarts this wait in milliseconds, so a quick run of picks is written once.
constexpr int kSaveDelay = 3000;

EmojiSettingsWriter *settingsWriter = nullptr;

int cellWidth() { return st::emojiPanSize.width(); }
int cellHeight() { return st::emojiPanSize.height(); }
int padding() { return int(st::emojiPanPadding); }
int header() { return int(st::emojiPanHeader); }
int rowsOf(int count) { return (count + EmojiPanInner::kPerRow - 1) / EmojiPanInner::kPerRow; }

int clampTo(double value, int min, int max) {
    if (!(value >= min)) return min; // also not a number
    if (value > max) return max;
    return int(value);
}

} // namespace

// Index 0 is the recent section with the value -1, index 1 the category with the value 0 and so
// on; an index out of range falls back to recent.
DBIEmojiTab emojiTabAtIndex(int index) {
    if (index < 0 || index >= EmojiPanInner::kSections) return dbietRecent;
    return DBIEmojiTab(index - 1);
}

// Together with ceilclamp() this turns a pixel span into a half-open range of cells. With a step
// of 40, pixels 50 to 95 give floor(1.25) = 1 and ceil(2.375) = 3, so cells 1 and 2; a negative
// start rounds down and is clamped to min.
int floorclamp(double value, int step, int min, int max) {
    return clampTo(std::floor(value / step), min, max);
}

int floorclamp(int value, int step, int min, int max) {
    return floorclamp(double(value), step, min, max);
}

int ceilclamp(double value, int step, int min, int max) {
    return clampTo(std::ceil(value / step), min, max);
}

int ceilclamp(int value, int step, int min, int max) {
    return ceilclamp(double(value), step, min, max);
}

// Draws from the sheet one index above the current one, or from the last. A sprite's side is in
// device pixels, so it is divided by the retina factor for centring: a side of 40 at factor 2
// covers 20, and in a cell 42 wide starts at (42 - 20) / 2 = 11.
void emojiDrawLarge(Painter &p, const QRect &cell, EmojiPtr emoji) {
    if (!emoji || emoji == TwoSymbolEmoji) return;
    const int index = qBound(0, EIndex + 1, kEmojiSheetCount - 1);
    const int side = EmojiSizes[index];
    const int factor = cIntRetinaFactor();
    const QRect source(emoji->column * side, emoji->row * side, side, side);
    p.drawPixmap(QPoint(cell.x() + (cell.width() - side / factor) / 2,
                        cell.y() + (cell.height() - side / factor) / 2),
                 App::emojiLarge(), source);
}

namespace Chat {

EmojiSettingsWriter *emojiSettingsWriter() { return settingsWriter; }

EmojiSettingsWriter *setEmojiSettingsWriter(EmojiSettingsWriter *writer) {
    EmojiSettingsWriter *was = settingsWriter;
    settingsWriter = writer;
    return was;
}

} // namespace Chat

// Section titles

EmojiPanel::EmojiPanel(QWidget *parent, const QString &text, int wantedY)
    : TWidget(parent), _wantedY(wantedY) {
    resize(int(st::emojiPanWidth), int(st::emojiPanHeader));
    setText(text);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void EmojiPanel::setText(const QString &text) {
    _fullText = text;
    updateText();
}

void EmojiPanel::updateText() {
    int available = int(st::emojiPanWidth) - 2 * int(st::emojiPanHeaderLeft);
    if (!_deleteVisible) {
        // Room for the stickers switch at the right of the title in the top band.
        available -=
            int(st::emojiSwitchSkip) + st::emojiPanHeaderFont->width(lang(lng_switch_stickers));
    }
    _text = st::emojiPanHeaderFont->elided(_fullText, qMax(available, 0));
    update();
}

void EmojiPanel::setDeleteVisible(bool isVisible) {
    if (_deleteVisible == isVisible) return;
    _deleteVisible = isVisible;
    updateText();
}

void EmojiPanel::mousePressEvent(QMouseEvent *) { emit mousePressed(); }

void EmojiPanel::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (!_deleteVisible) p.fillRect(rect(), st::emojiPanHeaderBg->brush);
    p.setFont(st::emojiPanHeaderFont);
    p.setPen(st::emojiPanHeaderColor);
    p.drawTextLeft(int(st::emojiPanHeaderLeft), int(st::emojiPanHeaderTop), width(), _text);
}

// The grid

EmojiPanInner::EmojiPanInner()
    : TWidget(nullptr),
      _esize(EmojiSizes[qBound(0, EIndex + 1, kEmojiSheetCount - 1)]),
      _picker(new EmojiColorPicker()) {
    for (int i = 0; i < kSections; ++i) {
        _counts[i] = emojiPackCount(emojiTabAtIndex(i));
        _hovers[i] = QVector<double>(_counts[i], 0.);
    }
    resize(int(st::emojiPanWidth) - int(st::emojiScroll.width), countHeight());
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Qt then does not clear the background, so paintEvent() has to fill the whole area it is
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);

    _picker->hide();
    _saveConfigTimer.setSingleShot(true);
    connect(&_saveConfigTimer, &QTimer::timeout, this, &EmojiPanInner::onSaveConfig);
    _showPickerTimer.setSingleShot(true);
    connect(&_showPickerTimer, &QTimer::timeout, this, &EmojiPanInner::onShowPicker);
    connect(_picker, &EmojiColorPicker::emojiSelected, this, &EmojiPanInner::onColorSelected);
    connect(_picker, &EmojiColorPicker::hidden, this, &EmojiPanInner::onPickerHidden);
}

EmojiPanInner::~EmojiPanInner() {
    // The picker lives among the viewport's children once the titles exist; it goes with the
    // grid whichever of the two is destroyed first.
    if (_picker) {
        // Signals the picker may send while it is deleted must not reach a grid that is already
        // being destroyed.
        disconnect(_picker, nullptr, this, nullptr);
        delete _picker.data();
    }
}

int EmojiPanInner::sectionCount(int section) const {
    return (section >= 0 && section < kSections) ? _counts[section] : 0;
}

int EmojiPanInner::sectionHeight(int section) const {
    return header() + cellHeight() * rowsOf(sectionCount(section));
}

int EmojiPanInner::sectionTop(int section) const {
    int y = 0;
    for (int i = 0; i < section && i < kSections; ++i) y += sectionHeight(i);
    return y;
}

int EmojiPanInner::countHeight() const { return sectionTop(kSections) + padding(); }

QRect EmojiPanInner::emojiRect(int selection) const {
    if (selection < 0 || selection >= kSections * kSectionStep) return QRect();
    const int section = selection / kSectionStep, position = selection % kSectionStep;
    if (position >= sectionCount(section)) return QRect();
    return myrtlrect(padding() + (position % kPerRow) * cellWidth(),
                     sectionTop(section) + header() + (position / kPerRow) * cellHeight(),
                     cellWidth(), cellHeight());
}

// Builds a section's list on first use and keeps it, with the remembered skin tones put in. The
// recent section is returned as it is, without that replacement.
const QVector<EmojiPtr> &EmojiPanInner::sectionEmoji(int section) {
    QVector<EmojiPtr> &list = _emojis[section];
    if (!list.isEmpty()) return list;
    list = emojiPack(emojiTabAtIndex(section));
    if (section == 0) return list;
    const EmojiColorVariants &variants = cEmojiVariants();
    for (EmojiPtr &emoji : list) {
        if (!emoji->color) continue;
        const auto remembered = variants.constFind(emoji->code);
        if (remembered == variants.cend()) continue;
        // Only a real form of this very emoji replaces it: a stored key of another emoji,
        // a flag or nothing at all leaves the cell as it is.
        const EmojiData *chosen = emojiFromKey(remembered.value());
        if (chosen && chosen != TwoSymbolEmoji && chosen->code == emoji->code &&
            chosen->secondCode == emoji->secondCode) {
            emoji = chosen;
        }
    }
    return list;
}

// Splits a cell number and checks it against the real list, which the call loads if need be; after
// true, callers can index _emojis[section] directly. For a negative or too large number, section
// and position are left untouched.
bool EmojiPanInner::validCell(int selection, int &section, int &position) {
    if (selection < 0 || selection >= kSections * kSectionStep) return false;
    section = selection / kSectionStep;
    position = selection % kSectionStep;
    return position < sectionEmoji(section).size();
}

EmojiPtr EmojiPanInner::emojiAt(int selection) {
    int section = 0, position = 0;
    return validCell(selection, section, position) ? _emojis[section].at(position) : nullptr;
}

double EmojiPanInner::hoverValue(int selection) const {
    if (selection < 0 || selection >= kSections * kSectionStep) return 0.;
    const QVector<double> &values = _hovers[selection / kSectionStep];
    const int position = selection % kSectionStep;
    return (position < values.size()) ? values.at(position) : 0.;
}

void EmojiPanInner::setMaxHeight(int) {
    resize(int(st::emojiPanWidth) - int(st::emojiScroll.width), countHeight());
}

void EmojiPanInner::setScrollTop(int top) {
    if (top == _top) return;
    _top = top;
    updateSelected();
}

void EmojiPanInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    const QRect r = e ? e->rect() : rect();
    if (r != rect()) p.setClipRect(r);
    p.fillRect(r, st::white->brush);

    // Columns in left-to-right terms: the rectangle is mirrored first in right-to-left layout.
    const QRect m = myrtlrect(r);
    const int fromColumn = floorclamp(m.x() - padding(), cellWidth(), 0, kPerRow);
    const int toColumn = ceilclamp(m.x() + m.width() - padding(), cellWidth(), 0, kPerRow);

    int bottom = 0;
    for (int c = 0; c < kSections; ++c) {
        const int top = bottom;
        const int size = _counts[c];
        const int rows = rowsOf(size);
        bottom = top + header() + rows * cellHeight();
        // Sections above the rectangle are skipped before their lists are loaded. For those below
        // it both row bounds clamp to 0, so nothing is drawn.
        if (r.top() >= bottom) continue;

        const QVector<EmojiPtr> &list = sectionEmoji(c);
        const int y = top + header();
        const int fromRow = floorclamp(r.y() - y, cellHeight(), 0, rows);
        const int toRow = ceilclamp(r.y() + r.height() - y, cellHeight(), 0, rows);
        for (int i = fromRow; i < toRow; ++i) {
            for (int j = fromColumn; j < toColumn; ++j) {
                const int index = i * kPerRow + j;
                if (index >= size || index >= list.size()) break;
                const int selection = c * kSectionStep + index;
                const bool pickerOpen = _picker && !_picker->isHidden() && selection == _pickerSel;
                const double hover = pickerOpen ? 1. : _hovers[c].value(index);
                const QRect cell = myrtlrect(padding() + j * cellWidth(), y + i * cellHeight(),
                                             cellWidth(), cellHeight());
                if (hover > 0.) {
                    p.setOpacity(hover);
                    App::roundRect(p, cell, st::emojiPanHover, App::EmojiPanHoverCorners);
                    p.setOpacity(1.);
                }
                emojiDrawLarge(p, cell, list.at(index));
            }
        }
    }
}

bool EmojiPanInner::pointerInPicker() const {
    return _picker && !_picker->isHidden() &&
           _picker->rect().contains(_picker->mapFromGlobal(_lastMousePos));
}

// Closes the picker when its own cell is still the selected one, and tells the press handler that
// the press is used up. _pickerSel is reset first because updateSelected() does nothing while it
// is set.
bool EmojiPanInner::checkPickerHide() {
    if (_picker && !_picker->isHidden() && _selected == _pickerSel) {
        _picker->hideStart();
        _pickerSel = -1;
        updateSelected();
        return true;
    }
    return false;
}

void EmojiPanInner::mousePressEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateSelected();
    if (checkPickerHide()) return;
    _pressedSel = _selected;

    int section = 0, position = 0;
    if (!validCell(_selected, section, position)) return;
    const EmojiPtr emoji = _emojis[section].at(position);
    if (!emoji->color) return;
    _pickerSel = _selected;
    setCursor(Qt::ArrowCursor);
    // Without a remembered tone the picker opens at once; otherwise a short click picks the form
    // shown in the cell and only a hold opens the picker.
    if (!cEmojiVariants().contains(emoji->code)) {
        onShowPicker();
    } else {
        _showPickerTimer.start(kShowPickerDelay);
    }
}

void EmojiPanInner::mouseMoveEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    if (_picker && !_picker->isHidden()) {
        // Qt sends the moves to the widget where the button went down, so during a hold the grid
        // gets those over the picker and passes them on.
        if (pointerInPicker()) {
            _picker->mouseMoveEvent(e);
            return;
        }
        _picker->clearSelection();
    }
    updateSelected();
}

void EmojiPanInner::mouseReleaseEvent(QMouseEvent *e) {
    // Copied and cleared first, since updateSelected() returns at once while a cell is pressed;
    // the copy is compared with the selected cell below.
    const int pressed = _pressedSel;
    _pressedSel = -1;
    _lastMousePos = e->globalPos();

    int section = 0, position = 0;
    if (_picker && !_picker->isHidden()) {
        if (pointerInPicker()) {
            _picker->mouseReleaseEvent(e);
            return;
        }
        // A picker that opened after the hold closes on a release outside it; one that
        // opened at once (no tone remembered yet) stays for the choice.
        if (validCell(_pickerSel, section, position)) {
            const EmojiPtr emoji = _emojis[section].at(position);
            if (emoji->color && cEmojiVariants().contains(emoji->code)) {
                _picker->hideStart();
                _pickerSel = -1;
            }
        }
    }

    updateSelected();

    if (_showPickerTimer.isActive()) {
        _showPickerTimer.stop();
        _pickerSel = -1;
        _picker->hide();
    }

    if (_selected < 0 || _selected != pressed || !validCell(_selected, section, position)) return;
    const EmojiPtr emoji = _emojis[section].at(position);
    // The picker opened on this press and is waiting for a tone, so the release picks nothing yet.
    if (emoji->color && _picker && !_picker->isHidden()) return;
    selectEmoji(emoji);
}

// Moves the picked emoji up a list ordered by falling count: an entry already there gains one, a
// new one is appended with count 1, and it then goes forward to its place. With counts 5, 3, 1, 1
// a new emoji passes both ones and lands third, behind the 3.
void EmojiPanInner::selectEmoji(EmojiPtr emoji) {
    if (!emoji || emoji == TwoSymbolEmoji) return;
    cGetRecentEmojis(); // built from the settings on first use
    RecentEmojiPack &recent = cRefRecentEmojis();
    int i = 0;
    for (; i < recent.size(); ++i) {
        if (recent.at(i).first == emoji) break;
    }
    if (i < recent.size()) {
        const int count = qMin(int(recent.at(i).second) + 1, kCountMax);
        recent[i].second = ushort(count);
        // A count of 32768 becomes 32769 and triggers the halving, which makes it 16384; the
        // minimum of 1 keeps rare entries from falling to 0. Halving all of them together leaves
        // the order intact.
        if (count > kCountHalving) {
            for (auto &entry : recent) entry.second = ushort(qMax(entry.second / 2, 1));
        }
    } else {
        while (recent.size() >= kRecentLimit) recent.pop_back();
        recent.push_back(qMakePair(emoji, ushort(1)));
        i = recent.size() - 1;
    }
    // Forward past every entry whose count is not greater: the last pick of equals leads.
    for (; i > 0 && recent.at(i - 1).second <= recent.at(i).second; --i) {
        qSwap(recent[i - 1], recent[i]);
    }
    _saveConfigTimer.start(kSaveDelay);
    emit selected(emoji);
}

void EmojiPanInner::onSaveConfig() {
    if (EmojiSettingsWriter *writer = Chat::emojiSettingsWriter()) {
        writer->writeUserSettings();
    } else {
        Local::writeUserSettings();
    }
}

// Runs straight from a press or from the timer, so the cell is checked again: _pickerSel may have
// been reset in the meantime.
void EmojiPanInner::onShowPicker() {
    int section = 0, position = 0;
    if (!validCell(_pickerSel, section, position)) return;
    const EmojiPtr emoji = _emojis[section].at(position);
    if (!emoji->color) return;

    const int rowTop = sectionTop(section) + header() + cellHeight() * (position / kPerRow);
    const int radius = int(st::msgRadius);
    // The picker goes above the cell, overlapping it by the corner radius, in viewport
    // coordinates; if it does not fit there it goes below. With rowTop 400, _top 380, picker
    // height 60, radius 4 and cells 40 high, y is 20 - 60 + 4 = -36, so it becomes 20 + 40 - 4 =
    // 56.
    int y = rowTop - _top - _picker->height() + radius;
    if (y < 0) y = rowTop - _top + cellHeight() - radius;
    // 0 in the first column and 1 in the last: the picker lines up with the grid's left edge for
    // the one, with its right edge for the other, and shifts evenly in between.
    double slide = double(position % kPerRow) / (kPerRow - 1);
    if (rtl()) slide = 1. - slide;
    const int x = qRound((width() - _picker->width()) * slide);
    _picker->move(x, y);
    _picker->showEmoji(emoji->code);
    // The picker does not move with the grid, so scrolling is off until onPickerHidden() allows it
    // again.
    emit disableScroll(true);
}

void EmojiPanInner::onColorSelected(EmojiPtr emoji) {
    if (!emoji || emoji == TwoSymbolEmoji) return;
    if (emoji->color) cRefEmojiVariants().insert(emoji->code, emojiKey(emoji));
    int section = 0, position = 0;
    if (validCell(_pickerSel, section, position)) {
        _emojis[section][position] = emoji;
        update(emojiRect(_pickerSel));
    }
    selectEmoji(emoji);
    _picker->hideStart();
}

void EmojiPanInner::onPickerHidden() {
    _pickerSel = -1;
    update();
    emit disableScroll(false);
    // The pointer may have moved over the picker unseen by the grid, so its position is read anew.
    _lastMousePos = QCursor::pos();
    updateSelected();
}

void EmojiPanInner::updateSelected() {
    if (_pressedSel >= 0 || _pickerSel >= 0) return;

    int selected = -1;
    const QPoint p = mapFromGlobal(_lastMousePos);
    // Right to left a pixel x mirrors to width - 1 - x, as the cells' rectangles do.
    const int sx = (rtl() ? width() - 1 - p.x() : p.x()) - padding();
    int top = 0;
    for (int c = 0; c < kSections; ++c) {
        const int bottom = top + sectionHeight(c);
        if (p.y() >= top && p.y() < bottom) {
            const int y = p.y() - top - header();
            // Header, side margins and the free places after the last emoji select nothing. With
            // cells 40 by 40, y = 95 and sx = 130 give row 2 and column 3, so index 2 * kPerRow +
            // 3.
            if (y >= 0 && sx >= 0 && sx < kPerRow * cellWidth()) {
                const int index = (y / cellHeight()) * kPerRow + sx / cellWidth();
                if (index < _counts[c]) selected = c * kSectionStep + index;
            }
            break;
        }
        top = bottom;
    }
    if (selected == _selected) return;

    const bool first = _fades.move(_selected, selected, getms());
    _selected = selected;
    setCursor(_selected >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A picker still shown here is already fading out (a choice or a press elsewhere).
    if (_selected >= 0 && _picker && !_picker->isHidden()) _picker->hideStart();
    if (first) anim::start(this);
}

// The passed time is ignored, because each fade counts from its own start. One update covers all
// changed cells.
bool EmojiPanInner::animStep(double) {
    QRegion touched;
    const bool goOn = _fades.step(getms(), st::emojiPanDuration, [&](int cell, double value) {
        const int section = cell / kSectionStep, position = cell % kSectionStep;
        if (section >= kSections || position >= _hovers[section].size()) return;
        _hovers[section][position] = value;
        touched += emojiRect(cell);
    });
    if (!touched.isEmpty()) update(touched.boundingRect());
    return goOn;
}

// The slow way moves the stored pointer off the grid and lets the highlight fade out, which has no
// effect while a press or the picker holds it. The fast way clears the hover and press state at
// once, but leaves _pickerSel to the caller.
void EmojiPanInner::clearSelection(bool fast) {
    _lastMousePos = mapToGlobal(QPoint(-10, -10));
    if (!fast) {
        updateSelected();
        return;
    }
    auto reset = [this](int cell) {
        if (cell < 0 || cell >= kSections * kSectionStep) return;
        QVector<double> &values = _hovers[cell / kSectionStep];
        if (cell % kSectionStep < values.size()) values[cell % kSectionStep] = 0.;
    };
    // Running fades hold the cells left earlier; a highlight that has finished fading in is found
    // only through _selected.
    for (const int cell : _fades.cells()) reset(cell);
    reset(_selected);
    reset(_pressedSel);
    _fades.clear();
    _selected = _pressedSel = -1;
    anim::stop(this);
    update();
}

void EmojiPanInner::leaveEvent(QEvent *e) {
    clearSelection();
    TWidget::leaveEvent(e);
}

void EmojiPanInner::leaveToChildEvent(QEvent *) { clearSelection(); }

void EmojiPanInner::enterFromChildEvent(QEvent *) {
    _lastMousePos = QCursor::pos();
    updateSelected();
}

void EmojiPanInner::fillPanels(QVector<EmojiPanel *> &panels) {
    QWidget *viewport = parentWidget();
    if (_picker && _picker->parentWidget() != viewport) _picker->setParent(viewport);
    for (EmojiPanel *panel : panels) {
        panel->hide();
        panel->deleteLater();
    }
    panels.clear();
    for (int i = 0; i < kSections; ++i) {
        auto *panel =
            new EmojiPanel(viewport, lang(LangKey(lng_emoji_category0 + i)), sectionTop(i));
        connect(panel, &EmojiPanel::mousePressed, this, &EmojiPanInner::checkPickerHide);
        panel->show();
        panels.push_back(panel);
    }
    // New children are stacked on top, so the picker has to be raised above the titles just
    // created.
    if (_picker) _picker->raise();
}

void EmojiPanInner::refreshPanels(QVector<EmojiPanel *> &panels) {
    if (panels.size() != kSections) {
        fillPanels(panels);
        return;
    }
    for (int i = 0; i < kSections; ++i) panels[i]->setWantedY(sectionTop(i));
}

void EmojiPanInner::refreshRecent() {
    // Cell numbers refer to the old list, so highlight and fades go before the list is replaced.
    clearSelection(true);
    _counts[0] = emojiPackCount(dbietRecent);
    if (_hovers[0].size() != _counts[0]) _hovers[0] = QVector<double>(_counts[0], 0.);
    _emojis[0] = emojiPack(dbietRecent);
    const int h = countHeight();
    // The height changes only with the number of rows; an emoji added to a row with free places
    // leaves the titles where they are.
    if (h != height()) {
        resize(width(), h);
        emit needRefreshPanels();
    }
}

void EmojiPanInner::showEmojiPack(DBIEmojiTab tab) {
    clearSelection(true);
    refreshRecent();
    int y = 0;
    for (int c = 0; c < kSections; ++c) {
        if (emojiTabAtIndex(c) == tab) break;
        y += sectionHeight(c);
    }
    emit scrollToY(y);
    _lastMousePos = QCursor::pos();
    update();
}

// A section owns the pixels from its top up to but not including the next top: with a first
// section 400 high, 399 is recent and 400 the next one. Below the last section the last tab is
// returned.
DBIEmojiTab EmojiPanInner::currentTab(int y) const {
    int bottom = 0;
    for (int c = 0; c < kSections; ++c) {
        bottom += sectionHeight(c);
        if (y < bottom) return emojiTabAtIndex(c);
    }
    return dbietSymbols;
}

void EmojiPanInner::hideFinish() {
    if (_picker && !_picker->isHidden()) {
        // A picker left open would keep _pickerSel set and so freeze the selection when the panel
        // is shown again.
        _picker->hideStart(true);
        _pickerSel = -1;
        clearSelection(true);
    }
}
