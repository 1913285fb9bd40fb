/*
 * Shows the chosen country and server in two painted fields that share their geometry, text
 * cutting and painting through free functions. A calling code or country key is looked up in the
 * maps of countries.h, and a found row sets both the shown text and lastValidISO; a choice by key
 * also sends the calling code out through codeChanged. The server field takes its text from the
 * server configuration. A press on it runs the registered maker, connects the box's signals to the
 * field and then hands the box to the layer.
 */
#include "main/intro/countryinput.h"

#include "core/logs.h"
#include "lang/lang.h"
#include "main/intro/countries.h"
#include "session/login/Server.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTextOption>

#include <cmath>

namespace {

EnterpriseBoxMaker *enterpriseBoxMakerInstance = nullptr;

// The downward triangle of the arrow's size in the field's background colour.
QPixmap countryArrow(const style::countryInput &st) {
    QImage image(st.side, QImage::Format_ARGB32_Premultiplied);
    image.fill(st::transparent->color);
    {
        // The inner block ends the painter before the pixmap is made from the image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setPen(Qt::NoPen);
        p.setBrush(st.bgColor->brush);
        // The tip is rounded up to a whole pixel: an arrow 15 wide has it at x = 8, and so has one
        // 16 wide.
        const QPolygonF corners({QPointF(0, 0), QPointF(st.side.width(), 0),
                                 QPointF(std::ceil(image.width() / 2.), image.height())});
        p.drawPolygon(corners);
    }
    return QPixmap::fromImage(image, Qt::ColorOnly);
}

// Under the text area, centred under the calling code's input of the sign-in screens.
QRect arrowRect(const style::countryInput &st, const QPixmap &arrow) {
    const int x = int((st::inpIntroCountryCode.width - arrow.width() - 1) / 2);
    // A null pixmap has the size 0 by 0, which gives a rectangle that contains no point.
    return QRect(QPoint(x, int(st.height)), arrow.size());
}

// Takes off the same left and right margins as paintField(). The cut is made when the text is set,
// so text() returns the shortened form.
QString elidedFieldText(const style::countryInput &st, const QString &text, int fieldWidth) {
    const int room = fieldWidth - st.textMargins.left() - st.textMargins.right();
    return st.font->elided(text, room);
}

void paintField(QWidget *field, const style::countryInput &st, const QRect &inner,
                const QPixmap &arrow, const QRect &arrowPlace, const QString &text) {
    Painter p(field);
    p.fillRect(inner, st.bgColor->brush);
    if (!arrow.isNull()) p.drawPixmap(arrowPlace.topLeft(), arrow);
    p.setFont(st.font);
    p.drawText(field->rect().marginsRemoved(st.textMargins), text, QTextOption(st.align));
}

} // namespace

CountryInput::CountryInput(QWidget *parent, const style::countryInput &st)
    : QWidget(parent), _st(st), _text(lang(lng_country_code)) {
    initCountries();
    resize(int(_st.width), int(_st.height) + _st.side.height());
    _arrow = countryArrow(_st);
    _inner = QRect(0, 0, int(_st.width), int(_st.height));
    _arrowRect = arrowRect(_st, _arrow);
}

void CountryInput::setText(const QString &text) { _text = elidedFieldText(_st, text, width()); }

// An unknown or empty code leaves lastValidISO alone, so the chooser still starts with the last
// country found. A shared code can name another country than the one picked by key: "1" always
// gives the USA here.
void CountryInput::onChooseCode(const QString &code) {
    Ui::hideLayer(false);
    if (code.isEmpty()) {
        setText(lang(lng_country_code));
    } else {
        const CountriesByCode &byCode = countriesByCode();
        const auto found = byCode.constFind(code);
        if (found == byCode.cend()) {
            setText(lang(lng_bad_country_code));
        } else {
            lastValidISO = QString::fromLatin1(found.value()->iso2);
            setText(QString::fromUtf8(found.value()->name));
        }
    }
    update();
}

