#include "FeedbackAnswer.h"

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
    // A partly malformed answer still yields what was read before the fault.
    response.ParseFromArray(plain.constData(), plain.size());
    return FeedbackAnswer{response.base().retcode(), response.base().desc()};
}
