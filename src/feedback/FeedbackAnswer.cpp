#include "FeedbackAnswer.h"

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
