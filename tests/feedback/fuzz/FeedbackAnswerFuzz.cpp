// libFuzzer target for the feedback answer: arbitrary bytes as they come off the network, and
// the same bytes as a packed answer (gzipped and scrambled the endpoint's way), so that the
// response parser sees them too.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <google/protobuf/stubs/logging.h>

#include "FeedbackAnswer.h"
#include "OrvaneHelpers.h"

namespace {
const QString kStamp = QStringLiteral("20261213045959123");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parser's complaints about broken UTF-8 would drown the fuzzer's own output.
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    unpackFeedbackAnswer(bytes, kStamp);

    QByteArray packed = ORVANE::gZlibCompress(bytes);
    ORVANE::xOrEncrypt(packed, kStamp);
    const FeedbackAnswer answer = unpackFeedbackAnswer(packed, kStamp);
    // Every byte of what was read came from the answer.
    if (answer.retCode.size() + answer.desc.size() > size)
        __builtin_trap();
    return 0;
}
