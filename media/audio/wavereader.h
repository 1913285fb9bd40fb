#pragma once

// The notification sound's own RIFF/WAVE reader: uncompressed PCM, 8 or 16 bits, mono or
// stereo, the "data" chunk directly after the "fmt " chunk. Anything else is refused.

#include "core/types.h"

#include <QByteArray>

#include <optional>

struct WaveSound {
    int32 alFormat = 0; // 0x1100 mono 8, 0x1101 mono 16, 0x1102 stereo 8, 0x1103 stereo 16
    int32 sampleRate = 0;
    int32 channels = 0;
    int32 bytesPerSample = 0;
    uint32 frames = 0; // frames of sample data, without the lead-in
    QByteArray pcm;    // lead-in silence, then the sample data
    uint32 leadInFrames = 0;
    uint64 lengthMs = 0; // frames * 1000 / sampleRate
};

// Checks the whole file against the WAVE rules and builds the buffer the notification
// source plays: 150 ms of silence (0x80 for 8-bit sound, 0 for 16-bit) before the samples.
// Nothing when a rule fails; the caller decides what a refused file means.
std::optional<WaveSound> readWaveSound(const QByteArray &file);
