#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QJsonObject>
#include <QString>

namespace vb {

// One message of the command channel between `vellumbox --list` (and the
// other script switches) and the running copy. On the wire:
//
//   "VBCL"            4 bytes, marks a command frame (the activation message
//                     a plain second start sends begins otherwise)
//   version           1 byte, kVersion
//   header length     4 bytes, big-endian, at most kMaxHeaderBytes
//   payload length    4 bytes, big-endian, at most the reader's limit
//   header            a JSON object, UTF-8
//   payload           raw bytes (a text, a PNG, the lines a command prints)
//
// Both sides read with CommandFrameReader, which never takes more than the
// lengths announce and refuses lengths over its limits before reading them.
struct CommandFrame {
    static constexpr char kMagic[4] = {'V', 'B', 'C', 'L'};
    static constexpr int kMagicSize = 4;
    static constexpr quint8 kVersion = 1;
    static constexpr int kPrefixSize = kMagicSize + 1 + 4 + 4;
    static constexpr quint32 kMaxHeaderBytes = 64 * 1024;

    QJsonObject header;
    QByteArray payload;

    // The frame's bytes. The caller keeps the payload within the peer's limit.
    QByteArray encode() const;
    // Whether `bytes` begin as a command frame does (so far as they go).
    static bool startsLikeFrame(const QByteArray &bytes);
};

// Reads one frame from a device as its bytes arrive, in bounded steps.
class CommandFrameReader {
public:
    enum class State { Incomplete, Complete, Failed };
    enum class Error {
        None,
        BadMagic,
        UnsupportedVersion,
        HeaderTooLarge,
        PayloadTooLarge,
        BadHeader
    };

    explicit CommandFrameReader(quint32 maxPayloadBytes);

    // Takes what the device has of the current frame (never more); call again
    // when more arrives. Once Complete or Failed, the state stays.
    State readFrom(QIODevice &device);

    State state() const { return m_state; }
    Error error() const { return m_error; }
    // A sentence for the user on what was wrong with the frame.
    QString errorText() const;
    // The payload length the frame announced (valid once the prefix is read).
    quint32 announcedPayloadBytes() const { return m_payloadBytes; }
    const CommandFrame &frame() const { return m_frame; }
    quint32 maxPayloadBytes() const { return m_maxPayloadBytes; }

private:
    State fail(Error error);
    bool readPrefix(QIODevice &device);

    quint32 m_maxPayloadBytes;
    State m_state = State::Incomplete;
    Error m_error = Error::None;
    QByteArray m_prefix;
    bool m_prefixRead = false;
    quint32 m_headerBytes = 0;
    quint32 m_payloadBytes = 0;
    QByteArray m_header;
    CommandFrame m_frame;
};

} // namespace vb
