#include "app/PsSystemTray.h"

#include "app/WindowCounter.h"
#include "app/window.h"
#include "core/settings.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

const QString kAppName = QStringLiteral("Tessaly Desktop");

QString glyphPath(const char *name) {
    return QStringLiteral(":/gui/art/%1%2.png")
        .arg(QLatin1String(name), cRetina() ? QStringLiteral("@2x") : QString());
}

// The glyph from the resources; drawn here when the resources do not hold it, so that the
// tray never shows an empty place for the program.
QImage loadGlyph(const char *name, const QColor &color) {
    QImage image(glyphPath(name));
    if (!image.isNull()) {
        if (cRetina()) image.setDevicePixelRatio(cRetinaFactor());
        return image;
    }
    const int size = cRetina() ? 32 : 16;
    image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(unit, unit, 14 * unit, 14 * unit), 3 * unit, 3 * unit);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // A "T" cut out of the square.
    p.drawRect(QRectF(4 * unit, 4 * unit, 8 * unit, 2 * unit));
    p.drawRect(QRectF(7 * unit, 6 * unit, 2 * unit, 6 * unit));
    p.end();
    if (cRetina()) image.setDevicePixelRatio(cRetinaFactor());
    return image;
}

// The desktop's style is dark: its window colour is dark.
bool psDarkMode() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

QIcon makeIcon(const QImage &normal, const QImage &selected) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(selected), QIcon::Selected, QIcon::Off);
    return icon;
}

} // namespace

PsSystemTray::PsSystemTray()
    : _trayImg(loadGlyph("systray_black_16", Qt::black)),
      _trayImgSel(loadGlyph("systray_white_16", Qt::white)) {
    _trayIconCurrent = QIcon(QPixmap::fromImage(psTrayIcon(psDarkMode())));
    _splashTimer.setInterval(kSplashInterval);
    connect(&_splashTimer, &QTimer::timeout, this, &PsSystemTray::onSplash);
}

// The icon belongs to the window; it does not stay behind without its tray.
PsSystemTray::~PsSystemTray() { delete _trayIcon.data(); }

QImage PsSystemTray::psTrayIcon(bool white) const {
    return (white ? _trayImgSel : _trayImg).copy();
}

void PsSystemTray::setupTrayIcon(TWindow *window, QMenu *menu) {
    _window = window;
    _menu = menu;
    // A platform without a native interface (the minimal one of headless runs) has no place
    // for an icon, and the toolkit's own tray would use the interface unchecked.
    if (!QGuiApplication::platformNativeInterface()) return;
    if (!_trayIcon) {
        _trayIcon = new QSystemTrayIcon(window);
        _trayIcon->setIcon(makeIcon(_trayImg, _trayImgSel));
        _trayIcon->setToolTip(kAppName);
        connect(_trayIcon, &QSystemTrayIcon::activated, window, &TWindow::toggleTray,
                Qt::UniqueConnection);
        window->updateTrayMenu();
    }
    _trayIcon->show();
}

bool PsSystemTray::trayShown() const {
    if (!_trayShownKnown) {
        _trayShownNow = QSystemTrayIcon::isSystemTrayAvailable();
        _trayShownKnown = true;
        // Asked again once the events that came meanwhile (a tray that came or went) are in.
        QMetaObject::invokeMethod(
            const_cast<PsSystemTray *>(this), [this] { _trayShownKnown = false; },
            Qt::QueuedConnection);
    }
    return _trayShownNow;
}

bool PsSystemTray::hasTrayIcon() const { return _trayIcon && trayShown(); }

void PsSystemTray::updateTrayMenu(bool) {
    if (!_trayIcon) return;
    // Here the right press opens the menu whatever the window's state.
    if (_trayIcon->contextMenu() != _menu) _trayIcon->setContextMenu(_menu);
}

void PsSystemTray::updateTrayToolTips() {
    if (_trayIcon) _trayIcon->setToolTip(psTrayToolTip());
}

void PsSystemTray::updateCounter(int counter) {
    if (_trayIcon) {
        _trayIconCurrent = makeIcon(psTrayIcon(psDarkMode()), psTrayIcon(true));
        _trayIcon->setIcon(_trayIconCurrent);
    }
    if (cDesktopNotify() && counter > 0) {
        startIconSplash();
    } else {
        stopIconSplash();
    }
}

void PsSystemTray::startIconSplash() {
    _splashPhase = 0;
    if (_splashTimer.isActive() || !_trayIcon || !trayShown()) return;
    _trayIcon->setIcon(_trayIconCurrent);
    _splashTimer.start();
}

void PsSystemTray::stopIconSplash() {
    _splashPhase = 0;
    if (_trayIcon) _trayIcon->setIcon(_trayIconCurrent);
    _splashTimer.stop();
}

void PsSystemTray::onSplash() {
    ++_splashPhase;
    if (!_trayIcon || !trayShown()) {
        // The tray went (its panel quit): nothing shows the blink until a tray is back, and
        // the icon waits for it in the shown phase.
        stopIconSplash();
        return;
    }
    _trayIcon->setIcon((_splashPhase % 2) ? QIcon() : _trayIconCurrent);
}
