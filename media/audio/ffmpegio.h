#pragma once

// Small pieces the decoder and the recorder share around FFmpeg: its error texts and the
// arithmetic of the seek callbacks of a custom I/O context.

#include <QString>

#include <cstdint>

// FFmpeg's text for an error number (at most 63 characters).
QString ffmpegErrorText(int error);

// The position a seek callback moves to: from the start (whence 0), the current position (1)
// or the end (2); -1 for any other whence, FFmpeg's size query among them.
int64_t ffmpegSeekTarget(int64_t offset, int whence, int64_t current, int64_t size);
