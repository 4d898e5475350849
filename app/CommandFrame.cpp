/*
 * Encodes a command frame into bytes and reads one back from a device as its bytes arrive. The
 * reader keeps the partial prefix, header and payload between calls to readFrom. It checks the
 * 13-byte prefix first, then collects exactly the announced header and payload bytes, and parses
 * the header last. Every failure passes through fail, which sets Failed so later calls return that
 * state unchanged.
 */
#include "app/CommandFrame.h"

#include <QJsonDocument>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vb {

namespace {

void appendBigEndian(QByteArray &bytes, quint32 value) {
    char buffer[4];
    qToBigEndian(value, buffer);
    bytes.append(buffer, 4);
}

} // namespace

QByteArray CommandFrame::encode() const {
    const QByteArray headerBytes = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray bytes;
    bytes.reserve(kPrefixSize + headerBytes.size() + payload.size());
    bytes.append(kMagic, kMagicSize);
    bytes.append(char(kVersion));
    appendBigEndian(bytes, quint32(headerBytes.size()));
    appendBigEndian(bytes, quint32(payload.size()));
    bytes.append(headerBytes);
    bytes.append(payload);
    return bytes;
}

// Only the bytes present are compared, so a partial prefix is judged as far as it goes and a wrong
// first byte is refused before all four have arrived.
bool CommandFrame::startsLikeFrame(const QByteArray &bytes) {
    const qsizetype compared = std::min<qsizetype>(bytes.size(), kMagicSize);
    return std::memcmp(bytes.constData(), kMagic, size_t(compared)) == 0;
}

CommandFrameReader::CommandFrameReader(quint32 maxPayloadBytes)
    : m_maxPayloadBytes(maxPayloadBytes) {}

CommandFrameReader::State CommandFrameReader::fail(Error error) {
    m_error = error;
    m_state = State::Failed;
    return m_state;
}

// Reads at most the bytes still missing from the prefix, so no header byte is taken early. Returns
// false both while waiting (state still Incomplete) and on failure (state Failed); the caller
// tells them apart by the state.
bool CommandFrameReader::readPrefix(QIODevice &device) {
    m_prefix += device.read(CommandFrame::kPrefixSize - m_prefix.size());
    if (!CommandFrame::startsLikeFrame(m_prefix)) {
        fail(Error::BadMagic);
        return false;
    }
    if (m_prefix.size() < CommandFrame::kPrefixSize)
        return false;
    if (quint8(m_prefix.at(CommandFrame::kMagicSize)) != CommandFrame::kVersion) {
        fail(Error::UnsupportedVersion);
        return false;
    }
    // The version sits at byte 4, the header length at bytes 5 to 8 and the payload length at
    // bytes 9 to 12.
    m_headerBytes = qFromBigEndian<quint32>(m_prefix.constData() + CommandFrame::kMagicSize + 1);
    m_payloadBytes = qFromBigEndian<quint32>(m_prefix.constData() + CommandFrame::kMagicSize + 5);
    if (m_headerBytes > CommandFrame::kMaxHeaderBytes) {
        fail(Error::HeaderTooLarge);
        return false;
    }
    // Checked before any payload is read, so a frame announcing more than the limit fails with its
    // payload still unread.
    if (m_payloadBytes > m_maxPayloadBytes) {
        fail(Error::PayloadTooLarge);
        return false;
    }
    m_prefixRead = true;
    return true;
}

CommandFrameReader::State CommandFrameReader::readFrom(QIODevice &device) {
    if (m_state != State::Incomplete)
        return m_state;
    if (!m_prefixRead && !readPrefix(device))
        return m_state;

    if (m_header.size() < qsizetype(m_headerBytes))
        m_header += device.read(qint64(m_headerBytes) - m_header.size());
    if (m_header.size() < qsizetype(m_headerBytes))
        return m_state;
    if (m_frame.payload.size() < qsizetype(m_payloadBytes)) {
        m_frame.payload += device.read(qint64(m_payloadBytes) - m_frame.payload.size());
    }
    if (m_frame.payload.size() < qsizetype(m_payloadBytes))
        return m_state;

    // The header is parsed only once the payload is complete, so a bad header is reported only
    // after the whole frame has arrived.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(m_header, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(Error::BadHeader);
    m_frame.header = document.object();
    m_header.clear();
    m_state = State::Complete;
    return m_state;
}

QString CommandFrameReader::errorText() const {
    switch (m_error) {
    case Error::None:
        return {};
    case Error::BadMagic:
        return QStringLiteral("the message is not a Vellumbox command");
    case Error::UnsupportedVersion:
        return QStringLiteral("the command uses another version of the command protocol "
                              "(the running Vellumbox and this one differ)");
    case Error::HeaderTooLarge:
        return QStringLiteral("the command's header is too large");
    case Error::PayloadTooLarge:
        return QStringLiteral("the data is too large (%1 bytes; at most %2 bytes are taken)")
            .arg(m_payloadBytes)
            .arg(m_maxPayloadBytes);
    case Error::BadHeader:
        return QStringLiteral("the command's header is not a JSON object");
    }
    return {};
}

} // namespace vb
