#pragma once

// The media rows of the shared-files list: a document or video file (icon by its extension or
// the local picture, name, sender line, transfer state, size and time), a voice message
// ("Audio, 01:15") and a picture ("Photo, 640 x 480" beside its thumbnail). Each holds the
// message's media record (not owned) and offers the file actions that work for it.
//
// User-interface thread only.

#include "main/overview/overviewmodelnode.h"
#include "ui/images/images.h"

class AudioData;
class DocumentData;
class PhotoData;

// What the three media rows share: the sender line, the size and time texts, the painting
// of the lines beside the icon and the message part of the menu.
class OverviewModelMediaNode : public OverviewModelNode {
public:
    explicit OverviewModelMediaNode(const QString &uid);

    QCursor getCursor(QPoint pos) override;
    bool decorateContextMenu(PopupMenu *menu, const QObject *receiver,
                             DecorateCtxMenuParam param) override;

    // The sender line of a message as the list shows it at `category`.
    static QString senderLine(const Xmpp::Message *message, int category);
    // Whether the own account owns or manages the group of the message with that uid.
    static bool managesGroupOf(const QString &uid);

    int spacing = 10;
    Text firstText; // the file name, or the kind word with the duration or dimensions
    Text senderText;
    Text statusText; // the file row's transfer state
    Text sizeText;
    Text timeText;

    // Fills the common texts of a new row from its message.
    void fillFrom(const Xmpp::Message *message, int category);
    void centreIcon();

protected:
    // The texts of the last menu step: forward, delete and select.
    struct MenuTexts {
        QString forward, remove, select;
    };
    virtual MenuTexts menuTexts() const = 0;
    // The file actions of a row under the mouse.
    virtual void addFileActions(PopupMenu *menu, const QObject *receiver) = 0;
    // The lines beside `picture`; the status line only when `withStatus`.
    void paintLines(Painter &p, const QPixmap &picture, bool separator, bool hovered, bool selected,
                    bool hideSender, bool withStatus);
};

// What the document and voice rows share: an entry downloaded to a local copy, which a click
// opens (or downloads first) and whose menu offers the file's actions.
class OverviewModelLocalFileNode : public OverviewModelMediaNode {
public:
    explicit OverviewModelLocalFileNode(const QString &uid);

    void click(QPoint pos) override;
    // The local copy with the system's program, or the download when there is none.
    bool open() override;
    bool showInFolder() override;

    // Opens the local copy, or downloads it when there is none and none is on the way.
    void openFile();

protected:
    // The local copy's path, empty when there is none; `check`: the file itself is looked at.
    virtual QString localFile(bool check) const = 0;
    void addFileActions(PopupMenu *menu, const QObject *receiver) override;
};

class OverviewModelNormalFileNode : public OverviewModelLocalFileNode {
public:
    explicit OverviewModelNormalFileNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    void update() override;
    bool saveAs() override;
    bool download(bool withOpen) override;
    bool cancelDownload() override;

    void startDownloadFile() { openFile(); }

    DocumentData *document = nullptr;
    ImagePtr thumb;

protected:
    MenuTexts menuTexts() const override;
    QString localFile(bool check) const override;
};

class OverviewModelAudioNode : public OverviewModelLocalFileNode {
public:
    explicit OverviewModelAudioNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    void update() override;
    bool saveAs() override;
    bool download(bool withOpen) override;
    bool cancelDownload() override;

    AudioData *audio = nullptr;

protected:
    MenuTexts menuTexts() const override;
    QString localFile(bool check) const override;
};

class OverviewModelImageNode : public OverviewModelMediaNode {
public:
    explicit OverviewModelImageNode(const QString &uid);

    void paint(Painter &p, bool separator, bool hovered, bool selected, bool hideSender) override;
    void click(QPoint pos) override;
    // The picture in the photo viewer.
    bool open() override;
    // A copy of the full picture, when it is loaded, into a file the user picks.
    bool saveAs() override;

    void openFile() { open(); }

    PhotoData *photo = nullptr;
    ImagePtr thumb;

protected:
    MenuTexts menuTexts() const override;
    void addFileActions(PopupMenu *menu, const QObject *receiver) override;
};

class OverviewModelNormalFileNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};

class OverviewModelAudioNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};

class OverviewModelImageNodeFactory : public OverviewModelNodeFactory {
public:
    using OverviewModelNodeFactory::OverviewModelNodeFactory;
    OverviewModelNode *create(int category) override;
};
