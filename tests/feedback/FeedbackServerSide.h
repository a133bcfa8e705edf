#pragma once
// The endpoint's side of the packing, written independently of the panel's helpers: undo the
// scrambling ("t" value plus the length, XOR over the first bytes) and the gzip wrapper.

#include <string>

class FeedbackRequest;
class FeedbackResponse;

namespace lumo::test {

// XOR of the first bytes with `t` followed by the decimal length; unchanged when that key is
// longer than the data (the caller checks).
std::string scramble(std::string data, const std::string& t);
std::string gunzip(const std::string& data);
std::string gzip(const std::string& data);

// A request body as the panel posts it; false when it does not unpack and parse.
bool unpackRequest(const std::string& body, const std::string& t, FeedbackRequest* request);
// An answer packed the way the panel expects it.
std::string packAnswer(const FeedbackResponse& response, const std::string& t);

}  // namespace lumo::test
