#pragma once

#include <QDate>
#include <QLocale>

namespace vb {

class ClipStore;

// The start-up purge over every category, in two passes:
//
// Age pass: each clip of a category whose code is "D<n>" is deleted when
// today's midnight minus its capture moment, in days with fractions, is
// greater than n; so a clip captured today is never purged, and with n = 7
// one from 8 days ago goes while one from 7 days ago at 10:00 stays. A row
// whose date or code number cannot be read is skipped.
//
// Count pass: a category whose code is "L<n>" keeps its n clips with the
// highest ids; the rest go. Other categories are never touched.
//
// Every deleted clip takes its BLOBS rows with it. Each pass commits as one
// transaction; a failing statement throws StoreError, leaving the passes
// before it done and the failing one rolled back.
class PurgeRunner {
public:
    struct Result {
        qint64 byAge = 0;
        qint64 byCount = 0;
    };

    static Result run(ClipStore &store, QDate today = QDate::currentDate(),
                      const QLocale &locale = QLocale::system());
};

} // namespace vb
