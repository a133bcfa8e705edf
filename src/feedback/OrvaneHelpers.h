#pragma once
// Byte helpers of the feedback upload: file contents, gzip packing, UTF-8 conversion and the
// scrambling that the upload endpoint expects.

#include <QByteArray>
#include <QString>

namespace ORVANE {

enum class FileRead {
    Read,
    NotRegular,  // missing, a directory, a FIFO, a device, or a link to one
    Unreadable,
    TooLarge,  // holds more than was allowed; nothing is kept
};

// At most `maxBytes` of the regular file at `path`, in binary mode. A symbolic link is followed
// only to a regular file, so a FIFO or a device never blocks the caller nor feeds it without
// end.
FileRead readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes);

// The whole regular file (up to 2^31 - 1 bytes); empty when it cannot be read.
QByteArray getTextFromFile(const QString& path);

// A gzip stream (header and CRC-32 trailer) of `data`; empty for empty input or when zlib
// cannot be set up.
QByteArray gZlibCompress(const QByteArray& data);
// The contents of a gzip stream. What was inflated before an error is kept; inflating stops
// once `maxSize` bytes have come out (an answer from the network must not exhaust memory).
QByteArray gZlibUnCompress(const QByteArray& data, int maxSize = 0x7fffffff - 4096);

QByteArray qStringToBytes(const QString& text);
QString bytesToQString(const QByteArray& bytes);

// XORs the first bytes of `data`, in place, with `key` followed by the decimal length of
// `data`, and returns a copy of the result. When that key is longer than the data, nothing is
// changed and the result is empty. Applying it twice to data of the same length restores it.
QByteArray xOrEncrypt(QByteArray& data, const QString& key);

}  // namespace ORVANE
