#include "webhelper/lanternix/Resource.h"

#include "webhelper/lanternix/LanternixConfigure.h"

#include <QPixmap>
#include <QStringList>

#include <cmath>
#include <mutex>

namespace {

enum Slot {
    ChannelLogo,
    MiniIcon,
    MaxIcon,
    RestoreIcon,
    CloseIcon,
    WindowIcon,
    FileEmptyLog,
    FirstFileType, // the normal file-type icons, then the gray ones
    FirstGrayFileType = FirstFileType + 10,
    FileHistoryDelete = FirstGrayFileType + 10,
};

// The file types in slot order, with the endings that select them; "other" last.
struct FileType {
    const char *image;
    QStringList endings;
};
const FileType &fileType(int index) {
    static const FileType types[] = {
        {"overview_icon_file_ppt", {".ppt", ".pptx"}},
        {"overview_icon_file_word", {".doc", ".docx"}},
        {"overview_icon_file_xls", {".xls", ".xlsx"}},
        {"overview_icon_file_pdf", {".pdf"}},
        {"overview_icon_file_rar", {".rar", ".zip", ".7z", ".tar", ".tar.gz", ".xz"}},
        {"overview_icon_file_music", {".mp3", ".wav"}},
        {"overview_icon_file_video", {".mp4"}},
        {"overview_icon_file_picture", {".img", ".png", ".gif", ".jpg"}},
        {"overview_icon_file_docu", {".txt", ".log"}},
        {"overview_icon_file_other", {}},
    };
    return types[index];
}
// The order in which endings are tried: pictures before video, as the table reads.
constexpr int MatchOrder[] = {0, 1, 2, 3, 4, 5, 7, 6, 8};
constexpr int OtherType = 9;

int fileTypeOf(const QString &name) {
    for (const int type : MatchOrder) {
        for (const QString &ending : fileType(type).endings) {
            if (name.endsWith(ending, Qt::CaseSensitive)) return type;
        }
    }
    return OtherType;
}

// The 1x resource path of a slot that loads from the resources.
QString resourcePath(int slot) {
    switch (slot) {
    case ChannelLogo: return QStringLiteral(":/gui/icons/channel_webbroswer_logo.png");
    case MiniIcon: return QStringLiteral(":/gui/icons/minimize.png");
    case MaxIcon: return QStringLiteral(":/gui/icons/maximize.png");
    case RestoreIcon: return QStringLiteral(":/gui/icons/restore.png");
    case CloseIcon: return QStringLiteral(":/gui/icons/close.png");
    case WindowIcon: return QStringLiteral(":/gui/icons/main.png");
    case FileEmptyLog: return QStringLiteral(":/gui/icons/webfileempty.png");
    case FileHistoryDelete: return QStringLiteral(":/gui/icons/x.png");
    default: break;
    }
    const bool gray = slot >= FirstGrayFileType;
    const QString name =
        QString::fromLatin1(fileType(slot - (gray ? FirstGrayFileType : FirstFileType)).image);
    return QStringLiteral(":/art/%1%2.png").arg(name, gray ? QStringLiteral("_gray") : QString());
}

QPixmap *load(int slot) {
    QString path = resourcePath(slot);
    if (LanternixConfigure::Retina()) {
        path.insert(path.size() - 4, QStringLiteral("@2x"));
        auto *image = new QPixmap(path);
        image->setDevicePixelRatio(LanternixConfigure::RetinaFactor());
        return image;
    }
    const QPixmap plain(path);
    if (plain.isNull() || LanternixConfigure::ScreenScale() == LanternixConfigure::dbisOne) {
        return new QPixmap(plain);
    }
    const double factor = LanternixConfigure::scaleFactor(LanternixConfigure::EffectiveScale());
    int width = plain.width();
    if (factor == 2.0) {
        width *= 2;
    } else if (factor != 1.0) {
        width = int(std::lround(width * factor - 0.01));
    }
    return new QPixmap(plain.scaledToWidth(width, Qt::SmoothTransformation));
}

} // namespace

Resource *Resource::ShareInstance() {
    static std::once_flag once;
    static Resource *instance = nullptr;
    std::call_once(once, [] {
        instance = new Resource();
        instance->init();
    });
    return instance;
}

