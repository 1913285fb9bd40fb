#pragma once

// The one-line tip over the top of the shared-files list that follows one message being
// stored into the own cloud folder: "Store " + what is stored + " to " + the category, then
// the upload's progress. The screen places a tip that is set over its list; nothing creates
// one yet (which stored upload it follows, and when it goes, are open).
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <QString>

class QLabel;

namespace Xmpp {
class Message;
} // namespace Xmpp

class OverViewPinner : public TWidget {
    Q_OBJECT

public:
    explicit OverViewPinner(QWidget *parent);

    // Follows the message when the registry holds it; otherwise nothing changes.
    void setMsgUidAndCategory(const QString &uid, const QString &category);
    QString msgUid() const { return _msgUid; }
    QString category() const { return _category; }

    // The content text by the message's type, then the line.
    void updateContent(Xmpp::Message *message);
    void updateProcess(Xmpp::Message *) {}
    // An empty content hides the line but for the progress.
    void setTips(const QString &content);
    void setUploadProcess(const QString &text);

    QLabel *storeLabel() const { return _store; }
    QLabel *contentLabel() const { return _content; }
    QLabel *toLabel() const { return _to; }
    QLabel *categoryLabel() const { return _categoryLabel; }
    QLabel *progressLabel() const { return _progress; }

public slots:
    void onPhotoProgress(const QString &uid);
    void onDocumentProgress(const QString &uid);
    void onAudioProgress(const QString &uid);
    void onPhotoUploaded(const QString &uid, const QString &, const QString &, quint64);
    void onDocumentUploaded(const QString &uid, const QString &, const QString &, quint64);
    void onAudioUploaded(const QString &uid, const QString &, quint64);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void layout();

    QString _msgUid;
    QString _category;
    QLabel *_store;
    QLabel *_content;
    QLabel *_to;
    QLabel *_categoryLabel;
    QLabel *_progress;
};
