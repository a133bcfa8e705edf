#pragma once
// The upload endpoint's answer, unpacked: the scrambling undone with the request's time stamp
// and the answer's own length, the gzip wrapper removed, the FeedbackResponse parsed.

#include <QByteArray>
#include <QString>
#include <string>

// The answer codes the dialog tells apart: the endpoint's "accepted", and the one the upload
// gives itself for a report over the configured limit, which is never sent.
inline constexpr char kFeedbackAccepted[] = "000000";
inline constexpr char kFeedbackTooLarge[] = "111111";

struct FeedbackAnswer {
    std::string retCode;  // kFeedbackAccepted when the report was accepted
    std::string desc;
};

// Never fails: an answer that does not unscramble, inflate or parse gives empty fields.
FeedbackAnswer unpackFeedbackAnswer(const QByteArray& received, const QString& stamp);

// `text` from the network made fit for one log line: control characters (C0, DEL and the C1
// range) and the backslash written as escapes, and at most `cap` bytes of it kept (never half
// a UTF-8 character), followed by "..." when cut.
std::string loggable(const std::string& text, size_t cap = 200);
