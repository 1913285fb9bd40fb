#pragma once

// The country chooser: a modal box in which the user finds a country by typing the beginnings
// of words of its name and picks it with the mouse or the keyboard; it reports the row's
// two-letter key through countryChosen (an empty key when nothing was selected), the form
// CountryInput::onChooseCountry takes.
//
// The list shows every row of the country table with its calling code, the country a country
// field showed last (lastValidISO) first. A query is trimmed, lower-cased and folded, cut
// into words, and keeps the rows where every query word begins one of the row's name words;
// the name words are folded the same way, so "reunion" finds "Réunion". A query of nothing
// but separators shows every row. Each list keeps its own rows and index, so two lists never
// disturb each other; the window's layer shows one box at a time.
//
// User-interface thread only.

#include "main/intro/countries.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/widgets/twidget.h"

#include <QHash>
#include <QStringList>
#include <QVector>

class IconedButton;
class InputField;

class CountrySelectInner : public TWidget {
    Q_OBJECT

public:
    CountrySelectInner();

    // Applies a query; nothing happens when its normalised form is the one applied.
    void updateFilter(QString filter = QString());

    // Keyboard selection: by a signed number of rows (from none, +1 selects the first; past
    // the last selects none), and by the whole rows of a height in a direction of +1 or -1.
    void selectSkip(int dir);
    void selectSkipPage(int height, int dir);

    // Emits countryChosen with the selected row's key, or an empty one.
    void chooseCountry();

    // Height to the rows shown (or to the "Country not found" line); the width stays.
    void refresh();

    // What is shown now: the rows in order, the selected position (-1 for none) and the
    // normalised query.
    const QVector<const CountryInfo *> &shown() const { return *_now; }
    int selected() const { return _sel; }
    const QString &filter() const { return _filter; }

signals:
    void countryChosen(const QString &iso);
    void mustScrollTo(int ymin, int ymax);

public slots:
    // The row under the pointer, while the pointer selects.
    void updateSel();

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void updateSelectedRow();

    int _rowHeight;
    int _sel = 0;
    QString _filter;
    bool _mouseSel = false;
    QPoint _lastMousePos;

    QVector<const CountryInfo *> _all;      // display order
    QVector<const CountryInfo *> _filtered; // the rows of the query, in display order
    const QVector<const CountryInfo *> *_now = &_all;
    QVector<QStringList> _names;          // folded name words by display position
    QHash<QChar, QVector<int>> _byLetter; // first letter of a name word: positions
};

class CountrySelectBox : public ItemListBox {
    Q_OBJECT

public:
    // Built hidden and ready to fade in; the caller hands it to the window's layer.
    CountrySelectBox();

    CountrySelectInner *inner() const { return _inner; }
    InputField *searchField() const { return _filter; }
    IconedButton *cancelButton() const { return _filterCancel; }

    // The search field takes the focus.
    void setInnerFocus() override;

signals:
    void countryChosen(const QString &iso);

public slots:
    void onFilterUpdate();
    void onFilterCancel();
    void onSubmit();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    CountrySelectInner *_inner;
    InputField *_filter;
    IconedButton *_filterCancel;
    ScrollableBoxShadow *_topShadow;
};
