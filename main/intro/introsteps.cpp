#include "main/intro/introsteps.h"

#include "app/AppResources.h"
#include "app/application.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "lang/langloaderplain.h"
#include "lang/langresources.h"
#include "main/intro/introwidget.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QPaintEvent>
#include <QPainter>

IntroSteps::IntroSteps(IntroWidget *intro) : IntroStage(intro) {
    _slogan = new FlatLabel(this, lang(lng_slogan), st::introLogo, st::introLabelTextStyle);
    _intro = new FlatLabel(this, QString(), st::introLabel, st::introLabelTextStyle);
    _intro->setRichText(lang(lng_intro));
    _changeLang = new LinkButton(this, QString(), st::btnDefLink);
    _start = new FlatButton(this, lang(lng_start_msgs), st::btnIntroNext);
    _login = new FlatButton(this, lang(lng_start_msgs_login), st::btnIntroHalfNext);
    _signup = new FlatButton(this, lang(lng_start_msgs_signup), st::btnIntroHalfNext);

    _changeLang->hide();
    QString text;
    const int offer = languageOffer(cLang(), cLang() == 0 ? Application::languageId() : 0, &text);
    if (offer >= 0) {
        _changeLang->setText(text);
        intro->langChangeTo(offer);
        _changeLang->show();
    }
    connect(_changeLang, &LinkButton::clicked, intro, &IntroWidget::onChangeLang);

    _headerWidth = st::introHeaderFont->width(lang(lng_app_title));
    setGeometry(intro->innerRect());

    connect(_start, &FlatButton::clicked, intro, &IntroWidget::onIntroNext);
    connect(_login, &FlatButton::clicked, intro, &IntroWidget::onIntroNext);
    connect(_signup, &FlatButton::clicked, intro, &IntroWidget::onIntroSignup);
    setMouseTracking(true);

    const bool token = validString(cAccessToken());
    _start->setVisible(token);
    _login->setVisible(!token);
    _signup->setVisible(!token);
}

int IntroSteps::languageOffer(int chosen, int systemId, QString *text) {
    LOG_I(QStringLiteral("Lang code: %1").arg(chosen));
    if (chosen != 0) {
        *text = langOriginal(lng_switch_to_this);
        return 0;
    }
    LOG_I(QStringLiteral("Lang App::app()->languageId(): %1").arg(systemId));
    if (systemId <= 0 || systemId >= kLanguageCount) return -1;
    const QString path = QStringLiteral(":/langs/lang_") + QLatin1String(LanguageCodes[systemId]) +
                         QStringLiteral(".strings");
    const LangLoaderPlain loader(path, LangLoaderRequest(lng_switch_to_this));
    const QString found = loader.found().value(lng_switch_to_this);
    LOG_I(QStringLiteral("Lang text: %1").arg(found));
    if (found.isEmpty()) return -1;
    *text = found;
    return systemId;
}

void IntroSteps::onNext() {
    if (IntroWidget *container = intro()) container->onIntroNext();
}

void IntroSteps::paintEvent(QPaintEvent *e) {
    const bool all = e->rect() == rect();
    QPainter p(this);
    if (!all) p.setClipRect(e->rect());
    const style::Font &font = st::introHeaderFont;
    p.setFont(font->qfont);
    p.setPen(st::introColor->pen);
    p.drawText((width() - _headerWidth) / 2, _slogan->y() - font->height + font->ascent,
               lang(lng_app_title));
    if (const QPixmap *icon = App::aboutIcon()) {
        p.drawPixmap((width() - int(st::introLogoWidth)) / 2, int(st::introLogoTop), *icon);
    }
}

void IntroSteps::resizeEvent(QResizeEvent *e) {
    if (e->oldSize().width() == width()) return;
    const int W = width(), top = int(st::introBtnTop);
    _start->move((W - _start->width()) / 2, top);
    _login->move((W - convertScale(400)) / 2, top);
    _signup->move(_login->x() + _login->width() + convertScale(8), top);
    const int T = _login->y(), H = _login->height();
    _slogan->move((W - _slogan->width()) / 2,
                  T - _slogan->height() - _intro->height() - 2 * int(st::introSkip));
    _intro->move((W - _intro->width()) / 2, T - _intro->height() - int(st::introSkip));
    _changeLang->move((W - _changeLang->width()) / 2, T + H + _changeLang->height());
}
