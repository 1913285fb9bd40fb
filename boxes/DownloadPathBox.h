#pragma once

// The box that chooses where downloaded files go: the default folder (the setting ""), the
// temporary folder ("tmp", cleared on logout or uninstall) or a folder of the user's own (its
// absolute path with a trailing "/", shown with native separators). Nothing is stored until
// Save; choosing the custom option asks for a folder, and a cancelled dialog leaves the
// previous option checked.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"

class BoxButton;
class LinkButton;
class Radiobutton;

class DownloadPathBox : public AbstractBox {
    Q_OBJECT

public:
    DownloadPathBox();

    const QString &path() const { return _path; }
    Radiobutton *defaultOption() const { return _default; }
    Radiobutton *tempOption() const { return _temp; }
    Radiobutton *customOption() const { return _custom; }
    LinkButton *pathLink() const { return _pathLink; }
    BoxButton *saveButton() const { return _save; }
    BoxButton *cancelButton() const { return _cancel; }

public slots:
    void onChange();
    void onEditPath();
    void onSave();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    void setPathText(const QString &path);
    // Taller by the path link's row while the custom option is checked.
    void updateHeight();

    QString _path;
    Radiobutton *_default = nullptr;
    Radiobutton *_temp = nullptr;
    Radiobutton *_custom = nullptr;
    LinkButton *_pathLink = nullptr;
    BoxButton *_save = nullptr;
    BoxButton *_cancel = nullptr;
};
