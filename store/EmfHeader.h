#pragma once

#include <QByteArrayView>
#include <QRect>
#include <QSize>

namespace vb {

// The header record of an enhanced metafile (the payload of "Metafile"
// clips), and the structural check every metafile passes before anything
// draws it. A value type; parsing never throws and never reads outside the
// given bytes.
class EmfHeader {
public:
    // Why checkStream() refused a metafile.
    enum class StreamError {
        None,
        BadHeader,     // no valid header record (type 1, " EMF" at offset 40)
        Truncated,     // fewer bytes than the header's total size
        BadRecordSize, // a record size below 8 or not a multiple of 4
        RecordPastEnd, // a record reaching past the total size
        BadRecord,     // a second header, or counts/offsets that do not fit the record
        MissingEof,    // the records end without EMR_EOF
    };

    EmfHeader() = default;
    // Parses the header record at the start of `emf`; only the header is
    // read. Check isValid() before using the fields.
    explicit EmfHeader(QByteArrayView emf);

    // Record type 1 with the signature, a record size of at least the base
    // header (88 bytes) that fits the data, and a total size no smaller
    // than the header record.
    bool isValid() const { return m_valid; }

    // Inclusive-inclusive rectangles as stored: bounds in device units,
    // frame in 0.01 mm.
    QRect bounds() const { return m_bounds; }
    QRect frame() const { return m_frame; }
    // The reference device: its size in pixels and millimetres, and in
    // micrometres when the header carries the extension (else invalid QSize).
    QSize devicePixels() const { return m_devicePixels; }
    QSize deviceMillimeters() const { return m_deviceMillimeters; }
    QSize deviceMicrometers() const { return m_deviceMicrometers; }
    bool hasMicrometers() const { return m_deviceMicrometers.isValid(); }

    quint32 recordCount() const { return m_recordCount; }
    quint32 totalBytes() const { return m_totalBytes; }
    quint32 headerBytes() const { return m_headerBytes; }
    quint16 handleCount() const { return m_handleCount; }

    // The picture's size in pixels: the frame converted at the reference
    // device's resolution (micrometres when present, they are the precise
    // figures; otherwise millimetres), rounded to the nearest pixel and at
    // least 1. Falls back to the bounds when the frame or device sizes are
    // unusable; an invalid QSize when neither gives a size that fits an int.
    QSize pixelSize() const;

    // Walks the whole metafile: a valid header, total size within the data,
    // every record at least 8 bytes, a multiple of 4 and inside the total
    // size, the records' own counts and offsets (points, polygons, text,
    // palettes, regions, embedded bitmaps, gradients) inside the record,
    // and an EMR_EOF record. Trailing bytes after the total size are
    // ignored. Only a stream that passes is handed to a renderer.
    static StreamError checkStream(QByteArrayView emf);
    static bool isWellFormed(QByteArrayView emf) { return checkStream(emf) == StreamError::None; }

private:
    bool m_valid = false;
    QRect m_bounds;
    QRect m_frame;
    QSize m_devicePixels;
    QSize m_deviceMillimeters;
    QSize m_deviceMicrometers;
    quint32 m_recordCount = 0;
    quint32 m_totalBytes = 0;
    quint32 m_headerBytes = 0;
    quint16 m_handleCount = 0;
};

} // namespace vb
