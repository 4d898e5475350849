// The WAV reader behind the capture sound: a file the user picks, so any
// bytes at all. Besides not crashing, an accepted file must describe samples
// that lie inside it, in whole frames of a consistent size.
#include "platform/x11/WavFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto wav = vb::WavFile::parse(bytes);
    if (!wav)
        return 0;
    if (wav->dataOffset() < 12 || wav->dataLength() < 0 ||
        wav->dataOffset() + wav->dataLength() > bytes.size() ||
        wav->blockAlign() != wav->channels() * wav->bitsPerSample() / 8 ||
        wav->dataLength() % wav->blockAlign() != 0 || wav->channels() < 1 ||
        wav->channels() > vb::WavFile::MaxChannels)
        std::abort();
    // Touch every sample byte, so a sanitizer sees a read outside the input.
    unsigned sum = 0;
    for (qsizetype i = 0; i < wav->dataLength(); ++i)
        sum += uint8_t(bytes[wav->dataOffset() + i]);
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
