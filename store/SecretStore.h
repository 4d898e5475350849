#pragma once

#include <QString>

#include <optional>

namespace vb {

// Keeps a secret (the SMTP password) in a setting without its clear text.
// The stored form is text, so it fits a SETTINGS value.
class SecretStore {
public:
    SecretStore() = default;
    virtual ~SecretStore() = default;
    SecretStore(const SecretStore &) = delete;
    SecretStore &operator=(const SecretStore &) = delete;

    // The text to store for `clear`; the empty text for an empty secret.
    // Nothing when the secret cannot be protected (no key can be made); the
    // caller must then not store anything.
    virtual std::optional<QString> protect(const QString &clear) = 0;
    // The clear secret of a stored text. A stored text that is not in this
    // store's protected form is an older clear-text value and is returned
    // as it is; a protected text that cannot be opened (another user's key,
    // damaged) gives the empty text.
    virtual QString reveal(const QString &stored) = 0;
};

} // namespace vb
