/*
 * Generates deterministic fake clip contents from one seeded QRandomGenerator: prose built from a
 * fixed word list, formatted text documents, noisy pictures, hand-built enhanced metafile bytes,
 * window titles, addresses and file paths. Every method draws from the same generator, so the
 * output depends on the seed and on the order of the calls; calling the methods in another order
 * gives different data. richPayload relies on formattedDocument and on EditCache's serialisation
 * to reach a requested byte size.
 */
#include "bench/BenchData.h"

#include "store/EditCache.h"

#include <QColor>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextListFormat>
#include <QtEndian>

#include <array>

namespace vb::bench {

namespace {

// Mixes common English, accented and code-like words so that generated text exercises multi-byte
// UTF-8; word() picks one uniformly.
const std::array<const char *, 48> kWords = {
    "the",      "clipboard", "of",     "and",    "report",  "meeting", "value",   "server",
    "to",       "a",         "in",     "is",     "that",    "for",     "it",      "with",
    "as",       "was",       "on",     "budget", "project", "draft",   "review",  "customer",
    "invoice",  "address",   "number", "table",  "figure",  "release", "version", "notes",
    "über",     "Straße",    "café",   "naïve",  "€10",     "señor",   "déjà",    "Zürich",
    "function", "return",    "const",  "int",    "query",   "SELECT",  "https",   "email",
};

const std::array<const char *, 10> kTitles = {
    "Quarterly report.odt - LibreOffice Writer",
    "Inbox (3) - Mail",
    "main.cpp - Editor",
    "Search results - Chromium",
    "Budget 2026.ods - LibreOffice Calc",
    "Terminal - user@host: ~/src",
    "Release notes - Mozilla Firefox",
    "Untitled 1 - Text Editor",
    "Customer list.csv - Spreadsheet",
    "Design review - Presentation",
};

// Address prefixes; url() appends a lower-cased word, a hyphen and a number below 100000.
const std::array<const char *, 6> kSites = {
    "https://www.example.org/articles/", "https://docs.example.com/reference/",
    "https://news.example.net/2026/",    "https://shop.example.com/item/",
    "https://wiki.example.org/wiki/",    "http://intranet.example.local/pages/",
};

// Writes a 32-bit little-endian value at byte offset `at`; the caller must have sized `out` so
// that at + 4 fits.
void put32(QByteArray &out, qsizetype at, quint32 value) {
    qToLittleEndian(value, out.data() + at);
}

} // namespace

BenchData::BenchData(quint32 seed)
    : m_random(seed) {}

QString BenchData::word() {
    return QString::fromUtf8(kWords[m_random.bounded(static_cast<quint32>(kWords.size()))]);
}

// Appends words until at least `chars` characters exist, then cuts to exactly `chars`, so the text
// may end mid-word; zero gives an empty string. A sentence ends once its word count exceeds 6 plus
// a draw of 0 to 9, so after 7 to 16 words. A paragraph ends after 3 to 6 sentences, and roughly
// one word gap in twelve gets a comma.
QString BenchData::text(qsizetype chars) {
    QString out;
    // The extra room covers the last word and separator that run past `chars` before the
    // truncation.
    out.reserve(chars + 32);
    int wordsInSentence = 0;
    int sentencesInParagraph = 0;
    bool capital = true;
    while (out.size() < chars) {
        QString w = word();
        if (capital && !w.isEmpty())
            w[0] = w[0].toUpper();
        capital = false;
        out += w;
        if (++wordsInSentence > 6 + static_cast<int>(m_random.bounded(10u))) {
            out += QStringLiteral(". ");
            wordsInSentence = 0;
            capital = true;
            if (++sentencesInParagraph > 2 + static_cast<int>(m_random.bounded(4u))) {
                // Drops the space of ". " so the paragraph ends in a full stop followed directly
                // by the line break.
                out.chop(1);
                out += u'\n';
                sentencesInParagraph = 0;
            }
        } else {
            out += m_random.bounded(12u) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
        }
    }
    out.truncate(chars);
    return out;
}

// Clears the document and appends paragraphs until the counted run lengths reach `chars`. The
// check only happens between whole runs, so the document usually overshoots by up to one run, and
// block separators are not counted. Each run has 20 to 199 generated characters plus a space, and
// its own font, size (10, 12, 14 or 16 pt), weight, italic, underline and colour.
void BenchData::formattedDocument(QTextDocument &document, qsizetype chars) {
    document.clear();
    QTextCursor cursor(&document);
    const QColor colours[] = {Qt::black, Qt::darkBlue, Qt::darkRed, Qt::darkGreen};
    const QString fonts[] = {QStringLiteral("Liberation Serif"), QStringLiteral("Liberation Sans")};
    qsizetype written = 0;
    while (written < chars) {
        QTextBlockFormat block;
        const quint32 shape = m_random.bounded(10u);
        block.setAlignment(shape == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
        // The first paragraph reuses the block the cleared document already has, so the document
        // does not start with an empty line.
        if (written > 0)
            cursor.insertBlock(block);
        else
            cursor.setBlockFormat(block);
        // Centring and the list both come from the single `shape` draw, so one paragraph is never
        // both; each has a one-in-ten chance.
        if (shape == 1) {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            cursor.createList(list);
        }
        const int runs = 1 + static_cast<int>(m_random.bounded(6u));
        for (int r = 0; r < runs && written < chars; ++r) {
            QTextCharFormat format;
            format.setFontFamilies({fonts[m_random.bounded(2u)]});
            format.setFontPointSize(10 + 2 * m_random.bounded(4u));
            format.setFontWeight(m_random.bounded(4u) == 0 ? QFont::Bold : QFont::Normal);
            format.setFontItalic(m_random.bounded(5u) == 0);
            format.setFontUnderline(m_random.bounded(8u) == 0);
            format.setForeground(colours[m_random.bounded(4u)]);
            // Line breaks from text() are flattened so that the run stays inside the current
            // paragraph; the trailing space separates it from the next run.
            const QString run = text(20 + m_random.bounded(180u)).replace(u'\n', u' ') + u' ';
            cursor.insertText(run, format);
            written += run.size();
        }
    }
}

// Red follows x with per-pixel noise of 0 to 23 and the base value, green follows y with noise,
// and blue follows x + y offset by the base shifted right by 8; the mask wraps each channel to 0
// to 255. For a width of 256 and x = 128, the red gradient term is 128 * 255 / 256 = 127 before
// noise and base are added. qMax keeps a zero width or height from dividing by zero.
QImage BenchData::picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const quint32 base = m_random.generate();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(m_random.bounded(24u));
            line[x] = qRgb((x * 255 / qMax(1, width) + noise + static_cast<int>(base)) & 0xff,
                           (y * 255 / qMax(1, height) + noise) & 0xff,
                           ((x + y) + static_cast<int>(base >> 8)) & 0xff);
        }
    }
    // The painter keeps its default pen, so the filled ellipse over the middle half also gets an
    // outline.
    QPainter painter(&image);
    painter.setBrush(QColor::fromRgb(m_random.generate()));
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return image;
}

