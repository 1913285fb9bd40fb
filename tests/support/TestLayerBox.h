#pragma once

// A box for the window's modal layer in tests and galleries: a fixed size, one colour, centred
// on the layer; it records what the layer asks of it ("<name>.parentResized",
// "<name>.showDone", "<name>.setInnerFocus", "<name>.startHide", "<name>.destroyed") and closes
// itself on Escape like every box ("<name>.closed"). Fully shown, it paints opaquely and takes the
// focus, as boxes do at the end of their fade. `onClick` runs on a left press on it; `report`, when
// set, gets every recorded line too (the log may then be null).

#include "support/fakes/CallLog.h"
#include "ui/boxes/LayeredWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

namespace TestSupport {

class TestLayerBox : public LayeredWidget {
public:
    TestLayerBox(CallLog *log, const QString &name, QSize size, QColor color)
        : _log(log), _name(name), _color(color) {
        resize(size);
        setFocusPolicy(Qt::StrongFocus);
    }
    ~TestLayerBox() override { record(QStringLiteral("destroyed")); }

    std::function<void()> onClick;
    std::function<void(const QString &)> report;
    QString name() const { return _name; }
    QColor color() const { return _color; }
    int showDoneCount() const { return _showDone; }

    void animStep(double fraction) override {
        if (fraction < 1. || _hiding) return;
        setAttribute(Qt::WA_OpaquePaintEvent);
        ++_showDone;
        record(QStringLiteral("showDone"));
        setFocus();
    }
    void parentResized() override {
        record(QStringLiteral("parentResized"));
        const QSize outer = parentWidget()->size();
        move((outer.width() - width()) / 2, (outer.height() - height()) / 2);
    }
    void setInnerFocus() override {
        record(QStringLiteral("setInnerFocus"));
        setFocus();
    }
    void startHide() override {
        _hiding = true;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        record(QStringLiteral("startHide"));
    }
    // What a box's close button does.
    void closeBox() {
        record(QStringLiteral("closed"));
        emit closed();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _color); }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) {
            closeBox();
        } else {
            LayeredWidget::keyPressEvent(event);
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        LayeredWidget::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && onClick) onClick();
    }

private:
    void record(const QString &call) {
        const QString line = _name + QLatin1Char('.') + call;
        if (_log) _log->add(line);
        if (report) report(line);
    }

    CallLog *_log;
    QString _name;
    QColor _color;
    bool _hiding = false;
    int _showDone = 0;
};

} // namespace TestSupport
