#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace vb {

// The layout of a RIFF/WAVE sound file: its sample format and where its
// samples lie. Reads PCM (8-bit unsigned, 16/24/32-bit signed) and IEEE float
// (32/64-bit) in the plain and the extensible format chunk, any rate and
// channel count. Every header field is checked against the bytes actually
// there: chunks are walked within the file whatever the RIFF size says, and a
// data chunk that claims more than the file holds is cut to what it holds.
class WavFile {
public:
    enum class Encoding { UnsignedPcm, SignedPcm, Float };

    // Nothing when the bytes are not a playable WAVE file.
    static std::optional<WavFile> parse(QByteArrayView bytes);

    Encoding encoding() const { return m_encoding; }
    int channels() const { return m_channels; }
    quint32 sampleRate() const { return m_sampleRate; }
    // Bits of each sample's container (24 for packed 24-bit samples).
    int bitsPerSample() const { return m_bitsPerSample; }
    // Bytes of one frame (one sample of every channel).
    int blockAlign() const { return m_blockAlign; }
    // The sample bytes: offset into the file, and a length that is a whole
    // number of frames.
    qint64 dataOffset() const { return m_dataOffset; }
    qint64 dataLength() const { return m_dataLength; }
    qint64 frameCount() const { return m_dataLength / m_blockAlign; }

    // Limits on what counts as a sound file rather than a hostile header.
    static constexpr int MaxChannels = 64;
    static constexpr quint32 MinSampleRate = 1000;
    static constexpr quint32 MaxSampleRate = 768000;

private:
    Encoding m_encoding = Encoding::SignedPcm;
    int m_channels = 0;
    quint32 m_sampleRate = 0;
    int m_bitsPerSample = 0;
    int m_blockAlign = 1;
    qint64 m_dataOffset = 0;
    qint64 m_dataLength = 0;
};

} // namespace vb