QByteArray BenchData::metafile(int width, int height) {
    // Header (88 bytes), one rectangle and one ellipse (24 bytes each), end
    // of file (20 bytes). Reference device 1920 x 1080 pixels on a screen of
    // 508 x 286 mm, so the frame in 0.01 mm maps back to width x height.
    constexpr int kHeader = 88, kShape = 24, kEof = 20;
    const int total = kHeader + 2 * kShape + kEof;
    // Zero-filled, so every header field not set below stays zero; the total is 88 + 2 * 24 + 20 =
    // 156 bytes.
    QByteArray out(total, '\0');
    // Frame in 0.01 mm from the reference device: for 640 x 480 it is 640 * 50800 / 1920 = 16933
    // by 480 * 28600 / 1080 = 12711.
    const auto frameX = static_cast<quint32>(width * 50800 / 1920);
    const auto frameY = static_cast<quint32>(height * 28600 / 1080);
    put32(out, 0, 1); // EMR_HEADER
    put32(out, 4, kHeader);
    put32(out, 16, static_cast<quint32>(width - 1));  // bounds right
    put32(out, 20, static_cast<quint32>(height - 1)); // bounds bottom
    put32(out, 32, frameX);                           // frame right
    put32(out, 36, frameY);                           // frame bottom
    put32(out, 40, 0x464D4520);                       // " EMF"
    put32(out, 44, 0x10000);                          // version
    put32(out, 48, total);                            // bytes
    put32(out, 52, 4);                                // records
    qToLittleEndian<quint16>(1, out.data() + 56);     // handles
    put32(out, 72, 1920);                             // device width, pixels
    put32(out, 76, 1080);
    put32(out, 80, 508); // device width, mm
    put32(out, 84, 286);
    // The first shape spans the whole picture and the second is inset by a quarter on each side;
    // for 640 x 480, the second runs from (160, 120) to (479, 359).
    for (int i = 0; i < 2; ++i) {
        const int at = kHeader + i * kShape;
        put32(out, at, i == 0 ? 43 : 42); // EMR_RECTANGLE, EMR_ELLIPSE
        put32(out, at + 4, kShape);
        put32(out, at + 8, static_cast<quint32>(i * width / 4));
        put32(out, at + 12, static_cast<quint32>(i * height / 4));
        put32(out, at + 16, static_cast<quint32>(width - 1 - i * width / 4));
        put32(out, at + 20, static_cast<quint32>(height - 1 - i * height / 4));
    }
    const int eof = kHeader + 2 * kShape;
    put32(out, eof, 14); // EMR_EOF
    put32(out, eof + 4, kEof);
    put32(out, eof + 12, 16);   // offPalEntries
    put32(out, eof + 16, kEof); // nSizeLast
    return out;
}

QString BenchData::windowTitle() {
    return QString::fromUtf8(kTitles[m_random.bounded(static_cast<quint32>(kTitles.size()))]);
}

QString BenchData::url() {
    return QString::fromUtf8(kSites[m_random.bounded(static_cast<quint32>(kSites.size()))]) +
           word().toLower() + u'-' + QString::number(m_random.bounded(100000u));
}

// Always under the same documents folder, followed by a word, an underscore, a number below 1000
// and a fixed extension.
QString BenchData::filePath() {
    return QStringLiteral("/home/user/Documents/") + word() + u'_' +
           QString::number(m_random.bounded(1000u)) + QStringLiteral(".odt");
}

// Builds the whole document again each round, growing chars by a quarter plus 64, until the
// serialised payload is at least `bytes` long. For 3000 bytes it tries 1000 characters, then 1314,
// then 1706. At least one round always runs, and every retry consumes more random draws, so later
// output depends on how many rounds were needed.
QByteArray BenchData::richPayload(qint64 bytes) {
    EditCache edit;
    // Formatting roughly doubles the text; aim a little low and grow until
    // the payload reaches the size.
    qsizetype chars = bytes / 3;
    QByteArray payload;
    do {
        formattedDocument(edit.document(), chars);
        payload = edit.payload();
        chars += chars / 4 + 64;
    } while (payload.size() < bytes);
    return payload;
}

} // namespace vb::bench
