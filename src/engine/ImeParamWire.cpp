/*
 * Converts between the in-process body and the stream message, field by field: toWire fills a
 * message the caller owns, and fromWire builds a new shared body from a received message.
 */
#include "ImeParamWire.h"

namespace ImeWire {

void toWire(const ImeParamsBody& body, Ime::ImeParam* msg) {
    msg->set_clientname(body.clientname);
    msg->set_command(body.command);
    if (!body.params.empty()) {
        auto* map = msg->mutable_params();
        for (const auto& [key, value] : body.params)
            (*map)[key] = value;
    }
    if (!body.data.empty())
        msg->mutable_data()->append(body.data);
    msg->set_response(body.response);
    msg->set_errcode(body.errcode);
    msg->set_errstr(body.errstr);
}

ImeParamsBodyPtr fromWire(const Ime::ImeParam& msg) {
    // The message's params map is copied into an ImeGrpcParam through its iterator range.
    ImeGrpcParam params(msg.params().begin(), msg.params().end());
    // The final argument is a fixed false, not anything read from the message.
    return std::make_shared<ImeParamsBody>(msg.clientname(), msg.command(), params, msg.data(),
                                           msg.response(), msg.errcode(), msg.errstr(), false);
}

}  // namespace ImeWire
