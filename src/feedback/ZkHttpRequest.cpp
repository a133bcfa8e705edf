/*
 * Wraps one libcurl easy handle for blocking transfers. setupIfNeeded creates the handle lazily.
 * The header list and the body pointer are kept in members and are installed on the handle each
 * time they change. httpPerform sets the URL, timeouts, abort callback and response sinks right
 * before each transfer. The response body collects in a ZkHttp_Buffer on httpPerform's stack, and
 * its heap data passes to the caller on success. libcurl's global initialisation runs once per
 * process behind a once_flag.
 */
#include "ZkHttpRequest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr uint64_t kBufferStep = 4096;
// Connecting gets at most this long (never longer than the whole transfer may take).
constexpr long kConnectTimeOutSeconds = 10;

std::once_flag g_curlInitialised;

}  // namespace

// The limit is checked before any growth. Since every accepted chunk passed this check, len never
// exceeds limit, so limit - len cannot wrap. For example, with len 4000, maxLen 4096 and n 200,
// 4201 bytes are needed, so one 4096 step is added and maxLen becomes 8192. Returning fewer bytes
// than were offered makes libcurl end the transfer with a write error.
size_t ZkHttp_WritePostBodyResp(void* data, size_t size, size_t nmemb, void* userp) {
    auto* buffer = static_cast<ZkHttp_Buffer*>(userp);
    // The product is formed in 64 bits.
    const uint64_t n = static_cast<uint64_t>(size) * nmemb;
    if (n > buffer->limit - buffer->len)
        return 0;
    uint64_t maxLen = buffer->maxLen;
    // Keep one spare byte past the data.
    if (buffer->len + n + 1 > maxLen)
        maxLen += (buffer->len + n + 1 - maxLen + kBufferStep - 1) / kBufferStep * kBufferStep;
    if (maxLen != buffer->maxLen) {
        char* grown = static_cast<char*>(std::realloc(buffer->data, maxLen));
        if (grown == nullptr)
            return 0;
        buffer->data = grown;
        buffer->maxLen = maxLen;
    }
    if (n > 0)
        std::memcpy(buffer->data + buffer->len, data, n);
    buffer->len += n;
    return n;
}

namespace {

// libcurl's progress callback: a non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int abortWhenFlagged(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic_bool*>(flag)->load() ? 1 : 0;
}

}  // namespace

// Every header byte is accepted, with no limit.
size_t ZkHttp_WritePostHeaderResp(void* data, size_t size, size_t nmemb, void* userp) {
    const size_t n = size * nmemb;
    static_cast<std::string*>(userp)->append(static_cast<const char*>(data), n);
    return n;
}

ZkHttpRequest::ZkHttpRequest() = default;

ZkHttpRequest::ZkHttpRequest(const char* url) {
    Init(url);
}

// UnInit frees the header list first; clean then releases the handle.
ZkHttpRequest::~ZkHttpRequest() {
    UnInit();
    clean();
}

// golbalInit has to come before setupIfNeeded, because curl_easy_init relies on the global
// initialisation.
int ZkHttpRequest::Init(const char* url) {
    m_list = nullptr;
    m_strUrl = url != nullptr ? url : "";
    m_timeOut = 30;
    m_body = nullptr;
    m_bodyLen = 0;
    m_easyHandle = nullptr;
    m_contentType = "text/html";
    golbalInit();
    setupIfNeeded();
    return 0;
}

int ZkHttpRequest::UnInit() {
    // A null body switches the handle back to GET.
    setBody(nullptr, 0);
    clearHeader();
    return 0;
}

int ZkHttpRequest::golbalInit() {
    // Uploads start on pool threads: the first two may come at once.
    std::call_once(g_curlInitialised, [] { curl_global_init(CURL_GLOBAL_ALL); });
    return 0;
}

// Safe to call repeatedly; the handle is built only once.
int ZkHttpRequest::setupIfNeeded() {
    if (m_easyHandle != nullptr)
        return 0;
    m_easyHandle = curl_easy_init();
    if (m_easyHandle == nullptr)
        return 0;  // surfaces as a failed transfer
    curl_easy_setopt(m_easyHandle, CURLOPT_HEADERFUNCTION, ZkHttp_WritePostHeaderResp);
    curl_easy_setopt(m_easyHandle, CURLOPT_WRITEFUNCTION, ZkHttp_WritePostBodyResp);
    // Timers in a program with threads must not rely on signals.
    curl_easy_setopt(m_easyHandle, CURLOPT_NOSIGNAL, 1L);
    // Certificate and host-name checks stay as libcurl has them (on): the report carries the
    // user's text, files and hardware address.
    installBody();
    return 0;
}

// libcurl keeps only the list pointer, so the handle is pointed at m_list again after every
// rebuild or free.
void ZkHttpRequest::installHeaders() {
    if (m_easyHandle != nullptr)
        curl_easy_setopt(m_easyHandle, CURLOPT_HTTPHEADER, m_list);
}

