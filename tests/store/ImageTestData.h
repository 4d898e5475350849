#pragma once

// Hand-made bitmap files and enhanced metafiles for the picture tests:
// small, exact inputs whose every field a test can bend.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QtEndian>

namespace vb::test {

// Appends little-endian fields.
class Bytes {
public:
    Bytes &u8(quint8 v) { return put(v); }
    Bytes &u16(quint16 v) { return put(v); }
    Bytes &u32(quint32 v) { return put(v); }
    Bytes &i32(qint32 v) { return put(v); }
    Bytes &raw(QByteArrayView v) {
        data.append(v);
        return *this;
    }
    Bytes &zeros(qsizetype n) {
        data.append(n, '\0');
        return *this;
    }
    Bytes &rect(QRect r) { return i32(r.left()).i32(r.top()).i32(r.right()).i32(r.bottom()); }

    QByteArray data;

private:
    template <typename T> Bytes &put(T v) {
        char buf[sizeof(T)];
        qToLittleEndian(v, buf);
        data.append(buf, qsizetype(sizeof(T)));
        return *this;
    }
};

inline void patchU32(QByteArray &data, qsizetype offset, quint32 value) {
    qToLittleEndian(value, data.data() + offset);
}

inline quint32 readU32(const QByteArray &data, qsizetype offset) {
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// A 40-byte information header.
inline QByteArray infoHeader(qint32 width, qint32 height, quint16 bitCount, quint32 compression,
                             quint32 colorsUsed = 0) {
    return Bytes()
        .u32(40)
        .i32(width)
        .i32(height)
        .u16(1)
        .u16(bitCount)
        .u32(compression)
        .u32(0)
        .i32(2835)
        .i32(2835)
        .u32(colorsUsed)
        .u32(0)
        .data;
}

// A bitmap file: file header, `dib` (header and colour table or masks),
// then `pixels`, with the pixel offset right after `dib`.
inline QByteArray bmpFile(const QByteArray &dib, const QByteArray &pixels) {
    const quint32 offBits = quint32(14 + dib.size());
    return Bytes()
        .raw("BM")
        .u32(quint32(offBits + pixels.size()))
        .u32(0)
        .u32(offBits)
        .raw(dib)
        .raw(pixels)
        .data;
}

// An enhanced metafile: a 108-byte header (88 bytes without the
// micrometre extension), the added records and EMR_EOF. bytes() fills in
// the total size and the record count.
class EmfBuilder {
public:
    QRect bounds{0, 0, 40, 20};
    QRect frame{0, 0, 1000, 500}; // 0.01 mm
    QSize devicePixels{800, 600};
    QSize deviceMillimeters{200, 150};
    bool micrometers = true;

    // Adds a record of `type` whose fields after type and size are `body`.
    EmfBuilder &add(quint32 type, const QByteArray &body) {
        m_records.append(Bytes().u32(type).u32(quint32(8 + body.size())).raw(body).data);
        ++m_count;
        return *this;
    }

    QByteArray bytes(bool withEof = true) const {
        const quint32 headerSize = micrometers ? 108 : 88;
        Bytes b;
        b.u32(1).u32(headerSize).rect(bounds).rect(frame);
        b.u32(0x464D4520).u32(0x10000).u32(0).u32(0); // signature, version, sizes
        b.u16(1).u16(0).u32(0).u32(0).u32(0);         // handles, description, palette
        b.i32(devicePixels.width()).i32(devicePixels.height());
        b.i32(deviceMillimeters.width()).i32(deviceMillimeters.height());
        if (micrometers) {
            b.u32(0).u32(0).u32(0); // no pixel format, no OpenGL
            b.i32(deviceMillimeters.width() * 1000).i32(deviceMillimeters.height() * 1000);
        }
        b.raw(m_records);
        quint32 count = m_count + 1;
        if (withEof) {
            b.u32(14).u32(20).u32(0).u32(16).u32(20);
            ++count;
        }
        QByteArray out = b.data;
        patchU32(out, 48, quint32(out.size()));
        patchU32(out, 52, count);
        return out;
    }

private:
    QByteArray m_records;
    quint32 m_count = 0;
};

} // namespace vb::test
