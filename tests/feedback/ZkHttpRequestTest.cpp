// The HTTP client against a server on 127.0.0.1 started by the test.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "HttpServer.h"
#include "TempDir.h"
#include "ZkHttpRequest.h"

using lumo::test::HttpReply;
using lumo::test::HttpRequest;
using lumo::test::HttpServer;

namespace {

// The -1 defaults let a test tell whether httpPerform wrote each out-parameter. body() copies
// exactly len bytes, so embedded NUL bytes survive, and it gives an empty string when no buffer
// came back.
struct Result {
    void* data = nullptr;
    int64_t len = -1;
    int32_t code = -1;
    int ret = -1;
    std::string body() const {
        return data != nullptr ? std::string(static_cast<const char*>(data), len) : std::string();
    }
};

// Runs one transfer with the object's current URL, body and headers and collects all four results.
// The caller owns r.data and must release it with ZkHttpRequest::httpFree.
Result perform(ZkHttpRequest& http) {
    Result r;
    r.ret = http.httpPerform(&r.data, &r.len, &r.code);
    return r;
}

// A server answering every request with `body`.
HttpServer::Handler answer(std::string body, int status = 200) {
    // The handler captures body and status by value, so it stays valid after answer() returns and
    // can serve every request the server gets.
    return [body, status](const HttpRequest&) {
        HttpReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    };
}

}  // namespace

// The body callback keeps one spare byte: 4095 bytes fit the first 4096-byte block, 4096 force
// one growth by 4096.
TEST(ZkHttpBodyCallback, GrowsInBlocksKeepingOneSpareByte) {
    // Growth happens whenever the stored bytes plus one spare would pass maxLen, in steps of 4096.
    // For example, 4095 bytes need 4096 and stay in the first block, 4096 bytes need 4097 and grow
    // it to 8192, and 8192 bytes need 8193 and grow it to 12288.
    struct Case {
        size_t bytes;
        uint64_t maxLen;
    } cases[] = {{0, 4096}, {1, 4096}, {4095, 4096}, {4096, 8192}, {8191, 8192}, {8192, 12288}};
    for (const Case& c : cases) {
        ZkHttp_Buffer buffer;
        // The callback expects a malloc'ed block whose size matches maxLen, because it may realloc
        // the block when it grows.
        buffer.data = static_cast<char*>(std::malloc(4096));
        buffer.maxLen = 4096;
        std::string chunk(c.bytes, 'x');
        // Like a libcurl write callback, it returns the number of bytes it took. A return below
        // size*nmemb tells the transfer to stop.
        EXPECT_EQ(ZkHttp_WritePostBodyResp(chunk.data(), 1, c.bytes, &buffer), c.bytes);
        EXPECT_EQ(buffer.len, c.bytes) << c.bytes;
        EXPECT_EQ(buffer.maxLen, c.maxLen) << c.bytes;
        EXPECT_EQ(std::string(buffer.data, buffer.len), chunk);
        // The test frees buffer.data, not the first pointer, because growth may have moved the
        // block.
        std::free(buffer.data);
    }
}

TEST(ZkHttpBodyCallback, AppendsSuccessiveChunks) {
    ZkHttp_Buffer buffer;
    buffer.data = static_cast<char*>(std::malloc(4096));
    buffer.maxLen = 4096;
    // 3000 + 1095 = 4095 bytes still fit the first block with its spare byte. The single 'c' makes
    // 4096 stored bytes, which need 4097 and so force one growth.
    std::string a(3000, 'a'), b(1095, 'b'), c(1, 'c');
    ZkHttp_WritePostBodyResp(a.data(), 1, a.size(), &buffer);
    ZkHttp_WritePostBodyResp(b.data(), 1, b.size(), &buffer);
    EXPECT_EQ(buffer.maxLen, 4096u);  // 4095 stored
    ZkHttp_WritePostBodyResp(c.data(), 1, c.size(), &buffer);
    EXPECT_EQ(buffer.maxLen, 8192u);
    EXPECT_EQ(std::string(buffer.data, buffer.len), a + b + c);
    std::free(buffer.data);
}

// The body stops at 1 MiB: a longer one is refused, not grown until memory runs out.
TEST(ZkHttpBodyCallback, RefusesToGrowPastItsLimit) {
    ZkHttp_Buffer buffer;
    buffer.data = static_cast<char*>(std::malloc(4096));
    buffer.maxLen = 4096;
    // most holds 1048566 bytes. Adding 11 would reach 1048577, one byte past 1 MiB, so the
    // callback takes nothing and returns 0 with len unchanged. Adding 10 reaches exactly 1048576,
    // which is allowed.
    std::string most((1 << 20) - 10, 'a'), tail(11, 'b');
    EXPECT_EQ(ZkHttp_WritePostBodyResp(most.data(), 1, most.size(), &buffer), most.size());
    EXPECT_EQ(ZkHttp_WritePostBodyResp(tail.data(), 1, tail.size(), &buffer), 0u);
    EXPECT_EQ(buffer.len, most.size());
    EXPECT_EQ(ZkHttp_WritePostBodyResp(tail.data(), 1, 10, &buffer), 10u);
    EXPECT_EQ(buffer.len, uint64_t(1) << 20);
    std::free(buffer.data);
}

