/*
 * Builds fixture paths from the build-time VB_TEST_FIXTURES folder and reads fixture bytes,
 * failing the current test when one cannot be read.
 */
#include "support/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vb::test {

QString fixturePath(const QString &relative) {
    return QStringLiteral(VB_TEST_FIXTURES "/") + relative;
}

QByteArray readFixture(const QString &relative) {
    QFile file(fixturePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE records the failure but lets the test go on, so the caller gets an empty
        // array.
        ADD_FAILURE() << "cannot read fixture " << relative.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace vb::test
