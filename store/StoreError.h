#pragma once

#include <QString>

#include <stdexcept>

namespace vb {

// A failed database operation. The message is SQLite's own error text for
// the connection (or, for a connection that could not be opened, a text
// naming the file). Callers let it propagate: the command that was running
// stops and the top-level handler shows the message.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vb