bool CountryInput::onChooseCountry(const QString &country) {
    // Runs before the lookup, so the layer also closes for a key that is not found, such as the
    // empty one CountrySelectInner::chooseCountry() emits without a selection.
    Ui::hideLayer(false);
    const CountriesByISO2 &byKey = countriesByISO2();
    const auto found = byKey.constFind(country);
    if (found == byKey.cend()) return false;
    const CountryInfo *info = found.value();
    // The remembered key and the text are set before the signal, so its receivers already see the
    // new country.
    lastValidISO = QString::fromLatin1(info->iso2);
    setText(QString::fromUtf8(info->name));
    emit codeChanged(QString::fromLatin1(info->code));
    update();
    return true;
}

void CountryInput::paintEvent(QPaintEvent *) {
    paintField(this, _st, _inner, _arrow, _arrowRect, _text);
}

void CountryInput::enterEvent(QEvent *e) {
    setMouseTracking(true);
    QWidget::enterEvent(e);
}

void CountryInput::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    _active = false;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(e);
}

EnterpriseBoxMaker *enterpriseBoxMaker() { return enterpriseBoxMakerInstance; }

EnterpriseBoxMaker *setEnterpriseBoxMaker(EnterpriseBoxMaker *maker) {
    EnterpriseBoxMaker *before = enterpriseBoxMakerInstance;
    enterpriseBoxMakerInstance = maker;
    return before;
}

EnterpriseInput::EnterpriseInput(QWidget *parent, const style::countryInput &st)
    : QWidget(parent), _st(st), _text(lang(lng_orvoserver_title)) {
    initCountries();
    // The strip for the arrow is kept although none is drawn, which gives both fields the same
    // height for the same style.
    resize(int(_st.width), int(_st.height) + _st.side.height());
    _inner = QRect(0, 0, int(_st.width), int(_st.height));
    _arrowRect = arrowRect(_st, QPixmap());
}

void EnterpriseInput::setText(const QString &text) { _text = elidedFieldText(_st, text, width()); }

// Emits nothing, unlike the two slots below, because it only brings the text in line with the
// stored configuration.
void EnterpriseInput::showServerName() {
    const QString name = Xmpp::server().serverInfo.name;
    setText(name.isEmpty() ? lang(lng_orvoserver_title) : name);
    update();
}

void EnterpriseInput::onEServerSelected() {
    setText(Xmpp::server().serverInfo.name);
    update();
    emit enterpriseChanged();
}

void EnterpriseInput::onEServerSearchsing() {
    setText(lang(lng_orvoserver_title));
    update();
    emit enterpriseChanged();
}

void EnterpriseInput::paintEvent(QPaintEvent *) {
    paintField(this, _st, _inner, QPixmap(), _arrowRect, _text);
}

// Tracking delivers mouse moves without a pressed button, which updateActive() needs to switch the
// cursor on hovering.
void EnterpriseInput::enterEvent(QEvent *e) {
    setMouseTracking(true);
    QWidget::enterEvent(e);
}

void EnterpriseInput::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    // Without this reset, updateActive() would see no change when the pointer comes back and would
    // leave the arrow cursor in place.
    _active = false;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(e);
}

void EnterpriseInput::mouseMoveEvent(QMouseEvent *e) { updateActive(e->pos()); }

void EnterpriseInput::mousePressEvent(QMouseEvent *e) {
    // Tests the press position itself, so the result does not depend on a mouse move having come
    // first.
    updateActive(e->pos());
    if (!_active) return;
    emit clicked();
    EnterpriseBoxMaker *maker = enterpriseBoxMakerInstance;
    LayeredWidget *box = maker ? maker() : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("Intro: no server search box to open"));
        return;
    }
    // The signals are looked up by name in the box's real class at run time, so the maker can
    // return it as a plain LayeredWidget. A renamed signal or slot would still compile and only
    // fail here with a warning. All connections are made before the box is shown, so that no
    // signal is missed.
    connect(box, SIGNAL(eServerSelected()), this, SLOT(onEServerSelected()));
    connect(box, SIGNAL(eServerSearching()), this, SLOT(onEServerSearchsing()));
    connect(box, &QObject::destroyed, this, &EnterpriseInput::enterpriseBoxCloed);
    Ui::showLayer(box, false, false, false);
}

void EnterpriseInput::updateActive(const QPoint &pos) {
    const bool active = _inner.contains(pos) || _arrowRect.contains(pos);
    if (active == _active) return;
    _active = active;
    setCursor(_active ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
