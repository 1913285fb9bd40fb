#pragma once

// The scrolled content of the emoji panel (EmojiPan): every emoji of the eight sections (the
// recent emoji, then the seven categories) in one tall widget, seven to a row, with a band
// above each section for its title. It highlights the cell under the pointer with a fade,
// turns a click into a pick, keeps the recent emoji with their use counts, opens the
// skin-tone picker for emoji with skin tones, remembers the chosen tone per emoji, and saves
// both with the user settings three seconds after the last pick. EmojiPanel is the title of
// one section; the panel places the titles so that the one of the section in view sticks to
// the top.
//
// A cell is named by its selection value: section × 40000 + position in the section, -1 for
// none. Values are checked before use (section 0..7, position inside the section's list).
//
// User-interface thread only.

#include "chat/EmojiColorPicker.h"
#include "chat/EmojiHoverFades.h"
#include "ui/animation/animation.h"
#include "ui/emoji/emojiconfig.h"
#include "ui/widgets/twidget.h"

#include <QPointer>
#include <QTimer>
#include <QVector>

// The tab of section i: -1 (recent) for 0, the category i - 1 for 1..7, -1 for any other i.
DBIEmojiTab emojiTabAtIndex(int index);
// floor(value / step) and ceil(value / step), each limited to min..max.
int floorclamp(int value, int step, int min, int max);
int floorclamp(double value, int step, int min, int max);
int ceilclamp(int value, int step, int min, int max);
int ceilclamp(double value, int step, int min, int max);
// Paints an emoji of the large sheet centred in a cell; nothing for null.
void emojiDrawLarge(Painter &p, const QRect &cell, EmojiPtr emoji);

// Where a pick's settings go: the user settings file, unless a test installs another.
class EmojiSettingsWriter {
public:
    virtual ~EmojiSettingsWriter() = default;
    virtual void writeUserSettings() = 0;
};

namespace Chat {
// The installed writer, or null for the user settings file. Not owned; the setter returns
// the one it replaces.
EmojiSettingsWriter *emojiSettingsWriter();
EmojiSettingsWriter *setEmojiSettingsWriter(EmojiSettingsWriter *writer);
} // namespace Chat

class EmojiPanel : public TWidget {
    Q_OBJECT

public:
    EmojiPanel(QWidget *parent, const QString &text, int wantedY);

    void setText(const QString &text);
    // True while the title lies at least a title band below the top of the view: it then
    // paints no background and its text may use the whole width.
    void setDeleteVisible(bool isVisible);
    bool deleteVisible() const { return _deleteVisible; }
    int wantedY() const { return _wantedY; }
    void setWantedY(int y) { _wantedY = y; }
    QString shownText() const { return _text; }

signals:
    void mousePressed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void updateText();

    int _wantedY;
    QString _text, _fullText;
    bool _deleteVisible = false;
};

class EmojiPanInner : public TWidget, public Animated {
    Q_OBJECT

public:
    static constexpr int kSections = 8;
    static constexpr int kSectionStep = 40000;
    static constexpr int kPerRow = 7;

    EmojiPanInner();
    ~EmojiPanInner() override;

    // Resizes the grid to its own height; the value does not change the grid.
    void setMaxHeight(int h);
    void setScrollTop(int top);

    // Creates the eight titles as children of the grid's parent (the scroll area's
    // viewport), deleting the old ones, and moves the picker there.
    void fillPanels(QVector<EmojiPanel *> &panels);
    // Only updates the titles' wanted positions, unless there are not eight of them.
    void refreshPanels(QVector<EmojiPanel *> &panels);
    // Shows the stored recent list again (the section keeps its list between shows).
    void refreshRecent();
    // Refreshes the recent section and scrolls the tab's section to the top.
    void showEmojiPack(DBIEmojiTab tab);
    // The tab of the first section whose bottom lies below y.
    DBIEmojiTab currentTab(int y) const;
    // The panel was hidden: the picker closes at once and the hover is cleared.
    void hideFinish();
    void clearSelection(bool fast = false);
    // The pick: the recent list and its counts, the settings write 3 s later, selected().
    void selectEmoji(EmojiPtr emoji);

    bool animStep(double ms) override;

    // Geometry and state, for the panel and for tests.
    int countHeight() const;
    int sectionTop(int section) const;
    int sectionHeight(int section) const;
    // The cell's rectangle in the grid; null for a value out of range.
    QRect emojiRect(int selection) const;
    // The emoji shown in a cell, or null.
    EmojiPtr emojiAt(int selection);
    int sectionCount(int section) const;
    int hovered() const { return _selected; }
    int pressed() const { return _pressedSel; }
    int pickerCell() const { return _pickerSel; }
    double hoverValue(int selection) const;
    EmojiColorPicker *picker() const { return _picker; }
    const QTimer &showPickerTimer() const { return _showPickerTimer; }
    const QTimer &saveTimer() const { return _saveConfigTimer; }

signals:
    void selected(EmojiPtr emoji);
    void scrollToY(int y);
    void disableScroll(bool dis);
    void needRefreshPanels();

public slots:
    void updateSelected();
    void onSaveConfig();
    void onShowPicker();
    void onPickerHidden();
    void onColorSelected(EmojiPtr emoji);
    bool checkPickerHide();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void leaveToChildEvent(QEvent *e) override;
    void enterFromChildEvent(QEvent *e) override;

private:
    // Builds a section's list on first use: for a category, remembered skin tones replace
    // their base emoji.
    const QVector<EmojiPtr> &sectionEmoji(int section);
    // The section and position of a selection value inside its built list, else false.
    bool validCell(int selection, int &section, int &position);
    bool pointerInPicker() const;

    EmojiHoverFades _fades;
    int _top = 0;
    int _counts[kSections];
    QVector<EmojiPtr> _emojis[kSections];
    QVector<double> _hovers[kSections];
    int _esize;
    int _selected = -1;
    int _pressedSel = -1;
    int _pickerSel = -1;
    QPoint _lastMousePos;
    QTimer _saveConfigTimer;
    QPointer<EmojiColorPicker> _picker;
    QTimer _showPickerTimer;
};
