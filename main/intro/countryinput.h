#pragma once

// The two painted, read-only fields beside the phone number of the sign-in screens: the
// country field, which names the country of the chosen calling code and draws a small
// downward arrow in its background colour under its text area, and the server field, which
// names the organisation's server and opens the server search box when its text area is
// pressed. Neither edits text nor takes the keyboard focus. Each is as wide as its style and
// as high as the style's text area plus the arrow's height; a text wider than the field less
// its margins is cut at the right with an ellipsis.
//
// The server search box belongs to a layer above this one and is made through the maker
// registered at start (setEnterpriseBoxMaker); the box it makes emits eServerSearching()
// when a new search starts (after it cleared the stored server configuration) and
// eServerSelected() when the user takes the server found, before it closes.
//
// User-interface thread only.

#include "ui/style/style_records.h"

#include <QPixmap>
#include <QWidget>

class LayeredWidget;

class CountryInput : public QWidget {
    Q_OBJECT

public:
    // The style is copied. Builds the country table's maps.
    CountryInput(QWidget *parent, const style::countryInput &st);

    // The shown text, cut to the field's width; the caller repaints.
    void setText(const QString &text);
    const QString &text() const { return _text; }

public slots:
    // Shows the country of a calling code ("Country Code" for none, "Invalid Country Code"
    // for a code of no row) and closes the window's modal layer. Emits nothing.
    void onChooseCode(const QString &code);
    // Shows the country of a two-letter key as it stands (upper case), remembers it as the
    // last valid one, emits codeChanged with its calling code and closes the window's modal
    // layer; false, changing nothing, for a key of no row.
    bool onChooseCountry(const QString &country);

signals:
    void codeChanged(const QString &code);

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    style::countryInput _st;
    bool _active = false;
    QString _text;
    QPixmap _arrow;
    QRect _inner, _arrowRect;
};

// The server search box, with the two signals above; the window's layer owns it once shown.
using EnterpriseBoxMaker = LayeredWidget *();
// The registered maker, or null; the setter returns the one it replaces.
EnterpriseBoxMaker *enterpriseBoxMaker();
EnterpriseBoxMaker *setEnterpriseBoxMaker(EnterpriseBoxMaker *maker);

class EnterpriseInput : public QWidget {
    Q_OBJECT

public:
    // The style is copied. Builds the country table's maps.
    EnterpriseInput(QWidget *parent, const style::countryInput &st);

    // The shown text, cut to the field's width; the caller repaints.
    void setText(const QString &text);
    const QString &text() const { return _text; }
    // Shows the server name of the server configuration, or "Choose Server" without one, and
    // repaints: what the steps show when they come up.
    void showServerName();

public slots:
    // The selected server's name from the server configuration.
    void onEServerSelected();
    // A new search started: back to "Choose Server".
    void onEServerSearchsing();

signals:
    // A press on the text area, before the server box opens.
    void clicked();
    // The shown server changed.
    void enterpriseChanged();
    // The server box was destroyed.
    void enterpriseBoxCloed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void updateActive(const QPoint &pos);

    style::countryInput _st;
    bool _active = false;
    QString _text;
    QRect _inner, _arrowRect; // the arrow's stays empty: the server field draws none
};
