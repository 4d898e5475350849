/*
 * Converts purge policies between PurgeCode values and their stored letter-plus-digits text, and
 * reads or writes a category's code through CategoryRecord; parse takes the stored text, while
 * text and fromField produce it through fiveDigits.
 */
#include "categories/PurgeCode.h"

#include "store/CategoryRecord.h"
#include "store/StoreError.h"

using namespace Qt::Literals::StringLiterals;

namespace vb {

namespace {

constexpr int kDigits = 5;

// Pads on the left with zeros, then keeps the first five characters: "7" gives "00007", "1234567"
// gives "12345".
QString fiveDigits(const QString &digits) {
    return digits.rightJustified(kDigits, u'0').left(kDigits);
}

} // namespace

PurgeCode PurgeCode::parse(const QString &code, bool *valid) {
    if (valid)
        *valid = false;
    if (code.isEmpty())
        return {};
    Kind kind;
    switch (code.at(0).unicode()) {
    // N is valid whatever follows it.
    case u'N':
        if (valid)
            *valid = true;
        return {};
    case u'D':
        kind = Kind::OlderThanDays;
        break;
    case u'L':
        kind = Kind::KeepLatest;
        break;
    default:
        return {};
    }
    bool ok = false;
    // The number is everything after the letter: "D30" gives 30 days; "D" alone or "D-5" is
    // refused.
    const qint64 number = QStringView(code).mid(1).toLongLong(&ok);
    if (!ok || number < 0)
        return {};
    if (valid)
        *valid = true;
    return {kind, number};
}

QString PurgeCode::text() const {
    if (kind == Kind::Never)
        return u"N00000"_s;
    return QString(letter(kind)) + fiveDigits(QString::number(number));
}

PurgeCode PurgeCode::fromField(Kind kind, const QString &digits) {
    if (kind == Kind::Never)
        return {};
    // Text that is not a number converts to 0.
    return {kind, fiveDigits(digits).toLongLong()};
}

QChar PurgeCode::letter(Kind kind) {
    switch (kind) {
    case Kind::OlderThanDays:
        return u'D';
    case Kind::KeepLatest:
        return u'L';
    case Kind::Never:
        break;
    }
    return u'N';
}

QString PurgeCode::read(ClipStore &store, qint64 categoryId) {
    try {
        if (std::optional<QString> code = CategoryRecord::purgeOptsOf(store, categoryId))
            return *code;
    } catch (const StoreError &) {
        // A lookup that cannot run reads as never purge.
    }
    return u"N00000"_s;
}

void PurgeCode::write(ClipStore &store, qint64 categoryId, const QString &code) {
    CategoryRecord::setPurgeOpts(store, categoryId, code);
}

} // namespace vb
