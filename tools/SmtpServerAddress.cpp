/*
 * Parses the server text into host, port and implicit TLS by its shape: a bracketed literal, a
 * bare IPv6 literal with two or more colons, or a host name with at most one colon before the
 * port. The host is validated by a pattern before any port is read, and url() rebuilds the text,
 * bracketing any host that holds a colon.
 */
#include "tools/SmtpServerAddress.h"

#include <QRegularExpression>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

bool isHostName(const QString &host) {
    // Accepts labels of 1 to 63 letters, digits, underscores and hyphens, none starting with a
    // hyphen, joined by dots, with one optional trailing dot.
    static const QRegularExpression name(
        u"^[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,62})(?:\\.[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,62}))*\\.?$"_s);
    return host.size() <= 253 && name.match(host).hasMatch();
}

// The characters of an IPv6 address (curl checks the form itself).
bool isIpv6(const QString &host) {
    static const QRegularExpression ipv6(u"^[0-9A-Fa-f:.]{2,45}$"_s);
    return host.count(u':') >= 2 && ipv6.match(host).hasMatch();
}

std::optional<int> portOf(const QString &text) {
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    // toInt accepts a leading plus sign, which is rejected separately, so "+25" fails while "25"
    // passes.
    if (!ok || port < 1 || port > 65535 || text.startsWith(u'+'))
        return std::nullopt;
    return port;
}

} // namespace

std::optional<SmtpServerAddress> SmtpServerAddress::parse(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    SmtpServerAddress address;
    QString portText;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        address.host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
        }
        if (!isIpv6(address.host))
            return std::nullopt;
    } else if (trimmed.count(u':') > 1) {
        // A bare IPv6 address: no port can follow it.
        address.host = trimmed;
        if (!isIpv6(address.host))
            return std::nullopt;
    } else {
        const qsizetype colon = trimmed.indexOf(u':');
        address.host = colon < 0 ? trimmed : trimmed.left(colon);
        if (colon >= 0)
            portText = trimmed.mid(colon + 1);
        if (!isHostName(address.host))
            return std::nullopt;
    }
    // A port is read only when a colon produced port text; without a colon the port stays 25, so
    // "[::1]" becomes port 25.
    if (!portText.isNull()) {
        const std::optional<int> port = portOf(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    // Chosen by port alone: "host:465" gets smtps, and every other port gets plain smtp.
    address.implicitTls = address.port == kImplicitTlsPort;
    return address;
}

QString SmtpServerAddress::url() const {
    const QString hostPart = host.contains(u':') ? u'[' + host + u']' : host;
    return (implicitTls ? u"smtps://"_s : u"smtp://"_s) + hostPart + u':' + QString::number(port);
}

} // namespace vb
