/*
 * Plays a WAV file through ALSA by mapping it, parsing its header into a WavFile and handing the
 * sample bytes that follow the header to the device. The sample format follows from the file's
 * encoding and bit depth, and the frames are written in chunks until none remain. The device is
 * then drained, so the call returns only after playback ends. Small deleters close the device and
 * unmap the file on every return path.
 */
#include "platform/x11/AlsaSoundPlayer.h"

#include "platform/x11/WavFile.h"

#include <QFile>

#include <alsa/asoundlib.h>

#include <memory>

namespace vb {

namespace {

// Lets a unique_ptr close the device on each early return in play().
struct PcmClose {
    void operator()(snd_pcm_t *pcm) const { snd_pcm_close(pcm); }
};

// QFile::unmap needs the file that made the mapping. In playSync the QFile is declared before the
// mapping, so the mapping is released first.
struct FileUnmap {
    QFile *file;
    void operator()(uchar *data) const { file->unmap(data); }
};

// Unsigned PCM always becomes 8-bit. For example, 24-bit signed becomes packed 3-byte S24_3LE.
// Float is 64-bit only at 64 bits and 32-bit otherwise. Signed PCM at any other depth gives
// UNKNOWN, which play() refuses.
snd_pcm_format_t alsaFormat(const WavFile &wav) {
    switch (wav.encoding()) {
    case WavFile::Encoding::UnsignedPcm:
        return SND_PCM_FORMAT_U8;
    case WavFile::Encoding::SignedPcm:
        switch (wav.bitsPerSample()) {
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        case 32:
            return SND_PCM_FORMAT_S32_LE;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
        }
    case WavFile::Encoding::Float:
        return wav.bitsPerSample() == 64 ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

// Device buffering: short enough for the capture sound to end on time.
constexpr unsigned kLatencyMicroseconds = 100000;

} // namespace

AlsaSoundPlayer::AlsaSoundPlayer(const QString &device)
    : m_device(device.toLocal8Bit()) {}

bool AlsaSoundPlayer::playSync(const QString &path) {
    QFile file(path);
    // An empty file is refused before it is mapped.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    std::unique_ptr<uchar, FileUnmap> mapped(file.map(0, file.size()), FileUnmap{&file});
    if (!mapped)
        return false;
    const char *bytes = reinterpret_cast<const char *>(mapped.get());
    const std::optional<WavFile> wav = WavFile::parse(QByteArrayView(bytes, file.size()));
    if (!wav)
        return false;
    // The mapping lives until this returns, so `samples` stays valid for the whole playback.
    return play(*wav, bytes + wav->dataOffset());
}

bool AlsaSoundPlayer::play(const WavFile &wav, const char *samples) {
    const snd_pcm_format_t format = alsaFormat(wav);
    if (format == SND_PCM_FORMAT_UNKNOWN)
        return false;
    snd_pcm_t *raw = nullptr;
    if (snd_pcm_open(&raw, m_device.constData(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    std::unique_ptr<snd_pcm_t, PcmClose> pcm(raw);
    // The trailing 1 lets ALSA resample when the device does not take the file's rate.
    if (snd_pcm_set_params(pcm.get(), format, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(wav.channels()), wav.sampleRate(), 1,
                           kLatencyMicroseconds) < 0)
        return false;

    qint64 remaining = wav.frameCount();
    const char *next = samples;
    while (remaining > 0) {
        // At most 65536 frames go into one write.
        const auto chunk = static_cast<snd_pcm_uframes_t>(std::min<qint64>(remaining, 1 << 16));
        snd_pcm_sframes_t written = snd_pcm_writei(pcm.get(), next, chunk);
        // With silent recovery, a recovered underrun yields 0, so the same frames are written
        // again on the next pass.
        if (written < 0)
            written = snd_pcm_recover(pcm.get(), static_cast<int>(written), 1);
        if (written < 0)
            return false;
        remaining -= written;
        // A partial write advances by bytes. For example, 16-bit stereo has blockAlign 4, so 1000
        // frames move 4000 bytes.
        next += static_cast<qint64>(written) * wav.blockAlign();
    }
    return snd_pcm_drain(pcm.get()) >= 0;
}

} // namespace vb
