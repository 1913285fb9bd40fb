#pragma once

// One row of the shared-files list: a date row heading a day, or an entry built from a stored
// message (a file, a voice message, a picture, a text, a card, an article, a share). A row
// knows its geometry, paints itself at its own top-left corner, answers the mouse in its own
// coordinates, fills its context menu with slots of the list and carries the file actions of
// its entry. Rows are plain objects held by the list's models (shared: the search model and a
// category model may hold the same row); an entry row keeps a non-owning pointer to its media
// record, which the media registries keep alive.
//
// User-interface thread only.

#include "ui/text/text.h"

#include <QCursor>
#include <QDateTime>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <memory>

class Painter;
class PopupMenu;
class QObject;

namespace Xmpp {
class Message;
}

class OverviewModelNode {
public:
    // Row kinds: a heading (1) and every kind above it an entry.
    enum Type {
        TypeDate = 1,
        TypeSearchTitle = 2,
        TypeFile = 3, // documents and video files
        TypeAudio = 6,
        TypeImage = 7,
        TypeText = 8,
        TypeCard = 9,
        TypeArticle = 10,
        TypeShare = 11,
    };

    // What the list tells a row when it fills the row's menu.
    struct DecorateCtxMenuParam {
        DecorateCtxMenuParam(QPoint pos, int category, bool selectMode, bool selected,
                             bool selfChat, bool singleChatFiles)
            : pos(pos),
              category(category),
              selectMode(selectMode),
              selected(selected),
              selfChat(selfChat),
              singleChatFiles(singleChatFiles) {}

        QPoint pos; // the mouse in list content coordinates, not relative to the row
        int category;
        bool selectMode;
        bool selected;        // in select mode and this row is selected
        bool selfChat;        // the list shows the personal cloud folder
        bool singleChatFiles; // files of the one-to-one cloud capacity (category -3)
    };

    explicit OverviewModelNode(const QString &uid);
    virtual ~OverviewModelNode();
    OverviewModelNode(const OverviewModelNode &) = delete;
    OverviewModelNode &operator=(const OverviewModelNode &) = delete;

    // The name of the popup menu's property that holds the uid of the row whose menu is open.
    static const char *className() { return "OverviewModelNode"; }

    // In row coordinates, within (0, 0, width, height). separator: the row's separator line;
    // hideSender: leave out the sender line (file, audio and picture rows have one).
    virtual void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender);
    // Positions relative to the row's top-left corner.
    virtual QCursor getCursor(QPoint pos);
    virtual void click(QPoint pos);
    virtual void doubleClick(QPoint pos);
    virtual void rightClick(QPoint pos);
    // The row's message changed (a transfer moved on, a picture loaded).
    virtual void update();
    // Adds actions to slots of `receiver`; true when the menu is to be shown.
    virtual bool decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                                     DecorateCtxMenuParam param);
    virtual bool open();
    virtual bool showInFolder();
    virtual bool saveAs();
    // withOpen: open the file once it is saved.
    virtual bool download(bool withOpen);
    virtual bool cancelDownload();

    bool isEntry() const { return type > TypeDate; }

    int type = 0;
    int top = 0;
    int height = 0;
    int width = 0;
    QMargins margins;
    QString uid;
    QString title;
    quint32 size = 0;
    QDateTime time;
    QPixmap icon;
    bool ready = false;
    int progress = -1;
};

using OverviewNodePtr = std::shared_ptr<OverviewModelNode>;

// A date row (type 1) or a search-title row (type 2): one label line.
class OverviewModelDateNode : public OverviewModelNode {
public:
    explicit OverviewModelDateNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    bool decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                             DecorateCtxMenuParam param) override;

    Text label{0x7FFFFF};
};

// Builds the row of one stored message (not owned); null when the message has none.
class OverviewModelNodeFactory {
public:
    explicit OverviewModelNodeFactory(Xmpp::Message *message) : message(message) {}
    virtual ~OverviewModelNodeFactory() = default;

    virtual OverviewModelNode *create(int category) = 0;

    Xmpp::Message *message;
};

class Image;

namespace Overview {

// The row icons shared by every row kind: 1 music, 2 picture, 3 document, 4 the default user
// photo and 5 the default group photo at the size of a file icon, any other the generic file.
QPixmap iconByType(int kind);
// The icon of a file by the end of its name (case-sensitive, the first match wins).
QPixmap iconByFileName(const QString &name);
// The local picture at `path` as an icon of the file icon's size, or a null pixmap when the
// file is no picture or declares a size too big to decode: scaled smoothly with its
// proportions kept until it covers the icon, and cut to the icon's middle.
QPixmap localPictureIcon(const QString &path);
// The picture scaled smoothly, proportions kept, to cover `box` (drawn size) and cut to the
// box's middle; null while it has no size.
QPixmap coveredThumb(const Image &picture, QSize box);
// The divisor of a pixmap's pixel size to its drawn size on this screen (2 on a retina one).
int retinaDivisor();

} // namespace Overview
