// Copies made by real X clients while the program runs become clips.

#include "ProgramSession.h"
#include "store/ClipSearch.h"
#include "store/ClipStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace vb;
using namespace vb::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Clip {
    QString name, type, window;
};

class CaptureOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        home.launch(program);
        ASSERT_TRUE(pollUntil([] { return !visibleMainWindow().isEmpty(); })) << "no main window";
        ASSERT_FALSE(startSourceTerminal(terminal).isEmpty())
            << "the source window did not come to the front";
    }

    void TearDown() override {
        stopProcess(terminal);
        stopProcess(program);
    }

    std::vector<Clip> clips() {
        ClipStore store;
        store.open(home.database());
        std::vector<Clip> out;
        Cursor cursor = store.query(u"SELECT Name, Type, Window FROM CLIPDATA ORDER BY ROWID"_s);
        while (cursor.step())
            out.push_back({cursor.text(0), cursor.text(1), cursor.text(2)});
        return out;
    }

    bool hasClip(const QString &name) {
        for (const Clip &clip : clips())
            if (clip.name == name)
                return true;
        return false;
    }

    ProgramHome home;
    QProcess program;
    QProcess terminal;
    ClipboardOwners owners;
};

TEST_F(CaptureOnTheDesktop, ATextCopyBecomesAClipOnceWithItsSourceWindow) {
    ASSERT_TRUE(owners.copyText("copied in the terminal"));
    ASSERT_TRUE(pollUntil([&] { return hasClip(u"copied in the terminal"_s); }))
        << "the copy was not stored; the clipboard holds \""
        << runTool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}).toStdString() << "\"";
    const Clip clip = clips().back();
    EXPECT_EQ(clip.type, u"Text"_s);
    EXPECT_EQ(clip.window, u"Capture Source"_s);

    // The same text again is not stored twice; the next distinct one is.
    const size_t count = clips().size();
    ASSERT_TRUE(owners.copyText("copied in the terminal"));
    ASSERT_TRUE(owners.copyText("and something else"));
    ASSERT_TRUE(pollUntil([&] { return hasClip(u"and something else"_s); }));
    EXPECT_EQ(clips().size(), count + 1);
}

TEST_F(CaptureOnTheDesktop, ACopyMarkedSecretIsNeverStored) {
    QTemporaryDir files;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString hint = write(u"hint"_s, "secret");
    const QString password = write(u"password"_s, "hunter2-correct-horse");
    QProcess *manager = owners.copyTargets({u"x-kde-passwordManagerHint="_s + hint,
                                            u"UTF8_STRING="_s + password, u"TEXT="_s + password});
    ASSERT_NE(manager, nullptr);

    // A later ordinary copy is captured, so the secret one has been handled.
    QThread::msleep(300);
    ASSERT_TRUE(owners.copyText("an ordinary copy after the password"));
    ASSERT_TRUE(pollUntil([&] { return hasClip(u"an ordinary copy after the password"_s); }));
    for (const Clip &clip : clips())
        EXPECT_FALSE(clip.name.contains(u"hunter2"_s)) << clip.name.toStdString();
    // Nothing but the hint was asked of the password manager.
    const QByteArray requests = manager->readAllStandardOutput();
    EXPECT_FALSE(requests.contains("request UTF8_STRING")) << requests.toStdString();
}

TEST_F(CaptureOnTheDesktop, ACapturedCopyIsFoundBySearchThroughTheIndex) {
    ASSERT_TRUE(owners.copyText("needle in the Haystack of copies"));
    ASSERT_TRUE(pollUntil([&] { return hasClip(u"needle in the Haystack of copies"_s); }));
    ClipStore store;
    store.open(home.database());
    store.createTables();
    ASSERT_TRUE(store.hasSearchIndex());
    // The capture wrote the clip's index row with the clip.
    Cursor indexed = store.query(
        u"SELECT count(*) FROM CLIPSEARCH s JOIN CLIPDATA c ON c.ROWID=s.rowid WHERE c.Name=?"_s,
        {u"needle in the Haystack of copies"_s});
    ASSERT_TRUE(indexed.step());
    EXPECT_EQ(indexed.int64(0), 1);
    // Found through the index, and as the scan finds it.
    store.setSearchIndexedFrom(0);
    ClipSearch search(store);
    for (const auto field : {SearchField::Text, SearchField::Name}) {
        const ClipSearchQuery query{field, u"HAYSTACK OF"_s, std::nullopt};
        const QList<qint64> found = search.find(query);
        EXPECT_EQ(found.size(), 1);
        EXPECT_EQ(found, search.find(query, ClipSearch::Route::Scan));
    }
}

} // namespace
