#pragma once

// The topic side panel over the chat screen: the messages of one hashtag topic of a
// conversation (with the topic bar: back arrow, title and "Export"), or of one member of a
// group (with a close button instead). It slides in from the right and out again, paints the
// chat background under its list, loads older pages while the user scrolls up, and exports
// the topic to a text file the user names, showing "Exporting topic" while that runs.
//
// User-interface thread only.

#include "main/mainpages.h"

#include <QPointer>

class ImageButton;
class MainWidget;
class PlainShadow;
class QPropertyAnimation;
class ScrollArea;
class SideHistoryInner;
class TopicBar;
class WaitingLabel;

class SideBarWidget : public MainSideBar {
    Q_OBJECT

public:
    // The close slide stops this many pixels short of the panel's width.
    static constexpr int kCloseShortBy = 10;
    static constexpr int kSlideMs = 100;

    explicit SideBarWidget(MainWidget *parent);
    ~SideBarWidget() override;

    QString sideBarWith() const override;
    void clear() override;
    void setTopic(const QString &peer, const QString &topic) override;
    void setPeer(const QString &group, const QString &member) override;
    void setBoundings(const QRect &area, bool wide) override;
    void animationShow() override;
    void animationClose();
    void removeMsgByID(const QString &uid) override;

    SideHistoryInner *list() const { return _inner; }
    ScrollArea *scrollArea() const { return _scroll; }
    TopicBar *topicBar() const { return _topicBar; }
    ImageButton *closeButton() const { return _close; }
    WaitingLabel *exportLabel() const { return _exporting; }
    // The running slide, or null.
    QPropertyAnimation *slide() const;

    // The file name the save dialog suggests for a topic: no folder can be named through it.
    static QString exportFileName(const QString &topic);

public slots:
    void onSideBarClose();
    void onGoBack();
    void onScrolled();
    void onHeightChangeOffset(int offset);
    void onStartExportTopic();
    void onFinishExportTopic();
    void onExportTopic();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void reset();
    void startSlide(const QRect &from, const QRect &to, bool closing);

    MainWidget *_content = nullptr;
    QRect _bounds;
    bool _wide = false;
    ScrollArea *_scroll = nullptr;
    SideHistoryInner *_inner = nullptr;
    PlainShadow *_shadow = nullptr;
    ImageButton *_close = nullptr;
    TopicBar *_topicBar = nullptr;
    WaitingLabel *_exporting = nullptr;
    QPointer<QPropertyAnimation> _slide;
};
