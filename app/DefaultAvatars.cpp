/*
 * Builds the placeholder pictures from compiled-in resources and looks them up by index. Each
 * picture function keeps its handles in a function-local static filled through picture, which
 * registers the resources first; the indexed ones read their table through entry. They must not be
 * called from static initialisers of other source files, which may run before kArt is built.
 */
#include "app/DefaultAvatars.h"

#include "ui/style/style_auto.h"

#include <QVector>

// The pictures are compiled into this library with the other placeholder art.
static void initAvatarResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // unnamed one. The static makes repeated calls from picture cost nothing.
    static const bool once = [] {
        Q_INIT_RESOURCE(app_art);
        return true;
    }();
    Q_UNUSED(once);
}

namespace {

const QString kArt = QStringLiteral(":/ava/art/");

ImagePtr picture(const QString &name) {
    initAvatarResources();
    return ImagePtr(kArt + name, "PNG");
}

QVector<ImagePtr> loadAll(const QStringList &names) {
    QVector<ImagePtr> images;
    images.reserve(names.size());
    for (const QString &name : names) images.push_back(picture(name));
    return images;
}

QVector<ImagePtr> numbered(const QString &family, int count) {
    QStringList names;
    // File names count from 1 while indexes count from 0: userDefPhoto(0) is usercolor1.png and
    // userDefPhoto(7) is usercolor8.png.
    for (int i = 1; i <= count; ++i) names << family + QString::number(i) + QStringLiteral(".png");
    return loadAll(names);
}

template <typename T>
const T &entry(const QVector<T> &table, int index) {
    // The table must not be empty, since entry 0 is the fallback: peerColor(8) and peerColor(-1)
    // both give st::color1.
    return table.at(index >= 0 && index < table.size() ? index : 0);
}

} // namespace

ImagePtr userDefAvatar(int index) {
    static const QVector<ImagePtr> table =
        loadAll({QStringLiteral("avatar_male_150.png"), QStringLiteral("avatar_female_150.png")});
    return entry(table, index);
}

ImagePtr groupDefAvatar() {
    static const ImagePtr image = picture(QStringLiteral("avatar_group_150.png"));
    return image;
}

ImagePtr channelDefAvatar() {
    static const ImagePtr image = picture(QStringLiteral("channel_def_avatar.png"));
    return image;
}

ImagePtr botDefAvatar() {
    static const ImagePtr image = picture(QStringLiteral("bot_def_avatar.png"));
    return image;
}

ImagePtr userDefPhoto(int index) {
    static const QVector<ImagePtr> table = numbered(QStringLiteral("usercolor"), 8);
    return entry(table, index);
}

ImagePtr chatDefPhoto(int index) {
    static const QVector<ImagePtr> table = numbered(QStringLiteral("chatcolor"), 4);
    return entry(table, index);
}

ImagePtr channelDefPhoto(int index) {
    static const QVector<ImagePtr> table = numbered(QStringLiteral("channelcolor"), 4);
    return entry(table, index);
}

style::Color peerColor(int index) {
    static const QVector<const style::Color *> table = {
        &st::color1, &st::color2, &st::color3, &st::color4,
        &st::color5, &st::color6, &st::color7, &st::color8,
    };
    return *entry(table, index);
}
