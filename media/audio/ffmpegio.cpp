/*
 * Turns FFmpeg error numbers into text and works out seek positions, which are returned without a
 * check against zero or the stream's end.
 */
#include "media/audio/ffmpegio.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cstdio>

QString ffmpegErrorText(int error) {
    char buffer[64] = {0};
    av_strerror(error, buffer, sizeof(buffer));
    return QString::fromUtf8(buffer);
}

int64_t ffmpegSeekTarget(int64_t offset, int whence, int64_t current, int64_t size) {
    switch (whence) {
    case SEEK_SET: return offset;
    case SEEK_CUR: return current + offset;
    case SEEK_END: return size + offset;
    default: return -1;
    }
}
