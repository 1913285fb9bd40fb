#pragma once

// The connecting banner at the bottom left of the main window: the state of the connection
// while the session is not online ("Connecting...", "Fetching message..."), with a shadow along
// its top edge and the network icon before the text. It is always st::connectingHeight plus
// the shadow high; the window gives it its width and its place (TWindow::showConnecting).
//
// User-interface thread only.

#include "ui/widgets/boxshadow.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class ConnectingWidget : public QWidget {
public:
    ConnectingWidget(QWidget *parent, const QString &text);

    // Shows another text at the banner's current width.
    void set(const QString &text);
    QString text() const { return _text; }
    // The width that shows the icon and the whole text.
    int naturalWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoxShadow _shadow;
    QPixmap _icon;
    QRect _iconRect;
    QString _text;
};
