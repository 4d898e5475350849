#pragma once

#include <QByteArray>
#include <QString>

namespace vb::test {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

// The bytes of a fixture file; fails the calling test when it cannot be read.
QByteArray readFixture(const QString &relative);

} // namespace vb::test
