#pragma once

// The file that is about to be sent, as an outgoing document bubble (icon, name, size), with
// Send and Cancel (SendPreviewBox): Send hands the path to the send action. A path that is
// not a regular file reads "0 B"; any other size is the real one, also beyond 2 GiB.
//
// User-interface thread only.

#include "ui/boxes/SendPreviewBox.h"

#include <functional>

class FileSendPreviewBox : public SendPreviewBox {
    Q_OBJECT

public:
    FileSendPreviewBox(const QString &path, std::function<void(const QString &)> sendAction,
                       std::function<void()> cancelAction);

    const QString &name() const { return _name; }
    const QString &sizeText() const { return _sizeText; }
    // The bubble's rectangle at the box's current width.
    QRect bubbleRect() const;

protected:
    void send() override;
    void paintEvent(QPaintEvent *e) override;

private:
    QString _path;
    QString _name;
    int _namew = 0;
    QString _sizeText;
    int _sizew = 0;
    int _filew = 0;
    std::function<void(const QString &)> _sendAction;
};
