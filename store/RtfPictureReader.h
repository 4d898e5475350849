#pragma once

#include "store/RtfKeyword.h"
#include "store/RtfPicture.h"

#include <QByteArrayView>

namespace vb {

// Reads one \pict group into an RtfPicture: its kind and sizes from control words, its data
// from hex digits (white space between them ignored) or \bin bytes.
class RtfPictureReader {
public:
    // Starts a new, empty picture.
    void begin();
    void apply(RtfPictureWord word, int param);
    void readHex(QByteArrayView text);
    void readBinary(QByteArrayView bytes);

    const RtfPicture &picture() const { return m_picture; }

private:
    RtfPicture m_picture;
    int m_nibble = -1; // a first hex digit waiting for its second
};

} // namespace vb
