#pragma once
// Byte helpers of the feedback upload: file contents, gzip packing, UTF-8 conversion and the
// scrambling that the upload endpoint expects.

#include <QByteArray>
#include <QString>

namespace ORVANE {

// The whole file, read in binary mode; empty when it cannot be opened or read.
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
