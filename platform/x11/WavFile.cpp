#include "platform/x11/WavFile.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace vb {

namespace {

constexpr quint16 kFormatPcm = 0x0001;
constexpr quint16 kFormatFloat = 0x0003;
constexpr quint16 kFormatExtensible = 0xFFFE;
// The extensible chunk's subformat GUID after its first two bytes (the
// format tag): 0000-0010-8000-00AA00389B71.
constexpr std::array<unsigned char, 14> kGuidTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

quint16 u16(const char *p) {
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p) {
    return qFromLittleEndian<quint32>(p);
}

} // namespace

std::optional<WavFile> WavFile::parse(QByteArrayView bytes) {
    const char *data = bytes.data();
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;

    bool haveFormat = false;
    bool haveData = false;
    quint16 tag = 0, channels = 0, blockAlign = 0, bits = 0;
    quint32 rate = 0;
    qint64 dataOffset = 0, dataLength = 0;

    // Chunks are walked to the end of the bytes: the RIFF size is often wrong
    // (0 or 0xFFFFFFFF from writers that stream).
    qint64 pos = 12;
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const char *id = data + pos;
        const qint64 declared = u32(data + pos + 4);
        const qint64 body = pos + 8;
        const qint64 available = std::min(declared, size - body);
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            if (available < 16)
                return std::nullopt;
            const char *f = data + body;
            tag = u16(f);
            channels = u16(f + 2);
            rate = u32(f + 4);
            blockAlign = u16(f + 12);
            bits = u16(f + 14);
            if (tag == kFormatExtensible) {
                // cbSize, valid bits, channel mask, subformat GUID.
                if (available < 40 || u16(f + 16) < 22 ||
                    std::memcmp(f + 26, kGuidTail.data(), kGuidTail.size()) != 0)
                    return std::nullopt;
                const quint16 validBits = u16(f + 18);
                if (validBits > bits)
                    return std::nullopt;
                tag = u16(f + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !haveData) {
            dataOffset = body;
            dataLength = std::max<qint64>(available, 0);
            haveData = true;
        }
        // Chunk bodies are padded to an even length.
        pos = body + declared + (declared & 1);
    }
    if (!haveFormat || !haveData)
        return std::nullopt;

    WavFile wav;
    if (tag == kFormatPcm && bits == 8)
        wav.m_encoding = Encoding::UnsignedPcm;
    else if (tag == kFormatPcm && (bits == 16 || bits == 24 || bits == 32))
        wav.m_encoding = Encoding::SignedPcm;
    else if (tag == kFormatFloat && (bits == 32 || bits == 64))
        wav.m_encoding = Encoding::Float;
    else
        return std::nullopt;
    if (channels < 1 || channels > MaxChannels || rate < MinSampleRate || rate > MaxSampleRate ||
        blockAlign != channels * (bits / 8))
        return std::nullopt;
    wav.m_channels = channels;
    wav.m_sampleRate = rate;
    wav.m_bitsPerSample = bits;
    wav.m_blockAlign = blockAlign;
    wav.m_dataOffset = dataOffset;
    wav.m_dataLength = dataLength - dataLength % blockAlign;
    return wav;
}

} // namespace vb
