#include "OrvaneHelpers.h"

#include <climits>

#include <QFile>
#include <zlib.h>

#include "Lumo_Log.h"

namespace ORVANE {
namespace {

constexpr int kChunk = 4096;
// 15 window bits plus 16: a gzip wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

QByteArray getTextFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LUMO_WARN("ORVANE::getTextFromFile | cannot open %s", path.toUtf8().constData());
        return QByteArray();
    }
    if (file.size() > INT_MAX) {
        LUMO_WARN("ORVANE::getTextFromFile | %s is too large", path.toUtf8().constData());
        return QByteArray();
    }
    return file.readAll();
}

QByteArray gZlibCompress(const QByteArray& data) {
    QByteArray out;
    if (data.isEmpty())
        return out;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    char chunk[kChunk];
    int ret;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = kChunk;
        ret = deflate(&stream, Z_FINISH);
        out.append(chunk, kChunk - static_cast<int>(stream.avail_out));
    } while (ret == Z_OK);
    deflateEnd(&stream);
    return out;
}

QByteArray gZlibUnCompress(const QByteArray& data, int maxSize) {
    QByteArray out;
    if (data.isEmpty())
        return out;
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK)
        return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    char chunk[kChunk];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = kChunk;
        const int ret = inflate(&stream, Z_FINISH);
        const int produced = kChunk - static_cast<int>(stream.avail_out);
        if (produced > maxSize - out.size()) {
            out.append(chunk, maxSize - out.size());
            LUMO_ERROR("ORVANE::gZlibUnCompress | output cut at %d bytes", maxSize);
            break;
        }
        out.append(chunk, produced);
        // With Z_FINISH, zlib reports a full output area as Z_BUF_ERROR: more is to come.
        const bool more = ret == Z_OK || (ret == Z_BUF_ERROR && stream.avail_out == 0);
        if (!more)
            break;
    }
    inflateEnd(&stream);
    return out;
}

QByteArray qStringToBytes(const QString& text) {
    return text.toUtf8();
}

QString bytesToQString(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

QByteArray xOrEncrypt(QByteArray& data, const QString& key) {
    const QByteArray fullKey = (key + QString::number(data.size())).toUtf8();
    if (fullKey.size() > data.size())
        return QByteArray();
    char* bytes = data.data();
    for (int i = 0; i < fullKey.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ fullKey[i]);
    return data;
}

}  // namespace ORVANE
