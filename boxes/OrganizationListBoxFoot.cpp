/*
 * Lays out a footer with a thin line on top and two buttons at the right, submit outermost and
 * cancel directly to its left. Cancel is placed from submit's width and y, so placeSubmit must run
 * before placeCancel.
 */
#include "boxes/OrganizationListBoxFoot.h"

#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/twidget.h"

#include <QResizeEvent>

namespace {

// Its right edge `right` pixels from the footer's right edge.
void footMoveToRight(QWidget *widget, int right, int y, int outerWidth) {
    // An outer width of 300, right 10 and a widget 80 wide give x 210.
    moveWidgetToLeft(widget, outerWidth - right - widget->width(), y, outerWidth);
}

} // namespace

OrganizationListBoxFoot::OrganizationListBoxFoot(QWidget *parent, const QString &submitText,
                                                 const QString &cancelText)
    : QWidget(parent),
      submitButton(new BoxButton(this, submitText, st::defaultBoxButton)),
      cancelButton(new BoxButton(this, cancelText, st::cancelBoxButton)),
      _line(new QWidget(this)) {
    _line->setGeometry(0, 0, width(), 1);
    _line->setAutoFillBackground(true);
    QPalette palette = _line->palette();
    palette.setColor(QPalette::Window, st::dlgActBG->color);
    _line->setPalette(palette);
    // The height must be set before the buttons are placed, because placeSubmit centres by it.
    resize(width(), int(st::organizationListBoxFootHeight));
    placeSubmit();
    placeCancel();
}

void OrganizationListBoxFoot::placeSubmit() {
    footMoveToRight(submitButton, int(st::boxButtonPadding.right()),
                    (height() - submitButton->height()) / 2, width());
}

void OrganizationListBoxFoot::placeCancel() {
    footMoveToRight(cancelButton, int(st::boxButtonPadding.right()) + submitButton->width(),
                    submitButton->y(), width());
}

void OrganizationListBoxFoot::setButtonText(const QString &submitText, const QString &cancelText) {
    submitButton->resetBtnText(submitText);
    // New text can change the button's width, so it is placed again to keep its right edge.
    placeSubmit();
    submitButton->update();
    cancelButton->resetBtnText(cancelText);
    placeCancel();
    cancelButton->update();
}

void OrganizationListBoxFoot::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // A change of height alone moves nothing.
    if (e->oldSize().width() == width()) return;
    _line->setGeometry(0, 0, width(), 1);
    placeSubmit();
    placeCancel();
}
