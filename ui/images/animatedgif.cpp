/*
 * Opens a file, checks its size and decodes frames until the budget is spent; animStep then turns
 * the clock into a frame index, decoding what is missing and releasing held frames in exchange,
 * and current makes the visible frame's pixmap when it is painted. Three parallel vectors, one
 * entry per decoded frame, carry the images, their pixmaps and their end times. A released frame
 * keeps its entry and end time and is decoded again when a later loop reaches it. The reader
 * doubles as the playing flag: without one, stop and animStep do nothing.
 */
#include "ui/images/animatedgif.h"

#include "core/imagereader.h"
#include "core/logs.h"
#include "core/settings.h"
#include "ui/images/imageoperations.h"

#include <QImageReader>

namespace {

AnimatedGifContent *gContent = nullptr;

} // namespace

AnimatedGifItem::~AnimatedGifItem() = default;

AnimatedGifContent::~AnimatedGifContent() = default;

AnimatedGifContent *animatedGifContent() { return gContent; }

AnimatedGifContent *setAnimatedGifContent(AnimatedGifContent *content) {
    AnimatedGifContent *before = gContent;
    gContent = content;
    return before;
}

AnimatedGif::AnimatedGif() = default;

AnimatedGif::~AnimatedGif() { stop(true); }

bool AnimatedGif::openReader() {
    // The player only reads forward, so going back to an earlier frame means opening the file
    // anew, and the frame counter restarts with it.
    _reader = std::make_unique<QImageReader>(_file);
    _readerFrame = 0;
    return _reader->canRead() && _reader->supportsAnimation();
}