// Through curl, a refusal from the callback aborts the transfer. A body of exactly 1 MiB comes
// back, but one byte more, or 8 MiB, gives null data and length 0.
TEST(ZkHttpRequest, BodiesPastOneMebibyteFailTheTransfer) {
    struct Case {
        size_t size;
        bool returned;
    } cases[] = {{size_t(1) << 20, true}, {(size_t(1) << 20) + 1, false}, {size_t(8) << 20, false}};
    for (const Case& c : cases) {
        HttpServer server;
        ASSERT_TRUE(server.start(answer(std::string(c.size, 'z'))));
        ZkHttpRequest http(server.url("/do").c_str());
        Result r = perform(http);
        // httpPerform still returns 0 when the transfer is aborted. Failure shows only as null
        // data and zero length.
        EXPECT_EQ(r.ret, 0);
        EXPECT_EQ(r.data != nullptr, c.returned) << c.size;
        EXPECT_EQ(r.len, c.returned ? static_cast<int64_t>(c.size) : 0) << c.size;
        // httpFree is called even on null data, where its -1 result is ignored.
        ZkHttpRequest::httpFree(r.data);
    }
}

TEST(ZkHttpRequest, ReturnsBodiesAroundTheFirstBlockWhole) {
    for (size_t size : {size_t(0), size_t(4095), size_t(4096), size_t(100000)}) {
        std::string body(size, '\0');
        // Because 7 is coprime with 256, the pattern i*7+3 runs through every byte value, zero
        // included. Any copy that stopped at a NUL would therefore cut the body short.
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>(i * 7 + 3);
        HttpServer server;
        ASSERT_TRUE(server.start(answer(body)));
        ZkHttpRequest http(server.url("/do").c_str());
        Result r = perform(http);
        EXPECT_EQ(r.ret, 0);
        EXPECT_EQ(r.code, 200);
        // Even a zero-length body yields a non-null buffer that httpFree accepts, returning 0.
        ASSERT_NE(r.data, nullptr) << size;
        EXPECT_EQ(r.len, static_cast<int64_t>(size));
        EXPECT_EQ(r.body(), body);
        EXPECT_EQ(ZkHttpRequest::httpFree(r.data), 0);
    }
}

TEST(ZkHttpRequest, PostsTheBodyAndFallsBackToGetWithoutOne) {
    HttpServer server;
    ASSERT_TRUE(server.start(answer("ok")));
    // The payload has a NUL at index 1, so the test gives its length explicitly and never relies
    // on strlen.
    const std::string payload("a\0b body", 8);
    ZkHttpRequest http(server.url("/do").c_str());

    // Never given a body: a GET (a POST without fields would read standard input).
    ZkHttpRequest::httpFree(perform(http).data);
    http.setBody(payload.data(), static_cast<int64_t>(payload.size()));
    ZkHttpRequest::httpFree(perform(http).data);
    // A null pointer counts as no body whatever the length, so this transfer falls back to GET.
    http.setBody(nullptr, 5);
    ZkHttpRequest::httpFree(perform(http).data);
    http.setBody(payload.data(), static_cast<int64_t>(payload.size()));
    // Each setBody replaces the one before it, and a length of 0 also means no body.
    http.setBody(payload.data(), 0);
    ZkHttpRequest::httpFree(perform(http).data);

    // The server records one entry per perform, in the order they arrived.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, payload);
    EXPECT_EQ(requests[1].target, "/do");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].body, "");
    EXPECT_EQ(requests[3].method, "GET");
}

TEST(ZkHttpRequest, SendsARepeatedContentTypeOnce) {
    HttpServer server;
    ASSERT_TRUE(server.start(answer("ok")));
    const std::string payload = "body";
    ZkHttpRequest http(server.url("/do").c_str());
    http.setBody(payload.data(), 4);
    http.setContentType("Content-Type:application/protobuf");
    // The same Content-Type line given twice is sent only once.
    http.setContentType("Content-Type:application/protobuf");
    http.appendHeader("X-Extra: 1");
    ZkHttpRequest::httpFree(perform(http).data);

    // clearHeader drops the content type and the extra header. The body is still set, so curl's
    // default form Content-Type appears on the next POST.
    http.clearHeader();
    ZkHttpRequest::httpFree(perform(http).data);

    // After clearHeader the same line is taken again.
    http.setContentType("Content-Type:application/protobuf");
    ZkHttpRequest::httpFree(perform(http).data);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].headerCount("Content-Type"), 1);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/protobuf");
    EXPECT_EQ(requests[0].header("X-Extra"), "1");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].headerCount("X-Extra"), 0);
    EXPECT_EQ(requests[2].headerCount("Content-Type"), 1);
    EXPECT_EQ(requests[2].header("Content-Type"), "application/protobuf");
}

