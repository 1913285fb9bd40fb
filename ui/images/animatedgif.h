#pragma once

// The player of an animated picture shown inside one message item: it decodes frames through
// the platform's image reader within a fixed memory budget, times them by their own delays on
// the animation engine's clock, loops forever, and has the message repainted whenever the
// visible frame changes. The chat history keeps one player for the process.

#include "ui/animation/animation.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class QImageReader;

// The message item that shows the picture, as the player sees it.
class AnimatedGifItem {
public:
    virtual ~AnimatedGifItem();

    // The item recomputes its natural dimensions (the picture started or stopped playing).
    virtual void initDimensions() = 0;
    // The name of the peer of the item's conversation.
    virtual QString peerName() const = 0;
};

// The main window content: relayouts and repaints of the item's views.
class AnimatedGifContent {
public:
    virtual ~AnimatedGifContent();

    virtual void itemResized(AnimatedGifItem *item, bool scrollTo) = 0;
    virtual void msgUpdated(const QString &peer, const AnimatedGifItem *item) = 0;
};

// The registered main content, or null while none exists. Not owned. The setter returns the
// one it replaces.
AnimatedGifContent *animatedGifContent();
AnimatedGifContent *setAnimatedGifContent(AnimatedGifContent *content);

class AnimatedGif : public QObject, public Animated {
    Q_OBJECT

public:
    // Bytes of decoded frames held at start; later frames slide through a window of as many.
    static constexpr qint64 kFramesBudget = 104857600;

    AnimatedGif();
    ~AnimatedGif() override;

    // Plays the file for the item (which may be null); a file that cannot be read, is not
    // animated, or is too big to hold does not start.
    void start(AnimatedGifItem *item, const QString &file);
    // Ends playback; unless the item is being removed it is told to lay itself out again.
    void stop(bool onItemRemoved = false);

    bool isNull() const { return !_reader; }

    // The frame shown at w x h device pixels (0: the animation's own), rounded on request.
    const QPixmap &current(int w = 0, int h = 0, bool rounded = false);

    bool animStep(double ms) override;

    AnimatedGifItem *item() const { return _item; }
    void setItem(AnimatedGifItem *item) { _item = item; }
    int width() const { return _width; }
    int height() const { return _height; }
    int frame() const { return _frame; }
    int framesCount() const { return _framesCount; }
    int framesDecoded() const { return int(_images.size()); }
    int framesHeld() const;
    int loopLength() const { return _duration; }

signals:
    void updated();

private:
    bool openReader();
    // Reads the reader's next frame, scaled to the animation's size; false when none.
    bool readNextFrame(QImage &frame, int &delay);
    // Releases the held frame of the lowest index other than `keep`.
    void releaseOldest(int keep);
    void notifyShown();

    AnimatedGifItem *_item = nullptr;
    QString _file;
    QImage _img;
    std::unique_ptr<QImageReader> _reader;
    int _readerFrame = 0; // the frame the reader yields next
    int _width = 0, _height = 0;
    int _frame = 0;
    std::vector<QPixmap> _pixmaps;
    std::vector<QImage> _images;
    std::vector<qint64> _ends;
    int _framesCount = 0;
    int _duration = 0;
};
