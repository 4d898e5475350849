/*
 * Seals and opens secret strings with keys derived from a per-user master key file. loadKey()
 * reads or creates the 32-byte master once and derives two keys from it. protect() encrypts with
 * applyKeystream() and appends an HMAC tag. reveal() checks that tag in constant time, then runs
 * the same keystream again to decrypt.
 */
#include "store/KeyFileSecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <array>

namespace vb {

namespace {

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kNonceSize = 16;
constexpr qsizetype kTagSize = 32;
constexpr QLatin1StringView kPrefix("vbk1:");

QByteArray hmac(const QByteArray &key, const QByteArray &message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The system generator reads the operating system's cryptographic source.
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// XORs `data` with the keystream HMAC(key, nonce || counter) for counter 0, 1, ...
QByteArray applyKeystream(const QByteArray &key, const QByteArray &nonce, QByteArray data) {
    quint32 counter = 0;
    // Each HMAC-SHA256 output gives 32 keystream bytes, with the counter appended big-endian after
    // the nonce. A 70-byte input uses counters 0, 1 and 2, and the last block supplies only 6
    // bytes. Since XOR undoes itself, this both encrypts and decrypts.
    for (qsizetype offset = 0; offset < data.size(); offset += 32, ++counter) {
        QByteArray block = nonce;
        for (int shift = 24; shift >= 0; shift -= 8)
            block.append(char((counter >> shift) & 0xff));
        const QByteArray stream = hmac(key, block);
        for (qsizetype i = 0; i < 32 && offset + i < data.size(); ++i)
            data[offset + i] = char(data[offset + i] ^ stream[i]);
    }
    return data;
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    // Differences are ORed over every byte with no early exit, so the time taken does not depend
    // on where the tag first differs.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

KeyFileSecretStore::KeyFileSecretStore(QString keyFilePath)
    : m_path(std::move(keyFilePath)) {}

QString KeyFileSecretStore::defaultKeyFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Torvex/Vellumbox.key");
}

bool KeyFileSecretStore::loadKey(bool create) {
    if (!m_encKey.isEmpty())
        return true;
    QByteArray master;
    QFile file(m_path);
    if (file.exists()) {
        // A key others can read protects nothing: refuse it rather than use it.
        if (file.permissions() & kOthers)
            return false;
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // One byte more than the key is read, so a longer file shows up as 33 bytes and is refused
        // just like a shorter one.
        master = file.read(kKeySize + 1);
        if (master.size() != kKeySize)
            return false;
    } else {
        if (!create)
            return false;
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        master = randomBytes(kKeySize);
        // NewOnly with owner-only permissions: the file never exists with
        // wider access, and a concurrent creator makes this one fail.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            return false;
        if (file.write(master) != kKeySize || !file.flush()) {
            file.close();
            // A partial file would be refused on every later load; removing it lets the next call
            // create the key again.
            file.remove();
            return false;
        }
    }
    // Two different labels give two different keys from one master, so the cipher and the tag
    // never share a key.
    m_encKey = hmac(master, QByteArrayLiteral("vellumbox secret encryption"));
    m_macKey = hmac(master, QByteArrayLiteral("vellumbox secret authentication"));
    return true;
}

std::optional<QString> KeyFileSecretStore::protect(const QString &clear) {
    // An empty secret is stored as empty without touching the key file.
    if (clear.isEmpty())
        return QString();
    if (!loadKey(true))
        return std::nullopt;
    const QByteArray nonce = randomBytes(kNonceSize);
    const QByteArray cipher = applyKeystream(m_encKey, nonce, clear.toUtf8());
    const QByteArray tag =
        hmac(m_macKey, QByteArray(kPrefix.data(), kPrefix.size()) + nonce + cipher);
    // A 5-byte secret makes 16 + 5 + 32 = 53 bytes, which is 72 base64 characters, or 77 with the
    // prefix.
    return kPrefix + QString::fromLatin1(QByteArray(nonce + cipher + tag).toBase64());
}

QString KeyFileSecretStore::reveal(const QString &stored) {
    // Values without the prefix are taken as kept in clear and returned unchanged.
    if (!stored.startsWith(kPrefix))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Bad base64, fewer bytes than a nonce plus a tag, or no key file give an empty result;
    // loadKey(false) never creates the file.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize || !loadKey(false))
        return {};
    const QByteArray &bytes = decoded.decoded;
    const QByteArray nonce = bytes.first(kNonceSize);
    const QByteArray cipher = bytes.sliced(kNonceSize, bytes.size() - kNonceSize - kTagSize);
    const QByteArray tag = bytes.last(kTagSize);
    const QByteArray expected =
        hmac(m_macKey, QByteArray(kPrefix.data(), kPrefix.size()) + nonce + cipher);
    if (!equalInConstantTime(tag, expected))
        return {};
    return QString::fromUtf8(applyKeystream(m_encKey, nonce, cipher));
}

} // namespace vb