void ZkHttpRequest::installBody() {
    if (m_easyHandle == nullptr)
        return;
    if (m_bodyLen > 0 && m_body != nullptr) {
        curl_easy_setopt(m_easyHandle, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easyHandle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(m_bodyLen));
        curl_easy_setopt(m_easyHandle, CURLOPT_POSTFIELDS, m_body);
    } else {
        // A POST without fields would make libcurl read the body from standard input.
        curl_easy_setopt(m_easyHandle, CURLOPT_HTTPGET, 1L);
    }
}

int ZkHttpRequest::setContentType(const char* line) {
    if (line == nullptr || m_contentType == line)
        return 0;
    m_contentType = line;
    return appendHeader(line);
}

int ZkHttpRequest::appendHeader(const char* line) {
    if (line == nullptr)
        return 0;
    // If curl_slist_append fails it returns null, and the existing list is kept.
    if (curl_slist* list = curl_slist_append(m_list, line))
        m_list = list;
    installHeaders();
    return 0;
}

// Emptying m_contentType lets the next setContentType append its line again.
int ZkHttpRequest::clearHeader() {
    m_contentType.clear();
    curl_slist_free_all(m_list);
    m_list = nullptr;
    installHeaders();
    return 0;
}

int ZkHttpRequest::setBody(const void* body, int64_t len) {
    m_body = body;
    m_bodyLen = len;
    installBody();
    return 0;
}

int ZkHttpRequest::resetBody() {
    m_body = nullptr;
    m_bodyLen = 0;
    return 0;
}

int ZkHttpRequest::resetUrl(const char* url) {
    m_strUrl = url != nullptr ? url : "";
    return 0;
}

int ZkHttpRequest::clean() {
    if (m_easyHandle != nullptr) {
        curl_easy_cleanup(m_easyHandle);
        m_easyHandle = nullptr;
    }
    return 0;
}

int ZkHttpRequest::httpPerform(void** ppData, int64_t* dataLen, int32_t* errorCode) {
    setupIfNeeded();

    std::string header;
    ZkHttp_Buffer buffer;
    // If this malloc fails, maxLen is 0, and the first write goes through realloc of a null
    // pointer, which allocates.
    buffer.data = static_cast<char*>(std::malloc(kBufferStep));
    buffer.maxLen = buffer.data != nullptr ? kBufferStep : 0;

    CURLcode res = CURLE_FAILED_INIT;
    long responseCode = 0;
    if (m_easyHandle != nullptr) {
        const std::string url = m_strUrl;
        const CURLcode urlRet = curl_easy_setopt(m_easyHandle, CURLOPT_URL, url.c_str());
        std::printf("++++++++++++++++++++++++\n");
        std::printf("ret code ret=%d\n", static_cast<int>(urlRet));

        installHeaders();
        curl_easy_setopt(m_easyHandle, CURLOPT_HEADERDATA, &header);
        curl_easy_setopt(m_easyHandle, CURLOPT_WRITEDATA, &buffer);
        // A server that accepts and never answers must not hold the calling (GUI) thread.
        const long timeOut = std::max<long>(m_timeOut, 1);
        curl_easy_setopt(m_easyHandle, CURLOPT_TIMEOUT, timeOut);
        curl_easy_setopt(m_easyHandle, CURLOPT_CONNECTTIMEOUT,
                         std::min(timeOut, kConnectTimeOutSeconds));
        // The progress callback is enabled only when an abort flag has been set.
        curl_easy_setopt(m_easyHandle, CURLOPT_NOPROGRESS, m_abort != nullptr ? 0L : 1L);
        curl_easy_setopt(m_easyHandle, CURLOPT_XFERINFOFUNCTION,
                         m_abort != nullptr ? abortWhenFlagged : nullptr);
        curl_easy_setopt(m_easyHandle, CURLOPT_XFERINFODATA, m_abort);

        res = curl_easy_perform(m_easyHandle);
        const CURLcode infoRet =
            curl_easy_getinfo(m_easyHandle, CURLINFO_RESPONSE_CODE, &responseCode);
        std::printf("ret: %d, responserBuf.len:%d\n", static_cast<int>(responseCode),
                    static_cast<int>(buffer.len));
        std::fflush(stdout);
        // A failed status lookup turns a successful transfer into a failure.
        if (res == CURLE_OK && infoRet != CURLE_OK)
            res = infoRet;
        // The buffer lives on this stack: the handle must not keep pointing at it.
        curl_easy_setopt(m_easyHandle, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(m_easyHandle, CURLOPT_HEADERDATA, nullptr);
    }

    // On failure, any partial body is freed. errorCode is still written, so a status can come back
    // alongside no data.
    if (res != CURLE_OK || buffer.data == nullptr) {
        std::free(buffer.data);
        *ppData = nullptr;
        *dataLen = 0;
    } else {
        *ppData = buffer.data;
        *dataLen = static_cast<int64_t>(buffer.len);
    }
    *errorCode = static_cast<int32_t>(responseCode);
    return 0;
}

int ZkHttpRequest::httpFree(void* data) {
    // A null pointer is refused with -1.
    if (data == nullptr)
        return -1;
    std::free(data);
    return 0;
}
