#include "main/intro/intropending.h"

#include "ui/style/style_auto.h"

#include <QPainter>

namespace {

// Not in the language table: the program's own steps never show it.
QString pendingName(IntroWidget::Step kind) {
    switch (kind) {
    case IntroWidget::Step::Account: return QStringLiteral("account");
    case IntroWidget::Step::Password: return QStringLiteral("password");
    case IntroWidget::Step::Code: return QStringLiteral("verification code");
    case IntroWidget::Step::Ldap: return QStringLiteral("directory login");
    case IntroWidget::Step::SignupRequest: return QStringLiteral("sign-up verification");
    case IntroWidget::Step::Signup: return QStringLiteral("sign-up");
    case IntroWidget::Step::PasswordReset: return QStringLiteral("password reset");
    case IntroWidget::Step::Start: break;
    }
    return QStringLiteral("start");
}

} // namespace

IntroPendingStep::IntroPendingStep(IntroWidget *intro, IntroWidget::Step kind)
    : IntroStage(intro), _kind(kind) {
    hide();
}

void IntroPendingStep::activate() {
    show();
    setFocus();
}

void IntroPendingStep::onBack() {
    if (IntroWidget *container = intro()) container->onIntroBack();
}

void IntroPendingStep::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(st::introFont->qfont);
    p.setPen(st::introColor->pen);
    const QSize size = st::introSize;
    p.drawText(QRect(int(st::introSlideShift), 0, size.width(), size.height()), Qt::AlignCenter,
               QStringLiteral("The %1 step is not built yet.").arg(pendingName(_kind)));
}
