#pragma once

#include "store/SecretStore.h"

#include <QByteArray>

namespace vb {

// Secrets sealed with a random per-user key kept in a file that only the
// user can read (created 0600 on first use, never replaced once present).
// A sealed secret is "vbk1:" followed by base64 of a 16-byte random nonce,
// the ciphertext and a 32-byte tag. The cipher is HMAC-SHA256 in counter
// mode under one derived key, the tag HMAC-SHA256 over prefix, nonce and
// ciphertext under another (encrypt-then-MAC), so tampering or a wrong key
// is detected.
class KeyFileSecretStore final : public SecretStore {
public:
    explicit KeyFileSecretStore(QString keyFilePath);

    // The key file under the user's configuration directory.
    static QString defaultKeyFilePath();

    std::optional<QString> protect(const QString &clear) override;
    QString reveal(const QString &stored) override;

private:
    // Reads the key, creating the file when it does not exist yet. False
    // when no usable key can be had (unreadable, wrong size, group- or
    // world-accessible, or not creatable).
    bool loadKey(bool create);

    QString m_path;
    QByteArray m_encKey;
    QByteArray m_macKey;
};

} // namespace vb
