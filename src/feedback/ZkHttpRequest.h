#pragma once
// A small synchronous HTTP client over one libcurl easy handle: one blocking POST (or GET when
// there is no body) per call, the response body handed back in a heap buffer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <curl/curl.h>

// Response accumulator of the body callback. `data` is heap memory owned by whoever holds the
// buffer; at least one byte past `len` is always allocated (no terminator is written). A body
// longer than `limit` (1 MiB: an answer is a few dozen bytes) is refused.
struct ZkHttp_Buffer {
    char* data = nullptr;
    uint64_t len = 0;
    uint64_t maxLen = 0;
    uint64_t limit = uint64_t(1) << 20;
};

// libcurl write callbacks: the body goes into a ZkHttp_Buffer, growing it in 4096-byte steps
// (returning 0 when it cannot grow or would pass its limit, which aborts the transfer); the
// headers into a std::string.
size_t ZkHttp_WritePostBodyResp(void* data, size_t size, size_t nmemb, void* userp);
size_t ZkHttp_WritePostHeaderResp(void* data, size_t size, size_t nmemb, void* userp);

class ZkHttpRequest {
public:
    // The owner must call Init before anything else.
    ZkHttpRequest();
    explicit ZkHttpRequest(const char* url);
    virtual ~ZkHttpRequest();
    ZkHttpRequest(const ZkHttpRequest&) = delete;
    ZkHttpRequest& operator=(const ZkHttpRequest&) = delete;

    int Init(const char* url);
    int UnInit();
    // libcurl's process-wide initialisation, once, whichever thread comes first.
    static int golbalInit();
    int setupIfNeeded();

    // A complete header line ("Content-Type:application/protobuf"); the same line twice in a
    // row is sent once.
    int setContentType(const char* line);
    int appendHeader(const char* line);
    int clearHeader();
    // Only the pointer is kept: the body must outlive the next httpPerform. A null body or a
    // length of 0 makes the next transfer a GET.
    int setBody(const void* body, int64_t len);
    int resetBody();
    int resetUrl(const char* url);
    int clean();
    // Once `*flag` is true (set from any thread), a transfer under way ends as a failure within
    // about a second. The flag must outlive every later httpPerform; null: none.
    void setAbortFlag(const std::atomic_bool* flag) { m_abort = flag; }

    // Blocks for the whole transfer, at most timeOut() seconds. On failure (a body over 1 MiB
    // is one) *ppData is null and
    // *dataLen 0; otherwise the caller owns *ppData and releases it with httpFree. *errorCode
    // receives the HTTP status (0 when there was none). Always returns 0.
    int httpPerform(void** ppData, int64_t* dataLen, int32_t* errorCode);
    static int httpFree(void* data);

    // Limit on a whole transfer, in seconds (30 after Init).
    int32_t timeOut() const { return m_timeOut; }
    void setTimeOut(int32_t seconds) { m_timeOut = seconds; }

private:
    void installHeaders();
    void installBody();

    const void* m_body = nullptr;
    int64_t m_bodyLen = 0;
    int32_t m_timeOut = 30;
    CURL* m_easyHandle = nullptr;
    std::string m_strUrl;
    std::string m_contentType;
    curl_slist* m_list = nullptr;
    const std::atomic_bool* m_abort = nullptr;
};
