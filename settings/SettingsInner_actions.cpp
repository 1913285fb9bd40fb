// What the page's profile controls do.

#include "settings/SettingsInner.h"

#include "boxes/PhotoCropBox.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/widgets/filedialog.h"

void SettingsInner::onUpdatePhoto() {
    const QString filter = QStringLiteral("Image files (*") +
                           cImgExtensions().join(QStringLiteral(" *")) + QStringLiteral(");;") +
                           cFileFilterAll();
    QString file;
    QByteArray content;
    if (!filedialogGetOpenFile(file, content, lang(lng_choose_images), filter)) return;
    QImage image;
    if (!content.isEmpty()) {
        image = App::readImage(content, nullptr, true, nullptr);
    } else if (!file.isEmpty()) {
        image = App::readImage(file, nullptr, true, nullptr, nullptr);
    }
    // Pictures more than ten times as wide as high (or the reverse) make no profile photo.
    if (image.isNull() || image.width() > 10 * image.height() ||
        image.height() > 10 * image.width())
        return;
    Ui::showLayer(new PhotoCropBox(image, Xmpp::selfName(), true));
}
