/*
 * Tests a WAV header parser and a sound player that uses it. The helpers build files byte by byte:
 * le16 and le32 write little-endian fields, chunk adds an id, a size and RIFF's pad byte, fmtBody
 * and extensibleBody write the format chunk, and riff wraps the chunks in the outer header. The
 * WavFile tests check the fields the parser reads, how it walks chunks and pads, how it trims
 * lengths to the file and to whole frames, and that it rejects malformed headers and handles any
 * truncation. The AlsaSoundPlayer tests play generated files to the ALSA "null" device and check
 * which inputs fail.
 */
#include "platform/x11/WavFile.h"
#include "platform/x11/AlsaSoundPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using vb::AlsaSoundPlayer;
using vb::WavFile;

namespace {

// The two bytes of v, least significant first, which is how WAV headers store numbers.
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A declared size of 0xFFFFFFFF, the default, means "use the body's size", so passing that value
// writes the real size rather than 0xFFFFFFFF.
QByteArray chunk(const char *id, const QByteArray &body, quint32 declared = 0xFFFFFFFF) {
    QByteArray c = QByteArray(id, 4) + le32(declared == 0xFFFFFFFF ? body.size() : declared) + body;
    // The pad byte follows an odd body but is not counted in the size field, so a parser must skip
    // it on its own.
    if (body.size() % 2)
        c += '\0';
    return c;
}

// The defaults describe 16-bit stereo PCM at 44100 Hz, with a tag of 1.
struct Format {
    quint16 tag = 1;
    quint16 channels = 2;
    quint32 rate = 44100;
    quint16 bits = 16;
    int blockAlign = -1; // -1: consistent with channels and bits
};

QByteArray fmtBody(const Format &f) {
    // For the defaults the block align is 2 channels × 16 bits / 8 = 4 bytes per frame.
    const quint16 align =
        f.blockAlign >= 0 ? quint16(f.blockAlign) : quint16(f.channels * f.bits / 8);
    // Fields in WAVE order: tag, channels, sample rate, byte rate (44100 × 4 = 176400 for the
    // defaults), block align, bits.
    return le16(f.tag) + le16(f.channels) + le32(f.rate) + le32(f.rate * align) + le16(align) +
           le16(f.bits);
}

// WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, subformat GUID.
QByteArray extensibleBody(Format f, quint16 subformat, quint16 validBits, bool goodGuid = true) {
    // The tag passed in is overwritten, so only channels, rate and bits from f matter here.
    f.tag = 0xFFFE;
    // The subformat fills the GUID's first two bytes, and goodGuid false changes only the last
    // byte of the fixed tail.
    QByteArray guid =
        le16(subformat) + QByteArray::fromHex(goodGuid ? "000000001000800000aa00389b71"
                                                       : "000000001000800000aa00389b72");
    // The extension adds 22 bytes to the 16 of fmtBody, 38 in all.
    return fmtBody(f) + le16(22) + le16(validBits) + le32(3) + guid;
}

// A negative declared size writes the real one: the chunks plus 4 for the "WAVE" tag, which the
// RIFF size counts.
QByteArray riff(const QByteArray &chunks, qint64 declared = -1) {
    return QByteArray("RIFF") +
           le32(declared >= 0 ? quint32(declared) : quint32(chunks.size() + 4)) +
           QByteArray("WAVE") + chunks;
}

QByteArray wav(const Format &f, const QByteArray &samples) {
    return riff(chunk("fmt ", fmtBody(f)) + chunk("data", samples));
}

TEST(WavFile, ReadsEverySampleFormat) {
    struct Case {
        const char *name;
        QByteArray body; // the fmt chunk's body
        WavFile::Encoding encoding;
        int channels;
        int bits;
    };
    const Case cases[] = {
        {"8-bit mono", fmtBody({1, 1, 8000, 8}), WavFile::Encoding::UnsignedPcm, 1, 8},
        {"16-bit stereo", fmtBody({1, 2, 44100, 16}), WavFile::Encoding::SignedPcm, 2, 16},
        {"24-bit packed", fmtBody({1, 2, 48000, 24}), WavFile::Encoding::SignedPcm, 2, 24},
        {"32-bit", fmtBody({1, 1, 96000, 32}), WavFile::Encoding::SignedPcm, 1, 32},
        {"float", fmtBody({3, 2, 48000, 32}), WavFile::Encoding::Float, 2, 32},
        {"double", fmtBody({3, 1, 22050, 64}), WavFile::Encoding::Float, 1, 64},
        {"extensible 24 in 32", extensibleBody({1, 6, 48000, 32}, 1, 24),
         WavFile::Encoding::SignedPcm, 6, 32},
        {"extensible float", extensibleBody({1, 2, 44100, 32}, 3, 32), WavFile::Encoding::Float, 2,
         32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For example, "extensible 24 in 32" gives 6 × 32 / 8 = 24 bytes per frame, so 240 bytes
        // of samples for 10 frames.
        const int frameBytes = c.channels * c.bits / 8;
        const QByteArray samples(frameBytes * 10, '\x11');
        const QByteArray bytes = riff(chunk("fmt ", c.body) + chunk("data", samples));
        const auto parsed = WavFile::parse(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->encoding(), c.encoding);
        EXPECT_EQ(parsed->channels(), c.channels);
        EXPECT_EQ(parsed->bitsPerSample(), c.bits);
        EXPECT_EQ(parsed->blockAlign(), frameBytes);
        EXPECT_EQ(parsed->frameCount(), 10);
        // The offset and length must point at exactly the sample bytes.
        EXPECT_EQ(bytes.mid(parsed->dataOffset(), parsed->dataLength()), samples);
    }
}

TEST(WavFile, WalksOtherChunksAndOddPadding) {
    // 400 bytes at the default 4 bytes per frame make 100 frames.
    const QByteArray samples(400, '\x22');
    // A LIST chunk of odd length (padded), fmt after data, a trailing chunk.
    const QByteArray bytes = riff(chunk("LIST", QByteArray("INFOabc")) + chunk("data", samples) +
                                  chunk("fmt ", fmtBody({})) + chunk("junk", QByteArray(9, 'j')));
    const auto parsed = WavFile::parse(bytes);
    ASSERT_TRUE(parsed);
    // A 12-byte RIFF header, the 8-byte LIST header, the 7-byte LIST body padded to 8, then the
    // data chunk's own 8-byte header.
    EXPECT_EQ(parsed->dataOffset(), 12 + 8 + 8 + 8);
    EXPECT_EQ(parsed->frameCount(), 100);
    EXPECT_EQ(parsed->sampleRate(), 44100u);
}

TEST(WavFile, ClampsLengthsToTheFile) {
    // 402 bytes is even, so chunk adds no pad byte.
    const QByteArray samples(402, '\x33'); // 100 frames and half of one more
    // Streaming writers leave the sizes at their maximum or at zero.
    for (const qint64 riffSize : {qint64(0xFFFFFFFF), qint64(0), qint64(-1)}) {
        // 0xFFFFFFFFu goes through chunk's default, so it writes the real 402; 100000 runs past
        // the end of the file.
        for (const quint32 dataSize : {0xFFFFFFFFu, 402u, 100000u}) {
            const QByteArray bytes =
                riff(chunk("fmt ", fmtBody({})) + chunk("data", samples, dataSize), riffSize);
            const auto parsed = WavFile::parse(bytes);
            ASSERT_TRUE(parsed) << riffSize << " " << dataSize;
            // Each case must come down to the 400 bytes of whole frames: the half frame is dropped
            // and a size past the end is cut back.
            EXPECT_EQ(parsed->dataLength(), 400);
            EXPECT_LE(parsed->dataOffset() + parsed->dataLength(), bytes.size());
        }
    }
}

TEST(WavFile, RefusesHostileHeaders) {
    const QByteArray samples(64, '\0');
    const QByteArray good = wav({}, samples);
    QByteArray notWave = good;
    // Bytes 8 to 11 hold the form type "WAVE".
    notWave.replace(8, 4, "AVI ");
    // 14 bytes, two short of the 16 a format chunk needs.
    QByteArray shortFmt = riff(chunk("fmt ", fmtBody({}).left(14)) + chunk("data", samples));
    // fmt declares 16 bytes but the file ends inside it.
    QByteArray truncatedFmt = riff(chunk("fmt ", QByteArray())).left(12 + 8) + fmtBody({}).left(10);
    // Offset 16 is the fmt chunk's size field (12 header bytes plus the 4-byte id); it is set to
    // 16 while only 10 bytes follow.
    truncatedFmt.replace(16, 4, le32(16));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", good.left(12)},
        {"not RIFF", QByteArray("RIFX") + good.mid(4)},
        {"not WAVE", notWave},
        {"no data chunk", riff(chunk("fmt ", fmtBody({})))},
        {"no fmt chunk", riff(chunk("data", samples))},
        {"fmt too short", shortFmt},
        {"fmt cut by the end of the file", truncatedFmt},
        {"no channels", wav({1, 0, 44100, 16}, samples)},
        {"too many channels", wav({1, 1000, 44100, 16}, samples)},
        {"rate zero", wav({1, 2, 0, 16}, samples)},
        {"rate absurd", wav({1, 2, 1000000000, 16}, samples)},
        {"12-bit", wav({1, 2, 44100, 12}, samples)},
        {"ADPCM", wav({2, 2, 44100, 4}, samples)},
        {"16-bit float", wav({3, 2, 44100, 16}, samples)},
        {"block align wrong", wav({1, 2, 44100, 16, 3}, samples)},
        {"block align zero", wav({1, 2, 44100, 16, 0}, samples)},
        {"extensible, unknown GUID",
         riff(chunk("fmt ", extensibleBody({1, 2, 44100, 16}, 1, 16, false)) +
              chunk("data", samples))},
        {"extensible, valid bits beyond container",
         riff(chunk("fmt ", extensibleBody({1, 2, 44100, 16}, 1, 24)) + chunk("data", samples))},
        {"extensible, chunk too short",
         riff(chunk("fmt ", extensibleBody({1, 2, 44100, 16}, 1, 16).left(30)) +
              chunk("data", samples))},
        {"chunk size runs past the end before data",
         riff(chunk("fmt ", fmtBody({})) + chunk("LIST", QByteArray(8, 'x'), 0xFFFFFFF0) +
              chunk("data", samples))},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(WavFile::parse(c.bytes)) << c.name;
}

// Cuts the file at every length from 0 up to its full size, which puts the end inside each header,
// chunk and pad byte.
TEST(WavFile, EveryTruncationParsesWithinBoundsOrNotAtAll) {
    const QByteArray full = riff(chunk("LIST", QByteArray("INFOabc")) +
                                 chunk("fmt ", extensibleBody({1, 2, 48000, 24}, 1, 24)) +
                                 chunk("data", QByteArray(60, '\x44')));
    for (qsizetype length = 0; length <= full.size(); ++length) {
        const QByteArray cut = full.left(length);
        const auto parsed = WavFile::parse(cut);
        if (!parsed)
            continue;
        EXPECT_GE(parsed->dataOffset(), 12);
        EXPECT_LE(parsed->dataOffset() + parsed->dataLength(), length);
        // Whatever length survives the cut, it must be whole frames.
        EXPECT_EQ(parsed->dataLength() % parsed->blockAlign(), 0);
    }
    // The uncut file must parse, otherwise the loop could pass by rejecting everything.
    EXPECT_TRUE(WavFile::parse(full));
}

// Files go into a temporary directory that lives as long as the fixture.
class AlsaSoundPlayerTest : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(AlsaSoundPlayerTest, PlaysToTheNullDevice) {
    // A tenth of a second of a 440 Hz tone, 16-bit stereo.
    QByteArray samples;
    // 4410 frames at 44100 Hz are a tenth of a second.
    for (int i = 0; i < 4410; ++i) {
        // An amplitude of 8000 stays well within qint16.
        const auto v = qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
        // The same sample goes to both channels of each frame.
        samples += le16(quint16(v)) + le16(quint16(v));
    }
    AlsaSoundPlayer player(QStringLiteral("null"));
    EXPECT_TRUE(player.playSync(write(QStringLiteral("tone.wav"), wav({}, samples))));
    // 0x80 is silence in unsigned 8-bit audio; 800 frames at 8000 Hz are again a tenth of a
    // second.
    EXPECT_TRUE(player.playSync(
        write(QStringLiteral("8bit.wav"), wav({1, 1, 8000, 8}, QByteArray(800, '\x80')))));
    // A file with no samples still counts as played.
    EXPECT_TRUE(player.playSync(write(QStringLiteral("silent.wav"), wav({}, QByteArray()))));
}

TEST_F(AlsaSoundPlayerTest, FailsOnWhatItCannotPlay) {
    AlsaSoundPlayer player(QStringLiteral("null"));
    EXPECT_FALSE(player.playSync(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(player.playSync(write(QStringLiteral("empty.wav"), QByteArray())));
    EXPECT_FALSE(player.playSync(write(QStringLiteral("text.wav"), QByteArray("not a sound"))));
    // A directory path must fail like a missing file.
    EXPECT_FALSE(player.playSync(dir.path()));

    // The file is valid, so only the unknown device can cause the failure.
    AlsaSoundPlayer nowhere(QStringLiteral("no_such_alsa_device"));
    EXPECT_FALSE(nowhere.playSync(write(QStringLiteral("ok.wav"), wav({}, QByteArray(40, '\0')))));
}

} // namespace
