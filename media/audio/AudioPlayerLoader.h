#pragma once

// Reads one clip as raw PCM that the output takes, from a local file or from bytes held in
// memory. Positions and lengths are samples per channel at the output rate.

#include <QByteArray>
#include <QFile>
#include <QString>

class AudioPlayerLoader {
public:
    AudioPlayerLoader(const QString &filePath, const QByteArray &bytes);
    virtual ~AudioPlayerLoader();
    AudioPlayerLoader(const AudioPlayerLoader &) = delete;
    AudioPlayerLoader &operator=(const AudioPlayerLoader &) = delete;

    // Opens the media at `position` samples; must succeed before readMore().
    [[nodiscard]] virtual bool open(qint64 position = 0) = 0;
    virtual qint64 duration() = 0;
    virtual qint32 frequency() = 0;
    virtual qint32 format() = 0;
    // Appends the next PCM to result and adds its samples to samplesAdded. Returns 1 when
    // something was handled, 0 when nothing came this time (go on), -1 at the end or on a
    // failure.
    virtual int readMore(QByteArray &result, qint64 &samplesAdded) = 0;

    // Whether this loader was made for that media (equal path, equal byte count).
    bool check(const QString &filePath, const QByteArray &bytes) const;
    // Opens the file when the media is not in memory; logs and returns false on failure.
    [[nodiscard]] bool openFile();

protected:
    QString filePath;
    QByteArray bytes;
    QFile file;
    qint32 readOffset = 0;
};
