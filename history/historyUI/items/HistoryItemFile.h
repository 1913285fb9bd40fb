#pragma once

// The bubble of a file message in the attention tree: the media row with the document's
// thumbnail, its name (elided to the room) and a status line (size, progress, failure), the
// link line "Show in Folder" and "Save As..." once the file is on disk, the side button beside
// an incoming bubble, and the file entries of the menu. The bubble grows with the name.

#include "history/historyUI/items/HistoryItemMediaBase.h"
#include "session/message/Attachment.h"

#include <memory>

class DocumentData;
class DocumentOpenInFolderLink;
class DocumentOpenLink;
class DocumentSaveAsLink;
class DocumentSaveLink;

class HistoryItemFile : public HistoryItemMediaBase {
    Q_OBJECT

public:
    HistoryItemFile(QString key, QObject *parent);
    ~HistoryItemFile() override;

    HistoryItemType itemType() const override { return ItemFile; }
    void setAttachment(Xmpp::Attachment attachment);
    DocumentData *document() const { return _document; }
    QString name() const { return _name; }
    // The status line for the record's state now.
    QString statusText();

    void updateBubbleWidth() override;
    void updateBubbleHeight() override;

    void paint(QPainter *painter, const PaintOption &option) override;
    bool mouseShape(QPoint pos, Qt::CursorShape &shape) override;
    bool mouseClick(QPoint pos) override;

    QRect showInFolderRect() const { return _showInFolderRect; }
    QRect saveAsRect() const { return _saveAsRect; }

protected:
    bool hasRecord() const override { return _document; }
    bool downloading() const override;
    QString localFile(bool check) override;
    void cancelDownload() override;
    QString openText() const override;
    QString saveText() const override;

private:
    bool on(const QRect &r, QPoint pos) const { return r.isValid() && r.contains(pos); }

    Xmpp::Attachment _attachment;
    DocumentData *_document = nullptr;
    QString _name;
    int _nameWidth = 0;
    QRect _showInFolderRect;
    QRect _saveAsRect;
    std::unique_ptr<DocumentSaveLink> _saveLink;
    std::unique_ptr<DocumentOpenLink> _openLink;
    std::unique_ptr<DocumentOpenInFolderLink> _openInFolderLink;
    std::unique_ptr<DocumentSaveAsLink> _saveAsLink;
};