bool AnimatedGif::readNextFrame(QImage &frame, int &delay) {
    _img = App::readBoundedImage(*_reader);
    if (_img.isNull()) return false;
    ++_readerFrame;
    if (_img.width() != _width || _img.height() != _height) {
        _img = _img.scaled(_width, _height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    frame = _img;
    delay = _reader->nextImageDelay();
    // At least 1 ms per frame keeps the end times strictly rising, so the loop in animStep moves
    // forward in time and ends.
    if (delay <= 0) delay = 1;
    return true;
}

void AnimatedGif::start(AnimatedGifItem *item, const QString &file) {
    stop(false);
    _file = file;
    if (!openReader()) {
        stop(false);
        return;
    }
    const QSize size = _reader->size();
    _width = size.width();
    _height = size.height();
    _framesCount = _reader->imageCount();
    if (_width <= 0 || _height <= 0 || _framesCount <= 0) {
        stop(false);
        return;
    }
    // In 64 bits: a hostile header's product would wrap in 32. A frame larger than the whole
    // budget, or beyond the decode bound, is refused before anything is decoded; the size
    // the decoder will allocate counts, not only the one it reports.
    const qint64 frameBytes = qint64(_width) * qint64(_height) * 4;
    const QSize decoded = App::imageDecodeSize(*_reader);
    const qint64 decodedBytes = qint64(decoded.width()) * qint64(decoded.height()) * 4;
    if (qMax(frameBytes, decodedBytes) > kFramesBudget || !App::imageSizeAllowed(decoded)) {
        LOG_W(QString("App Warning: refused to play a picture of %1x%2")
                  .arg(decoded.width())
                  .arg(decoded.height()));
        stop(false);
        return;
    }

    _pixmaps.reserve(size_t(_framesCount));
    _images.reserve(size_t(_framesCount));
    _ends.reserve(size_t(_framesCount));
    qint64 budget = kFramesBudget, end = 0;
    QImage frame;
    int delay = 0;
    while (readNextFrame(frame, delay)) {
        budget -= frameBytes;
        _images.push_back(frame);
        _pixmaps.push_back(QPixmap());
        end += delay;
        _ends.push_back(end);
        // The frame that crosses the budget is still kept: at 1000 by 1000 pixels a frame takes
        // 4,000,000 bytes, so the loop breaks after the 27th.
        if (budget < 0) break;
    }
    if (_images.empty()) {
        stop(false);
        return;
    }

    // The item is stored once frames exist and told last, so that it lays itself out against a
    // player that already has its size and first frame.
    _item = item;
    anim::start(this);
    if (_item) {
        _item->initDimensions();
        if (AnimatedGifContent *content = animatedGifContent()) content->itemResized(_item, true);
    }
}

void AnimatedGif::stop(bool onItemRemoved) {
    if (!_reader) return;
    _reader.reset();
    _readerFrame = 0;
    // Put aside and told at the end, when isNull already answers true and the sizes are 0, so the
    // item lays itself out as not playing.
    AnimatedGifItem *item = _item;
    _item = nullptr;
    _img = QImage();
    _pixmaps.clear();
    _images.clear();
    _ends.clear();
    _duration = _framesCount = _frame = _height = _width = 0;
    anim::stop(this);
    if (item && !onItemRemoved) {
        item->initDimensions();
        if (AnimatedGifContent *content = animatedGifContent()) content->itemResized(item, true);
    }
}

int AnimatedGif::framesHeld() const {
    int held = 0;
    for (size_t i = 0; i < _images.size(); ++i) {
        if (!_images[i].isNull() || !_pixmaps[i].isNull()) ++held;
    }
    return held;
}

void AnimatedGif::releaseOldest(int keep) {
    for (size_t i = 0; i < _images.size(); ++i) {
        // The frame about to be shown must survive, even when it has the lowest index after a
        // wrap.
        if (int(i) == keep) continue;
        if (!_images[i].isNull() || !_pixmaps[i].isNull()) {
            _images[i] = QImage();
            _pixmaps[i] = QPixmap();
            return;
        }
    }
}

bool AnimatedGif::animStep(double ms) {
    if (!_reader) return true;
    int f = _frame;
    // Advances to the first frame that ends at or after ms, so a late tick skips frames: with ends
    // 100, 150 and 250, a step at 180 goes from frame 0 to frame 2.
    while (f < int(_images.size()) && ms > double(_ends[size_t(f)])) {
        ++f;
        if (f == int(_images.size()) && f < _framesCount) {
            QImage frame;
            int delay = 0;
            if (readNextFrame(frame, delay)) {
                _ends.push_back(_ends.back() + delay);
                _images.push_back(frame);
                _pixmaps.push_back(QPixmap());
                releaseOldest(f);
            } else {
                // The reader gave out before the announced count; lowering the count makes this
                // the end of the loop, and no later step tries to read past it.
                _framesCount = int(_images.size());
            }
        }
        if (f == int(_images.size())) {
            // The loop length is taken once, at the first wrap, before the end times move.
            // Shifting them by it lets the clock run on without a reset: ends 100 and 150 become
            // 250 and 300 for the second loop.
            if (!_duration) _duration = _ends.empty() ? 1 : int(_ends.back());
            f = 0;
            for (qint64 &end : _ends) end += _duration;
            if (_images[0].isNull()) openReader();
        }
        if (_images[size_t(f)].isNull()) {
            // The reader yields frames in order: one that ran ahead of the frame wanted (a
            // frame skipped while still held) starts again from the first.
            if (_readerFrame > f) openReader();
            QImage frame;
            int delay = 0;
            bool read = true;
            while (read && _readerFrame < f) read = readNextFrame(frame, delay);
            if (read && readNextFrame(frame, delay)) {
                _images[size_t(f)] = frame;
                _pixmaps[size_t(f)] = QPixmap();
                // Frames decoded again after a wrap slide through the same window as the
                // first loop's, so a long animation never holds more than the start budget.
                releaseOldest(f);
            }
        }
    }
    if (f != _frame) {
        _frame = f;
        notifyShown();
    }
    return true;
}

// Without both an item and a main content to repaint it, the signal announces the new frame
// instead.
void AnimatedGif::notifyShown() {
    AnimatedGifContent *content = animatedGifContent();
    if (_item && content) {
        content->msgUpdated(_item->peerName(), _item);
    } else {
        emit updated();
    }
}

// The reference points into the pixmap vector, which a later step can grow and stop empties, so it
// is for immediate painting and not for keeping.
const QPixmap &AnimatedGif::current(int w, int h, bool rounded) {
    static const QPixmap empty;
    if (!w) w = _width;
    if (!h) h = _height;
    if (_frame < 0 || _frame >= int(_images.size())) return empty;
    QPixmap &pixmap = _pixmaps[size_t(_frame)];
    if (!pixmap.isNull() && pixmap.width() == w && pixmap.height() == h) return pixmap;
    const QImage &image = _images[size_t(_frame)];
    if (!image.isNull()) {
        QImage copy = image;
        if (copy.width() != w || copy.height() != h) {
            copy = copy.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (rounded) imageRound(copy);
        pixmap = QPixmap::fromImage(copy, Qt::ColorOnly);
        pixmap.setDevicePixelRatio(cRetinaFactor());
    }
    return pixmap;
}