Resource::~Resource() {
    for (QPixmap *image : _slots) delete image;
}

void Resource::init() {
    for (int slot = ChannelLogo; slot <= WindowIcon; ++slot) {
        if (!_slots[slot]) _slots[slot] = load(slot);
    }
}

QPixmap *Resource::titleImage(int slot) {
    if (!_slots[slot]) {
        _slots[slot] = new QPixmap(16, 16);
        _slots[slot]->fill(Qt::white);
    }
    return _slots[slot];
}

QPixmap *Resource::loaded(int slot) {
    if (!_slots[slot]) _slots[slot] = load(slot);
    return _slots[slot];
}

void Resource::replace(int slot, QPixmap *image) {
    if (_slots[slot] == image) return;
    delete _slots[slot];
    _slots[slot] = image;
}

QPixmap *Resource::channelLogo() { return titleImage(ChannelLogo); }
QPixmap *Resource::miniIcon() { return titleImage(MiniIcon); }
QPixmap *Resource::maxIcon() { return titleImage(MaxIcon); }
QPixmap *Resource::restoreIcon() { return titleImage(RestoreIcon); }
QPixmap *Resource::closeIcon() { return titleImage(CloseIcon); }
QPixmap *Resource::windowIcon() { return titleImage(WindowIcon); }
QPixmap *Resource::fileEmptyLog() { return loaded(FileEmptyLog); }
QPixmap *Resource::pptIcon() { return loaded(FirstFileType + 0); }
QPixmap *Resource::docIcon() { return loaded(FirstFileType + 1); }
QPixmap *Resource::xlsIcon() { return loaded(FirstFileType + 2); }
QPixmap *Resource::pdfIcon() { return loaded(FirstFileType + 3); }
QPixmap *Resource::rarIcon() { return loaded(FirstFileType + 4); }
QPixmap *Resource::audioIcon() { return loaded(FirstFileType + 5); }
QPixmap *Resource::videoIcon() { return loaded(FirstFileType + 6); }
QPixmap *Resource::imgIcon() { return loaded(FirstFileType + 7); }
QPixmap *Resource::txtIcon() { return loaded(FirstFileType + 8); }
QPixmap *Resource::otherIcon() { return loaded(FirstFileType + 9); }
QPixmap *Resource::pptGrayIcon() { return loaded(FirstGrayFileType + 0); }
QPixmap *Resource::docGrayIcon() { return loaded(FirstGrayFileType + 1); }
QPixmap *Resource::xlsGrayIcon() { return loaded(FirstGrayFileType + 2); }
QPixmap *Resource::pdfGrayIcon() { return loaded(FirstGrayFileType + 3); }
QPixmap *Resource::rarGrayIcon() { return loaded(FirstGrayFileType + 4); }
QPixmap *Resource::audioGrayIcon() { return loaded(FirstGrayFileType + 5); }
QPixmap *Resource::videoGrayIcon() { return loaded(FirstGrayFileType + 6); }
QPixmap *Resource::imgGrayIcon() { return loaded(FirstGrayFileType + 7); }
QPixmap *Resource::txtGrayIcon() { return loaded(FirstGrayFileType + 8); }
QPixmap *Resource::otherGrayIcon() { return loaded(FirstGrayFileType + 9); }
QPixmap *Resource::fileHistoryDeleteIcon() { return loaded(FileHistoryDelete); }

void Resource::setChannelLogo(QPixmap *image) { replace(ChannelLogo, image); }
void Resource::setMiniIcon(QPixmap *image) { replace(MiniIcon, image); }
void Resource::setMaxIcon(QPixmap *image) { replace(MaxIcon, image); }
void Resource::setRestoreIcon(QPixmap *image) { replace(RestoreIcon, image); }
void Resource::setCloseIcon(QPixmap *image) { replace(CloseIcon, image); }
void Resource::setWindowIcon(QPixmap *image) { replace(WindowIcon, image); }
void Resource::setFileEmptyLogo(QPixmap *image) { replace(FileEmptyLog, image); }

QPixmap *Resource::fileIcon(const QString &fileName) {
    return loaded(FirstFileType + fileTypeOf(fileName));
}

QPixmap *Resource::fileGrayIcon(const QString &fileName) {
    return loaded(FirstGrayFileType + fileTypeOf(fileName));
}
