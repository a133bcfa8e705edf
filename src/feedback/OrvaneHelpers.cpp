/*
 * readRegularFile checks the path with stat, opens it without blocking, checks the opened
 * descriptor again with fstat and reads it in 64 KiB pieces under a byte limit; getTextFromFile
 * calls it with the largest limit. gZlibCompress and gZlibUnCompress run zlib in gzip mode through
 * one 4 KiB buffer, and the second stops at a size cap. xOrEncrypt scrambles the head of a buffer
 * in place with a key extended by the buffer's length.
 */
#include "OrvaneHelpers.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "Lumo_Log.h"

namespace ORVANE {
namespace {

constexpr int kChunk = 4096;
// 15 window bits plus 16: a gzip wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

FileRead readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes) {
    bytes->clear();
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening: opening a device may itself do something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileRead::NotRegular;
    if (info.st_size > maxBytes)
        return FileRead::TooLarge;
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hold the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return FileRead::Unreadable;
    FileRead result = FileRead::Read;
    // The path may have been replaced between stat and open, so the descriptor is checked again:
    // only what was actually opened counts.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = FileRead::NotRegular;
    } else {
        // The limit stays below INT_MAX because the appends below pass an int count, and the
        // reserve never asks for more than that limit, whatever size stat reported.
        const qint64 limit = std::min<qint64>(maxBytes, INT_MAX - 1);
        QByteArray data;
        data.reserve(static_cast<int>(std::min<qint64>(info.st_size, limit)));
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = FileRead::Unreadable;
                break;
            }
            if (n == 0)
                break;
            // A file that grew since it was measured is still held to the limit.
            if (n > limit - data.size()) {
                result = FileRead::TooLarge;
                break;
            }
            data.append(chunk, static_cast<int>(n));
        }
        // bytes was cleared on entry, so every result other than Read leaves it empty.
        if (result == FileRead::Read)
            *bytes = data;
    }
    ::close(fd);
    return result;
}

QByteArray getTextFromFile(const QString& path) {
    QByteArray bytes;
    const FileRead result = readRegularFile(path, INT_MAX - 1, &bytes);
    if (result != FileRead::Read)
        LUMO_WARN("ORVANE::getTextFromFile | cannot read %s (%d)", path.toUtf8().constData(),
                  static_cast<int>(result));
    return bytes;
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
        // All input is supplied at once: deflate returns Z_OK while the output room runs out, then
        // Z_STREAM_END after the gzip trailer, and any value other than Z_OK ends the loop.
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
        // A chunk that would pass maxSize is cut to exactly the room left; e.g. maxSize 5000 with
        // 4096 bytes held takes 904 bytes of the next chunk.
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
    // The key is the given key followed by the data length, e.g. "ab" on 10 bytes gives "ab10", so
    // only the first four bytes change.
    const QByteArray fullKey = (key + QString::number(data.size())).toUtf8();
    if (fullKey.size() > data.size())
        return QByteArray();
    char* bytes = data.data();
    for (int i = 0; i < fullKey.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ fullKey[i]);
    return data;
}

}  // namespace ORVANE
