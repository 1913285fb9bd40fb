#pragma once

// A square white box with a looping loading animation in its centre, shown (with the layer
// held) while a long operation runs; the operation emits exportHistoryFinish() when it is
// done, which closes the box. It has no close button and no picture to fade: the animation
// shows from the first frame. The animation keeps the place computed at construction.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

class QLabel;
class QMovie;

class WaitingBox : public AbstractBox {
    Q_OBJECT

public:
    // The widget is not used: the layer becomes the box's parent.
    explicit WaitingBox(QWidget *unused = nullptr);

    QLabel *animationLabel() const { return _label; }
    QMovie *movie() const { return _movie; }

signals:
    void exportHistoryFinish();

public slots:
    void onExportFinish();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QMovie *_movie = nullptr;
    QLabel *_label = nullptr;
};