// An error status is not treated as a failure: the status code and the body both come back.
TEST(ZkHttpRequest, HandsBackTheBodyOfAnErrorStatus) {
    HttpServer server;
    ASSERT_TRUE(server.start(answer("missing", 404)));
    ZkHttpRequest http(server.url("/nowhere").c_str());
    Result r = perform(http);
    EXPECT_EQ(r.code, 404);
    EXPECT_EQ(r.body(), "missing");
    ZkHttpRequest::httpFree(r.data);
}

// With nobody listening, the connection is refused. ret stays 0, while data is null and both the
// length and the code are 0.
TEST(ZkHttpRequest, UnreachablePortGivesNullBufferAndCodeZero) {
    const std::string url = "http://127.0.0.1:" + std::to_string(HttpServer::unusedPort()) + "/do";
    ZkHttpRequest http(url.c_str());
    const std::string payload = "body";
    http.setBody(payload.data(), 4);
    Result r = perform(http);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.len, 0);
    EXPECT_EQ(r.code, 0);
}

TEST(ZkHttpRequest, FreeingNothingIsRefused) {
    EXPECT_EQ(ZkHttpRequest::httpFree(nullptr), -1);
}

TEST(ZkHttpRequest, UrlCanBeReplaced) {
    HttpServer first, second;
    ASSERT_TRUE(first.start(answer("first")));
    ASSERT_TRUE(second.start(answer("second")));
    ZkHttpRequest http(first.url("/do").c_str());
    // The URL is replaced before any transfer, so the first server never sees a connection, and
    // the query string reaches the second server unchanged.
    http.resetUrl(second.url("/do?t=1").c_str());
    Result r = perform(http);
    EXPECT_EQ(r.body(), "second");
    ZkHttpRequest::httpFree(r.data);
    EXPECT_EQ(first.connections(), 0);
    ASSERT_EQ(second.requests().size(), 1u);
    EXPECT_EQ(second.requests()[0].target, "/do?t=1");
}

// A server that accepts and never answers: the transfer ends by the object's time-out (30 s
// unless changed) instead of holding the caller for ever.
TEST(ZkHttpRequest, HangingServerEndsWithinTheTimeOut) {
    HttpServer server;
    // The server accepts and records the request but never replies.
    ASSERT_TRUE(server.startHanging());
    ZkHttpRequest http(server.url("/do").c_str());
    EXPECT_EQ(http.timeOut(), 30);
    // The time-out is given in seconds. The 900 ms lower bound below shows that the time-out ended
    // the call, not an early failure.
    http.setTimeOut(1);
    const std::string payload = "body";
    http.setBody(payload.data(), 4);

    const auto start = std::chrono::steady_clock::now();
    Result r = perform(http);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The request was recorded, so the time-out struck while waiting for the reply, not while
    // connecting.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.len, 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// Certificates are checked: a server with a self-signed certificate gets no request, although
// it serves one to a client that does not check.
TEST(ZkHttpRequest, RefusesAServerWithAnUntrustedCertificate) {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl not installed";
    const std::string dir = lumo::test::makeTempDir("lumo-tls");
    const std::string key = dir + "/key.pem", cert = dir + "/cert.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
        "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const uint16_t port = HttpServer::unusedPort();
    lumo::test::ChildProcess server;
    ASSERT_TRUE(
        server.start({"openssl", "s_server", "-quiet", "-accept",
                      "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key, "-www"}));
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/do";
    // Ready once it answers a client that skips the checks.
    auto unchecked = [&url] {
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 5L);
        curl_easy_setopt(
            c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
        long code = 0;
        if (curl_easy_perform(c) == CURLE_OK)
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(c);
        return code == 200;
    };
    // The class's global setup runs before the probe makes its own curl handles.
    ZkHttpRequest::golbalInit();
    // waitUntil polls for up to 15000 ms. On failure the server's output is printed.
    ASSERT_TRUE(lumo::test::waitUntil(unchecked, 15000)) << server.output();

    ZkHttpRequest http(url.c_str());
    http.setTimeOut(5);
    // With checking on, the handshake is refused, so no buffer comes back and the status code
    // stays 0.
    Result r = perform(http);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.code, 0);
    ZkHttpRequest::httpFree(r.data);
    lumo::test::removeTree(dir);
}
