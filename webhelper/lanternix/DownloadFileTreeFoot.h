#pragma once

// The footer of the download list: the button that clears the whole history, under a thin
// shaded strip.

#include <QWidget>

class QPushButton;

class DownloadFileTreeFoot : public QWidget {
    Q_OBJECT

public:
    explicit DownloadFileTreeFoot(QWidget *parent = nullptr);

    QPushButton *button() const { return _button; }

signals:
    void clearAll();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *_button;
    const int _strip;
};
