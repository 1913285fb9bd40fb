#include "app/WindowPlacement.h"

#include "core/types.h"

#include <cstdlib>

int32 psScreenNameHash(const QString &name) {
    const QByteArray bytes = name.toUtf8();
    return hashCrc32(bytes.constData(), uint32(bytes.size()));
}

QRect psRestoredGeometry(const TWindowPos &saved, const QVector<PsScreenInfo> &screens,
                         const QRect &available, const PsWindowSizes &sizes) {
    const double defWidth = sizes.standard.width(), defHeight = sizes.standard.height();
    QRect result(int(available.x() + (available.width() - defWidth) / 2.),
                 int(available.y() + (available.height() - defHeight) / 2.), int(defWidth),
                 int(defHeight));
    if (!saved.w || !saved.h) return result;
    for (const PsScreenInfo &screen : screens) {
        if (psScreenNameHash(screen.name) != saved.screenCrc) continue;
        const QRect area = screen.geometry;
        if (area.width() >= sizes.minimum.width() && area.height() >= sizes.minimum.height()) {
            const int w = qMin(saved.w, area.width()), h = qMin(saved.h, area.height());
            const int x = area.x() + saved.x, y = area.y() + saved.y;
            if (x < area.x() + area.width() - 10 && y < area.y() + area.height() - 10) {
                result = QRect(x, y, w, h);
            }
        }
        break;
    }
    return result;
}

std::optional<TWindowPos> psPlacementToSave(const TWindowPos &saved, Qt::WindowState state,
                                            bool initialised, const QRect &geometry,
                                            const QVector<PsScreenInfo> &screens,
                                            const PsWindowSizes &sizes) {
    if (state == Qt::WindowMinimized || !initialised) return std::nullopt;
    TWindowPos pos = saved;
    const bool keepSaved = (state == Qt::WindowMaximized) && saved.w && saved.h;
    if (!keepSaved) {
        pos.x = geometry.x();
        pos.y = geometry.y();
        pos.w = geometry.width();
        pos.h = geometry.height();
        const int cx = pos.x + pos.w / 2, cy = pos.y + pos.h / 2;
        const PsScreenInfo *chosen = nullptr;
        int best = 0;
        for (const PsScreenInfo &screen : screens) {
            const QRect &g = screen.geometry;
            const int distance =
                std::abs(g.x() + g.width() / 2 - cx) + std::abs(g.y() + g.height() / 2 - cy);
            if (!chosen || distance < best) {
                chosen = &screen;
                best = distance;
            }
        }
        if (chosen) {
            pos.x -= chosen->geometry.x();
            pos.y -= chosen->geometry.y();
            pos.screenCrc = psScreenNameHash(chosen->name);
        }
    }
    pos.maximized = (state == Qt::WindowMaximized) ? 1 : 0;
    if (pos.w < sizes.minimum.width() || pos.h < sizes.minimum.height()) return std::nullopt;
    if (pos.x == saved.x && pos.y == saved.y && pos.w == saved.w && pos.h == saved.h &&
        pos.screenCrc == saved.screenCrc && pos.maximized == saved.maximized) {
        return std::nullopt;
    }
    return pos;
}
