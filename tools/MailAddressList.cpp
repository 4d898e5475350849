/*
 * Parses a typed recipient list into bare addresses and a tidied To header, refusing the whole
 * text at its first bad item. Items are split at commas or semicolons, a display name is separated
 * from a bracketed address, and each address is split at its last '@' and checked against
 * ASCII-only rules.
 */
#include "tools/MailAddressList.h"

#include <QRegularExpression>

namespace vb {

using namespace Qt::StringLiterals;

namespace {

bool isAtomChar(QChar c) {
    // Space, control characters, DEL and anything beyond ASCII are refused first, since
    // isLetterOrNumber() alone would accept non-ASCII letters.
    if (c.unicode() > 0x7e || c.unicode() <= 0x20)
        return false;
    return c.isLetterOrNumber() || u"!#$%&'*+/=?^_`{|}~-"_s.contains(c);
}

bool isValidLocalPart(const QString &local) {
    // One to 64 characters of atoms joined by single dots: "a.b" passes, while ".a", "a." and
    // "a..b" fail.
    if (local.isEmpty() || local.size() > 64 || local.startsWith(u'.') || local.endsWith(u'.') ||
        local.contains(u".."_s))
        return false;
    for (const QChar c : local) {
        if (c != u'.' && !isAtomChar(c))
            return false;
    }
    return true;
}

bool isValidDomain(const QString &domain) {
    if (domain.size() > 253)
        return false;
    if (domain.startsWith(u'[')) {
        static const QRegularExpression literal(u"^\\[(?:[0-9]{1,3}(?:\\.[0-9]{1,3}){3}|"
                                                u"IPv6:[0-9A-Fa-f:.]+)\\]$"_s);
        // A bracketed domain passes only as four dot-separated groups of one to three digits, or
        // as "IPv6:" followed by hex digits, colons and dots.
        return literal.match(domain).hasMatch();
    }
    static const QRegularExpression label(u"^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"_s);
    const QStringList labels = domain.split(u'.');
    if (labels.isEmpty())
        return false;
    for (const QString &part : labels) {
        // Each label is 1 to 63 letters, digits or inner hyphens; an empty label fails, so an
        // empty domain and "a.com." are refused.
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

// A display name: printable ASCII without the characters that delimit the
// address, or a quoted string without quotes or backslashes inside.
bool isValidDisplayName(const QString &name) {
    const bool quoted = name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"');
    const QString inner = quoted ? name.mid(1, name.size() - 2) : name;
    const QString forbidden = quoted ? u"\"\\"_s : u"<>\"\\,;:@()[]"_s;
    for (const QChar c : inner) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || forbidden.contains(c))
            return false;
    }
    return true;
}

} // namespace

bool MailAddressList::isValidAddress(const QString &address) {
    const qsizetype at = address.lastIndexOf(u'@');
    // No '@', or one only at index 0, is refused, as is anything over 254 characters.
    if (at <= 0 || address.size() > 254)
        return false;
    return isValidLocalPart(address.left(at)) && isValidDomain(address.mid(at + 1));
}

std::optional<MailRecipients> MailAddressList::parse(const QString &text, QString *problem) {
    const auto fail = [problem](const QString &why) -> std::optional<MailRecipients> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // A line break would start a new header or a new SMTP command.
    if (text.contains(u'\r') || text.contains(u'\n'))
        return fail(u"The address holds a line break; nothing was sent."_s);
    MailRecipients recipients;
    QStringList items;
    static const QRegularExpression separators(u"[,;]"_s);
    // Empty items, such as those from ",," or a trailing comma, are skipped rather than refused.
    for (const QString &raw : text.split(separators)) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        QString address = item;
        const qsizetype open = item.indexOf(u'<');
        if (open >= 0) {
            if (!item.endsWith(u'>') || item.indexOf(u'<', open + 1) >= 0)
                return fail(u"\"%1\" is not an e-mail address."_s.arg(item));
            const QString name = item.left(open).trimmed();
            address = item.mid(open + 1, item.size() - open - 2).trimmed();
            if (!name.isEmpty() && !isValidDisplayName(name))
                return fail(u"\"%1\" is not an e-mail address."_s.arg(item));
        }
        if (!isValidAddress(address))
            return fail(u"\"%1\" is not an e-mail address."_s.arg(item));
        recipients.addresses.append(address);
        items.append(item);
    }
    if (recipients.addresses.isEmpty())
        return fail(u"Enter the address to send the clip to."_s);
    recipients.header = items.join(u", "_s);
    return recipients;
}

} // namespace vb
