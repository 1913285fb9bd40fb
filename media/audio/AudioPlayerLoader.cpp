/*
 * Keeps a clip's path and bytes and gets its source ready for a decoder. In-memory bytes win over
 * the path: with bytes present the file stays unopened.
 */
#include "media/audio/AudioPlayerLoader.h"

#include "core/logs.h"

AudioPlayerLoader::AudioPlayerLoader(const QString &filePath, const QByteArray &bytes)
    : filePath(filePath), bytes(bytes) {}

AudioPlayerLoader::~AudioPlayerLoader() {
    if (file.isOpen()) file.close();
}

// Only the byte counts are compared, so the check stays cheap for large media.
bool AudioPlayerLoader::check(const QString &otherPath, const QByteArray &otherBytes) const {
    return filePath == otherPath && bytes.size() == otherBytes.size();
}

bool AudioPlayerLoader::openFile() {
    if (bytes.isEmpty()) {
        if (file.isOpen()) file.close();
        file.setFileName(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            LOG_E(QStringLiteral(
                      "Audio Error: could not open file '%1', data size '%2', error %3, %4")
                      .arg(filePath)
                      .arg(bytes.size())
                      .arg(int(file.error()))
                      .arg(file.errorString()));
            return false;
        }
    }
    // Reading from memory restarts at its first byte.
    readOffset = 0;
    return true;
}
