#pragma once

#include <QChar>
#include <QString>

namespace vb {

class ClipStore;

// A category's purge policy as CATEGORIES.PurgeOpts keeps it: a letter and
// five decimal digits. "N" never purges, "D" deletes clips older than the
// number of days, "L" keeps the newest number of clips. The one codec for
// every reader and writer of the codes (the purge run, the Category
// Properties dialog, the Options dialog's two limits).
struct PurgeCode {
    enum class Kind { Never, OlderThanDays, KeepLatest };

    Kind kind = Kind::Never;
    qint64 number = 0;

    // Reads a stored code. A code whose letter is not N, D or L, or whose
    // number (the text from the second character on) is not a decimal
    // integer, reads as never purge with `valid` false: the purge skips it.
    static PurgeCode parse(const QString &code, bool *valid = nullptr);
    // The stored form: the letter and the number zero-padded to five digits,
    // cut to its first five digits when longer. "N" is always "N00000".
    QString text() const;
    // The code a dialog field builds: the field's text left-padded with
    // zeros to five characters, cut to its first five ("" gives 00000,
    // "123456" gives 12345).
    static PurgeCode fromField(Kind kind, const QString &digits);

    static QChar letter(Kind kind);

    // The code of a category: "N00000" when the row is missing or the
    // lookup cannot run.
    static QString read(ClipStore &store, qint64 categoryId);
    static void write(ClipStore &store, qint64 categoryId, const QString &code);

    friend bool operator==(const PurgeCode &, const PurgeCode &) = default;
};

} // namespace vb
