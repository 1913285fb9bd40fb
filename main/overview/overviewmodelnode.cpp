/*
 * Supplies the neutral behaviour that row kinds override, the heading row, and the icon helpers
 * the rows share. A plain row paints nothing, ignores the mouse and offers no menu, so a kind
 * overrides just what it supports. The icon helpers either pick a ready pixmap by kind or file
 * name, or make one from a picture by scaling it to cover a box and cutting out the middle. They
 * work in device pixels and set the pixel ratio last, so the result draws at its logical size.
 */
#include "main/overview/overviewmodelnode.h"

#include "app/AppResources.h"
#include "app/DefaultAvatars.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "ui/images/images.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"
#include "ui/widgets/twidget.h"

#include <QImageReader>

// Starts with a file row's geometry and the current time; builders overwrite what differs, as a
// heading does with its height and time. The icon stays null when the sprite sheet is not there.
OverviewModelNode::OverviewModelNode(const QString &uid)
    : height(st::overviewNodeNormalFileHeight),
      width(st::overviewNodeNormalFileWidth),
      uid(uid),
      time(QDateTime::currentDateTime()) {
    const QPixmap &sheet = App::sprite();
    if (!sheet.isNull()) icon = sheet.copy(st::mediaDocOutImg);
}

OverviewModelNode::~OverviewModelNode() = default;

void OverviewModelNode::paint(Painter &, bool, bool, bool, bool) {}

QCursor OverviewModelNode::getCursor(QPoint) { return QCursor(Qt::ArrowCursor); }

void OverviewModelNode::click(QPoint) {}

void OverviewModelNode::doubleClick(QPoint) {}

void OverviewModelNode::rightClick(QPoint) {}

void OverviewModelNode::update() {}

bool OverviewModelNode::decorateContextMenu(PopupMenu *, const QObject *, DecorateCtxMenuParam) {
    // False tells the list not to show a menu, so a kind that adds actions must also return true.
    return false;
}

// This and the four file actions after it report success without doing anything, so true from a
// row that does not override them does not mean that a file was touched.
bool OverviewModelNode::open() { return true; }

bool OverviewModelNode::showInFolder() { return true; }

bool OverviewModelNode::saveAs() { return true; }

bool OverviewModelNode::download(bool) { return true; }

bool OverviewModelNode::cancelDownload() { return true; }

OverviewModelDateNode::OverviewModelDateNode(const QString &uid) : OverviewModelNode(uid) {}

void OverviewModelDateNode::paint(Painter &p, bool separator, bool, bool, bool) {
    if (separator) {
        p.setFont(st::contactsStatusFont->qfont);
        p.setPen(st::boxScrollShadowBg);
        p.drawLine(margins.left(), 1, width, 1);
    }
    p.setPen(st::linksDateColor);
    p.setFont(st::semiboldFont->qfont);
    const int labelHeight = label.minHeight();
    // Centres the label in the space below the top margin: height 40, margin 10 and label 16 give
    // (40 - 10 - 16) / 2 + 10 = 17.
    const int y = (height - margins.top() - labelHeight) / 2 + margins.top();
    label.drawLeftElided(p, margins.left(), y, width - margins.left() - margins.right(),
                         label.maxWidth());
}

bool OverviewModelDateNode::decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                                                DecorateCtxMenuParam param) {
    // In select mode a heading has nothing to offer: the selection's actions are on the
    // entries and in the top bar.
    if (param.selectMode) return false;
    // The slot is connected by name at run time, so the receiver needs a slot selectMessage();
    // renaming it there still compiles but leaves this action dead.
    menu->addAction(lang(lng_context_select_msg), receiver, SLOT(selectMessage()))
        ->setEnabled(true);
    return true;
}

