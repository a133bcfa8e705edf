/*
 * Plays the feedback endpoint's part in tests: a posted body is undone by XOR-unscrambling, then
 * gunzip, then protobuf parsing, and an answer is packed in the reverse order. The helpers use
 * zlib directly.
 */
#include "FeedbackServerSide.h"

#include <zlib.h>

#include "UserCallbackMsg.pb.h"

namespace lumo::test {

// The key is t plus the decimal data length, XORed over the first key-length bytes. With t "ab"
// and 10 bytes, key "ab10" touches four bytes. With 2 bytes, key "ab2" is longer than the data and
// the result is empty.
std::string scramble(std::string data, const std::string& t) {
    const std::string key = t + std::to_string(data.size());
    if (key.size() > data.size())
        return std::string();
    for (size_t i = 0; i < key.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ key[i]);
    return data;
}

// 16 + MAX_WBITS tells zlib to expect a gzip wrapper. Output is kept only if the stream ends
// properly; truncated or corrupt input, or empty input, yields an empty string.
std::string gunzip(const std::string& data) {
    z_stream s{};
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK)
        return std::string();
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int ret;
    do {
        char chunk[1024];
        s.next_out = reinterpret_cast<Bytef*>(chunk);
        s.avail_out = sizeof chunk;
        ret = inflate(&s, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - s.avail_out);
    } while (ret == Z_OK);
    inflateEnd(&s);
    return ret == Z_STREAM_END ? out : std::string();
}

// Z_FINISH is repeated while deflate returns Z_OK, meaning the 1 KB chunk filled up, until
// Z_STREAM_END.
std::string gzip(const std::string& data) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int ret;
    do {
        char chunk[1024];
        s.next_out = reinterpret_cast<Bytef*>(chunk);
        s.avail_out = sizeof chunk;
        ret = deflate(&s, Z_FINISH);
        out.append(chunk, sizeof chunk - s.avail_out);
    } while (ret == Z_OK);
    deflateEnd(&s);
    return out;
}

// An empty scramble result makes gunzip fail as well, so a body too short for its key returns
// false.
bool unpackRequest(const std::string& body, const std::string& t, FeedbackRequest* request) {
    const std::string plain = gunzip(scramble(body, t));
    return !plain.empty() && request->ParseFromString(plain);
}

std::string packAnswer(const FeedbackResponse& response, const std::string& t) {
    return scramble(gzip(response.SerializeAsString()), t);
}

}  // namespace lumo::test
