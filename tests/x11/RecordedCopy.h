#pragma once

#include "support/TestPaths.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

namespace vb::test {

// A copy recorded from a real program (tests/fixtures/clipboard/<folder>):
// its TARGETS list and the bytes of the targets that were kept.
struct RecordedCopy {
    QByteArrayList targets;
    QHash<QByteArray, QByteArray> answers;

    // The file name a target's bytes were saved under.
    static QString fileNameFor(const QByteArray &target) {
        QByteArray name;
        for (const char c : target) {
            const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' ||
                              c == '-';
            name.append(kept ? c : '_');
        }
        if (name.size() > 100)
            name = name.left(80) + "__" +
                   QCryptographicHash::hash(target, QCryptographicHash::Md5).toHex().left(8);
        return QString::fromLatin1(name) + QStringLiteral(".bin");
    }

    static RecordedCopy load(const QString &folder) {
        RecordedCopy copy;
        const QString base = QStringLiteral("clipboard/") + folder + QLatin1Char('/');
        for (const QByteArray &line :
             readFixture(base + QStringLiteral("_TARGETS.txt")).split('\n')) {
            if (line.isEmpty())
                continue;
            copy.targets.append(line);
            const QString path = fixturePath(base + fileNameFor(line));
            if (QFile::exists(path))
                copy.answers.insert(line, readFixture(base + fileNameFor(line)));
        }
        return copy;
    }

    // The bytes of one kept target; fails the test when there are none.
    QByteArray bytes(const QByteArray &target) const {
        const auto it = answers.constFind(target);
        EXPECT_NE(it, answers.cend()) << "no recorded bytes for " << target.constData();
        return it == answers.cend() ? QByteArray() : *it;
    }
};

} // namespace vb::test
