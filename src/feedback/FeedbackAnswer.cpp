#include "FeedbackAnswer.h"

#include <algorithm>
#include <cstdio>

#include "Lumo_Log.h"
#include "OrvaneHelpers.h"
#include "UserCallbackMsg.pb.h"

namespace {
// An answer is a few dozen bytes; anything that inflates beyond this is not one.
constexpr int kMaxAnswerSize = 1 << 20;
}  // namespace

FeedbackAnswer unpackFeedbackAnswer(const QByteArray& received, const QString& stamp) {
    QByteArray bytes = received;
    const QByteArray plain =
        ORVANE::gZlibUnCompress(ORVANE::xOrEncrypt(bytes, stamp), kMaxAnswerSize);
    FeedbackResponse response;
    // A message that fails to parse holds unspecified content: a string cut short by the end
    // of the answer comes back filled with bytes the answer never had. Such an answer is no
    // answer, never an acceptance.
    if (!response.ParseFromArray(plain.constData(), plain.size())) {
        LUMO_ERROR("unpackFeedbackAnswer | answer of %lld bytes does not parse",
                   static_cast<long long>(received.size()));
        return FeedbackAnswer{};
    }
    return FeedbackAnswer{response.base().retcode(), response.base().desc()};
}

std::string loggable(const std::string& text, size_t cap) {
    size_t end = std::min(text.size(), cap);
    // Back to the start of a character, so that the cut leaves no lone continuation bytes.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
            --end;
    std::string out;
    out.reserve(end + 8);
    for (size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 =
            c == 0xc2 && i + 1 < end && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80;
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c1) {
            // U+0080 to U+009F: terminals act on some of them.
            char escaped[9];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned char>(text[++i]));
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (end < text.size())
        out += "...";
    return out;
}
