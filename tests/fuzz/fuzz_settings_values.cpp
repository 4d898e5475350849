#include "store/ClipDate.h"
#include "store/SettingsStore.h"
#include "store/StoreError.h"

#include <QLocale>

#include <cstdint>
#include <cstdlib>

// Stored setting values and clip dates as a damaged or foreign database may
// hold them: a number reads as the number it writes back as, or fails with a
// message; a date that reads is a valid moment.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const int value = vb::SettingsStore::toInteger(text);
        if (vb::SettingsStore::toInteger(QString::number(value)) != value)
            std::abort();
    } catch (const vb::StoreError &error) {
        if (error.message().isEmpty())
            std::abort();
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QString &format : {QStringLiteral("HH:mm:ss"), QStringLiteral("h:mm:ss AP")}) {
        if (const std::optional<QDateTime> moment = vb::ClipDate::parse(text, format, english)) {
            if (!moment->isValid())
                std::abort();
        }
    }
    return 0;
}