namespace Overview {

int retinaDivisor() { return cRetina() ? 2 : 1; }

QPixmap iconByType(int kind) {
    // Sized from the generic file icon, so a default photo takes the same space in a row as a file
    // icon; null if that icon is empty.
    const auto avatar = [](const ImagePtr &image) {
        const QSize size = App::overviewFileOtherIcon()->size();
        if (size.isEmpty()) return QPixmap();
        return image->pixNoCache(size.width(), size.height(), ImagePixSmoothScale);
    };
    switch (kind) {
    case 1: return *App::overviewFileMusicIcon();
    case 2: return *App::overviewFilePictureIcon();
    case 3: return *App::overviewFileDocuIcon();
    case 4: return avatar(userDefAvatar(0));
    case 5: return avatar(groupDefAvatar());
    default: return *App::overviewFileOtherIcon();
    }
}

QPixmap iconByFileName(const QString &name) {
    // Compares whole endings, so "a.docx" does not match ".doc" and both forms must be listed.
    // Only the end counts: "a.zip.txt" gets the document icon.
    const auto ends = [&name](std::initializer_list<const char *> suffixes) {
        for (const char *suffix : suffixes)
            if (name.endsWith(QLatin1String(suffix), Qt::CaseSensitive)) return true;
        return false;
    };
    if (ends({".ppt", ".pptx"})) return *App::overviewFilePPTIcon();
    if (ends({".doc", ".docx"})) return *App::overviewFileWordIcon();
    if (ends({".xls", ".xlsx"})) return *App::overviewFileXlsIcon();
    if (ends({".pdf"})) return *App::overviewFilePDFIcon();
    if (ends({".rar", ".zip", ".7z"})) return *App::overviewFileRARIcon();
    if (ends({".mp3", ".wav"})) return *App::overviewFileMusicIcon();
    if (ends({".img", ".png", ".gif", ".jpg"})) return *App::overviewFilePictureIcon();
    if (ends({".mp4"})) return *App::overviewFileVideoIcon();
    if (ends({".txt", ".log"})) return *App::overviewFileDocuIcon();
    return *App::overviewFileOtherIcon();
}

QPixmap localPictureIcon(const QString &path) {
    if (path.isEmpty()) return QPixmap();
    QImageReader reader(path);
    if (!reader.canRead() || reader.imageCount() < 1) return QPixmap();
    // The declared size is checked before anything is decoded: a peer's file may claim a
    // picture of gigabytes.
    const QSize declared = App::imageDecodeSize(reader);
    if (!declared.isValid() || !App::imageSizeAllowed(declared)) return QPixmap();
    const QPixmap *model = App::overviewFileOtherIcon();
    const int factor = cIntRetinaFactor();
    // A pixmap of 96 pixels at ratio 2 is 48 logical units; times a screen factor of 2, the target
    // is 96 pixels again. 48 x 48 stands in when the icon is missing.
    const QSize logical =
        model->isNull() ? QSize(48, 48) : model->size() / model->devicePixelRatio();
    const QSize target = logical * factor;
    // Stretched to the square, a 640 x 400 photo was squeezed: it covers the square instead,
    // its middle shown.
    const QSize covered = declared.scaled(target, Qt::KeepAspectRatioByExpanding);
    // Lets the reader deliver a large picture already reduced: for a 48 x 48 target, 640 x 400 is
    // read as 76 x 48. A picture smaller than the target is read as it is and enlarged below.
    if (covered.width() < declared.width()) reader.setScaledSize(covered);
    const QImage image = App::readBoundedImage(reader);
    // A readable header does not ensure readable pixels; a truncated file can still fail here.
    if (image.isNull()) return QPixmap();
    const QImage scaled =
        image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Cuts the surplus equally from both sides: at 76 x 48 for a 48 x 48 target, the cut starts at
    // x = 14 and y = 0.
    QPixmap result = QPixmap::fromImage(scaled.copy((scaled.width() - target.width()) / 2,
                                                    (scaled.height() - target.height()) / 2,
                                                    target.width(), target.height()));
    result.setDevicePixelRatio(factor);
    return result;
}

QPixmap coveredThumb(const Image &picture, QSize box) {
    if (picture.width() <= 0 || picture.height() <= 0 || box.isEmpty()) return QPixmap();
    // Neither side may end up smaller than the box, or the offsets below would turn negative and
    // the cut would reach outside the picture.
    const QSize covered = QSize(picture.width(), picture.height())
                              .scaled(box, Qt::KeepAspectRatioByExpanding)
                              .expandedTo(box);
    const QPixmap &pixmap = picture.pix(covered.width(), covered.height());
    const qreal ratio = pixmap.devicePixelRatio();
    // Offsets are computed in drawn units and then multiplied by the ratio. A 200 x 100 picture in
    // a 50 x 50 box covers 100 x 50, so the offset is 25; at ratio 2 the cut starts at pixel 50
    // and is 100 pixels wide.
    QPixmap result = pixmap.copy(QRect(int((covered.width() - box.width()) / 2 * ratio),
                                       int((covered.height() - box.height()) / 2 * ratio),
                                       int(box.width() * ratio), int(box.height() * ratio)));
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace Overview
