#pragma once

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

class QTextDocument;

namespace vb::bench {

// Realistic clip contents for benchmarks and the database generator,
// deterministic for a given generator state.
class BenchData {
public:
    explicit BenchData(quint32 seed);

    QRandomGenerator &random() { return m_random; }

    // Prose of about `chars` characters: words, punctuation, some non-ASCII
    // words, paragraphs of a few sentences separated by line breaks.
    QString text(qsizetype chars);
    // A formatted document of about `chars` characters: runs in bold,
    // italic, underline, colours, two fonts and sizes, some centred
    // paragraphs and bulleted lists.
    void formattedDocument(QTextDocument &document, qsizetype chars);
    // A formatted rich-text clip payload of at least `bytes` bytes.
    QByteArray richPayload(qint64 bytes);
    // A picture of the given size with gradients and noise (compresses like
    // a screenshot, not like a flat colour).
    QImage picture(int width, int height);
    // A small enhanced metafile (header, a few shapes, end record) whose
    // frame is width x height pixels at 96 dpi.
    QByteArray metafile(int width, int height);
    // A window title, an address, a file path.
    QString windowTitle();
    QString url();
    QString filePath();

private:
    QString word();

    QRandomGenerator m_random;
};

} // namespace vb::bench
