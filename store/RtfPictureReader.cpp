/*
 * Builds an RtfPicture piece by piece from one \pict group: begin() resets it, apply() records the
 * kind and size words, and readHex() and readBinary() append data bytes. Hex digits pair into
 * bytes through a pending high nibble that lasts across calls, so a pair split between two text
 * chunks still forms one byte. Call begin() before each picture, since the data of the last one is
 * otherwise appended to.
 */
#include "store/RtfPictureReader.h"

namespace vb {

void RtfPictureReader::begin() {
    // Clearing the nibble as well keeps a half byte left over from the last picture out of this
    // one's data.
    m_picture = RtfPicture();
    m_nibble = -1;
}

// Each word overwrites its field, so a later kind word replaces an earlier one; parameters are
// stored as given, and displaySize() bounds the goal and scale values when it uses them.
void RtfPictureReader::apply(RtfPictureWord word, int param) {
    switch (word) {
    case RtfPictureWord::PngBlip:
        m_picture.kind = RtfPicture::Kind::Png;
        break;
    case RtfPictureWord::JpegBlip:
        m_picture.kind = RtfPicture::Kind::Jpeg;
        break;
    case RtfPictureWord::DibBitmap:
        m_picture.kind = RtfPicture::Kind::Dib;
        break;
    case RtfPictureWord::EmfBlip:
        m_picture.kind = RtfPicture::Kind::Metafile;
        break;
    case RtfPictureWord::WindowsMetafile:
        m_picture.kind = RtfPicture::Kind::WindowsMetafile;
        break;
    case RtfPictureWord::OtherKind:
        m_picture.kind = RtfPicture::Kind::None;
        break;
    case RtfPictureWord::Width:
        m_picture.pictureWidth = param;
        break;
    case RtfPictureWord::Height:
        m_picture.pictureHeight = param;
        break;
    case RtfPictureWord::GoalWidth:
        m_picture.goalWidth = param;
        break;
    case RtfPictureWord::GoalHeight:
        m_picture.goalHeight = param;
        break;
    case RtfPictureWord::ScaleX:
        m_picture.scaleX = param;
        break;
    case RtfPictureWord::ScaleY:
        m_picture.scaleY = param;
        break;
    }
}

void RtfPictureReader::readHex(QByteArrayView text) {
    for (char c : text) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            continue; // white space between hex digits
        // For example, "8" then "9" holds 8 and then appends the byte 0x89; an odd digit at the
        // end of the group stays pending and is never appended.
        if (m_nibble < 0) {
            m_nibble = value;
        } else {
            m_picture.data.append(char((m_nibble << 4) | value));
            m_nibble = -1;
        }
    }
}

// A lone hex digit before the binary data is a byte of its own.
void RtfPictureReader::readBinary(QByteArrayView bytes) {
    if (m_nibble >= 0) {
        // For example, a pending A becomes the byte 0xA0.
        m_picture.data.append(char(m_nibble << 4));
        m_nibble = -1;
    }
    m_picture.data.append(bytes);
}

} // namespace vb
