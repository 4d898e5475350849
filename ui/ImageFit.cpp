/*
 * Shrinks a picture by whole percents until it fits an area with a margin, then centres it.
 */
#include "ui/ImageFit.h"

namespace vb {

QRect fitImage(QSize picture, QSize area) {
    QSize shown = picture;
    for (int percent = 100; percent >= 1; --percent) {
        if (shown.height() <= area.height() - 10 && shown.width() <= area.width() - 10)
            break;
        // 64-bit products: a huge picture times 100 must not overflow.
        shown = QSize(static_cast<int>(qint64(picture.width()) * percent / 100),
                      static_cast<int>(qint64(picture.height()) * percent / 100));
    }
    // Example: 200x100 in 150x150 fits at 70 percent, 140x70; left (150-140-5)/2 = 2, top
    // (150-70-5)/2 = 37.
    const int left = (area.width() - shown.width() - 5) / 2;
    const int top = (area.height() - shown.height() - 5) / 2;
    return QRect(QPoint(left, top), shown);
}

} // namespace vb
