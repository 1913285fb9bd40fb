#pragma once

// The footer strip of a box: a submit button on the right, a cancel (or back) button to its
// left and a one-pixel line along its top. The host box connects both buttons itself.
//
// User-interface thread only.

#include <QWidget>

class BoxButton;

class OrganizationListBoxFoot : public QWidget {
public:
    OrganizationListBoxFoot(QWidget *parent, const QString &submitText, const QString &cancelText);

    // Replaces both texts and places both buttons again.
    void setButtonText(const QString &submitText, const QString &cancelText);

    BoxButton *submitButton;
    BoxButton *cancelButton;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeSubmit();
    void placeCancel();

    QWidget *_line;
};
