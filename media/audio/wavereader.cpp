/*
 * Parses a small WAVE file held in memory into playable samples with silence in front.
 * readWaveSound() checks the header fields and gives up at the first rule broken; the helpers
 * above it read little-endian numbers and four-letter tags without a bounds check, so each read
 * depends on a size test made before it.
 */
#include "media/audio/wavereader.h"

#include <QtEndian>

namespace {

constexpr int32 kFormatMono8 = 0x1100;
constexpr int32 kFormatMono16 = 0x1101;
constexpr int32 kFormatStereo8 = 0x1102;
constexpr int32 kFormatStereo16 = 0x1103;

uint32 read32(const QByteArray &data, quint64 offset) {
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

uint16 read16(const QByteArray &data, quint64 offset) {
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

bool tagAt(const QByteArray &data, quint64 offset, const char (&tag)[5]) {
    return memcmp(data.constData() + offset, tag, 4) == 0;
}

} // namespace

std::optional<WaveSound> readWaveSound(const QByteArray &file) {
    // Every bound is computed in 64 bits so that a huge chunk size cannot wrap around and
    // let the reader run past the end of the file.
    const quint64 size = quint64(file.size());
    // The smallest accepted file: 12 bytes of RIFF header, 24 of format chunk and 8 of data
    // header. The reads below offset 44 rely on this.
    if (size < 44) return std::nullopt;
    if (!tagAt(file, 0, "RIFF") || quint64(read32(file, 4)) + 8 != size) return std::nullopt;
    if (!tagAt(file, 8, "WAVE") || !tagAt(file, 12, "fmt ")) return std::nullopt;

    const quint64 fmtSize = read32(file, 16);
    if (fmtSize < 16) return std::nullopt;
    // Bytes of the format chunk beyond the basic 16. An extension starts with its own two-byte
    // length, so a single byte cannot be right; a chunk of 18 gives 2 here and needs a stored
    // length of 0.
    const quint64 ext = fmtSize - 16;
    if (ext == 1) return std::nullopt;
    if (read16(file, 20) != 1) return std::nullopt; // PCM only

    const uint16 channels = read16(file, 22);
    const uint32 sampleRate = read32(file, 24);
    const uint32 byteRate = read32(file, 28);
    const uint16 blockAlign = read16(file, 32);
    const uint16 bitsPerSample = read16(file, 34);
    if (channels != 1 && channels != 2) return std::nullopt;
    if (bitsPerSample % 8 != 0) return std::nullopt;
    const uint32 bytesPerSample = bitsPerSample / 8;
    if (bytesPerSample != 1 && bytesPerSample != 2) return std::nullopt;
    if (blockAlign != channels * bytesPerSample) return std::nullopt;
    if (quint64(byteRate) != quint64(sampleRate) * blockAlign) return std::nullopt;
    if (sampleRate == 0) return std::nullopt; // the length below divides by it

    if (ext != 0) {
        if (read16(file, 36) + quint64(18) != fmtSize) return std::nullopt;
        // Covers the data tag and length, which the extension moves back by ext bytes.
        if (size < ext + 44) return std::nullopt;
    }
    if (!tagAt(file, ext + 36, "data")) return std::nullopt;
    const quint64 dataLength = read32(file, ext + 40);
    if (dataLength % blockAlign != 0) return std::nullopt;
    if (size < ext + 44 + dataLength) return std::nullopt;

    WaveSound result;
    result.channels = channels;
    result.bytesPerSample = int32(bytesPerSample);
    result.sampleRate = int32(sampleRate);
    result.alFormat = (bytesPerSample == 1) ? (channels == 1 ? kFormatMono8 : kFormatStereo8)
                                            : (channels == 1 ? kFormatMono16 : kFormatStereo16);
    result.frames = uint32(dataLength / blockAlign);
    // 15/100 of a second: 6615 frames at 44100 Hz.
    result.leadInFrames = uint32(quint64(sampleRate) * 15 / 100);
    result.lengthMs = quint64(result.frames) * 1000 / sampleRate;

    const quint64 leadInBytes = quint64(result.leadInFrames) * blockAlign;
    // QByteArray takes an int length, so the sum is tested in 64 bits before the casts.
    if (leadInBytes + dataLength > quint64(std::numeric_limits<int>::max())) return std::nullopt;
    result.pcm = QByteArray(int(leadInBytes), bytesPerSample == 1 ? char(0x80) : char(0));
    result.pcm.append(file.constData() + ext + 44, int(dataLength));
    return result;
}
