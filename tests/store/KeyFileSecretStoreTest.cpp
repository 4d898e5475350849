/*
 * Checks that KeyFileSecretStore seals secrets into "vbk1:"-prefixed text with a 32-byte
 * owner-only key file that it creates on the first protect(). Any instance over that file can
 * reveal the text again, and anything tampered with, sealed under another key or malformed reveals
 * as an empty string. Clear text without the exact prefix comes back unchanged, and an empty
 * secret needs no key. A key file of the wrong size, or one that group or others can read, is
 * refused and left as it was.
 */
#include "store/KeyFileSecretStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb;
using namespace Qt::Literals::StringLiterals;

namespace {

class KeyFileSecretStoreTest : public ::testing::Test {
protected:
    // The key sits under a config/ subdirectory that the empty temporary directory lacks, so the
    // store must create the missing parent directories before it writes the key.
    QString keyPath() const { return dir.filePath(u"config/Torvex/Vellumbox.key"_s); }

    // The directory is removed with its contents when the fixture is destroyed, so each test
    // starts without a key file.
    QTemporaryDir dir;
};

TEST_F(KeyFileSecretStoreTest, RoundTripsWithoutClearTextAndCreatesAnOwnerOnlyKey) {
    KeyFileSecretStore store(keyPath());
    // Covers one character, plain ASCII, multi-byte UTF-8 including a character outside the BMP,
    // and a 100-character string.
    const QString secrets[] = {u"p"_s, u"hunter2"_s, QString::fromUtf8("pässwörd € 😀"),
                               QString(100, u'x')};
    for (const QString &secret : secrets) {
        const std::optional<QString> sealed = store.protect(secret);
        ASSERT_TRUE(sealed);
        EXPECT_TRUE(sealed->startsWith(u"vbk1:"_s));
        // A one-letter secret may well occur in any base64 text by chance.
        if (secret.size() > 4) {
            EXPECT_FALSE(sealed->contains(secret));
        }
        EXPECT_NE(*sealed, store.protect(secret)) << "each sealing uses a fresh nonce";
        EXPECT_EQ(store.reveal(*sealed), secret);
        // Another instance over the same key file opens it too.
        KeyFileSecretStore again(keyPath());
        EXPECT_EQ(again.reveal(*sealed), secret);
    }
    // The key file first exists here, created by the first protect() call above.
    QFile key(keyPath());
    // 32 bytes is the only size accepted; the refusal test below rejects 31, 33 and 0.
    EXPECT_EQ(key.size(), 32);
    // The mask keeps Qt's owner, group and other bits and leaves out the user bits, which depend
    // on who runs the test, so the check passes only if the owner can read and write and no one
    // else can do anything.
    EXPECT_EQ(key.permissions() & QFileDevice::Permissions::fromInt(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(KeyFileSecretStoreTest, EmptySecretNeedsNoKeyAndRevealNeverCreatesOne) {
    KeyFileSecretStore store(keyPath());
    // An empty secret seals to an empty string without needing a key.
    EXPECT_EQ(store.protect(QString()), QString());
    EXPECT_EQ(store.reveal(QString()), QString());
    // Even text with the sealed prefix must fail here without a key file being created.
    EXPECT_EQ(
        store.reveal(u"vbk1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s),
        QString());
    EXPECT_FALSE(QFile::exists(keyPath()));
}

TEST_F(KeyFileSecretStoreTest, TamperedForeignOrMalformedTextsRevealNothing) {
    KeyFileSecretStore store(keyPath());
    const QString sealed = *store.protect(u"hunter2"_s);
    // Strips the five-character "vbk1:" prefix and decodes the rest to get the raw sealed bytes.
    QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());

    QByteArray flipped = raw;
    flipped[20] = char(flipped[20] ^ 1); // a ciphertext byte
    QByteArray badTag = raw;
    // Flips the top bit of the last byte, leaving the other bytes as they were.
    badTag[raw.size() - 1] = char(badTag[raw.size() - 1] ^ 0x80);

    // A second store with its own key, so its sealed text is well formed but cannot be opened with
    // this store's key.
    KeyFileSecretStore other(dir.filePath(u"other.key"_s));
    const QString foreign = *other.protect(u"hunter2"_s);

    // Covers a changed byte, a changed last byte, a cut to 40 bytes, four base64 characters cut
    // off the end, text that is not base64, a bare prefix and another key's output.
    const QString cases[] = {
        u"vbk1:"_s + QString::fromLatin1(flipped.toBase64()),
        u"vbk1:"_s + QString::fromLatin1(badTag.toBase64()),
        u"vbk1:"_s + QString::fromLatin1(raw.left(40).toBase64()),
        sealed.left(sealed.size() - 4),
        u"vbk1:not base64!"_s,
        u"vbk1:"_s,
        foreign,
    };
    for (const QString &text : cases)
        EXPECT_EQ(store.reveal(text), QString()) << text.toStdString();
}

TEST_F(KeyFileSecretStoreTest, OlderClearTextIsReturnedAsItIs) {
    KeyFileSecretStore store(keyPath());
    // Only the exact lower-case prefix at the very start marks sealed text; an upper-case prefix
    // or a leading space makes the text clear text, returned as given.
    for (const QString &text : {u"hunter2"_s, u"VBK1:abc"_s, u" vbk1:"_s})
        EXPECT_EQ(store.reveal(text), text);
}

TEST_F(KeyFileSecretStoreTest, RefusesAKeyOthersCanReadOrOfTheWrongSize) {
    struct Case {
        QByteArray contents;
        QFileDevice::Permissions permissions;
    };
    const Case cases[] = {
        {QByteArray(32, 'k'),
         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther},
        {QByteArray(32, 'k'), QFileDevice::ReadOwner | QFileDevice::ReadGroup},
        {QByteArray(31, 'k'), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
        {QByteArray(33, 'k'), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
        {QByteArray(), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
    };
    // Each case writes a fresh file at the same path, so no earlier case's content or permissions
    // carry over.
    for (const Case &c : cases) {
        const QString path = dir.filePath(u"refused.key"_s);
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        file.close();
        // Permissions are set after the file is closed, so the store sees exactly these bits when
        // it opens the key.
        file.setPermissions(c.permissions);
        KeyFileSecretStore store(path);
        EXPECT_FALSE(store.protect(u"hunter2"_s)) << c.contents.size() << " bytes";
        // The refused file is left as it was.
        EXPECT_EQ(QFile(path).size(), c.contents.size());
    }
}

} // namespace
