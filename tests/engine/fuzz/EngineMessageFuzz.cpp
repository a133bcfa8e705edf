// libFuzzer target for engine messages from the wire to a receiver: arbitrary bytes taken as one
// message off the stream, deserialised exactly as the stream reader's Read does, heartbeats
// swallowed as the reader swallows them, mapped to a body and handed to a receiver by the
// dispatcher's rule (answers to onResponse, the rest to onNotify). Checked: the receiver gets
// every field as the message had it, heartbeats never reach it, and a body sent back out maps
// to the same message.
#include <grpc/grpc.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "ImeGrpcClientMgrI.h"
#include "ImeParamWire.h"
#include "ime.pb.h"

namespace {

using lumo::fuzz::require;

// What the stream reader does with the bytes of one message.
bool readMessage(const uint8_t* data, size_t size, Ime::ImeParam* msg) {
    grpc::Slice slice(data, size);
    grpc::ByteBuffer buffer(&slice, 1);
    return grpc::SerializationTraits<Ime::ImeParam>::Deserialize(&buffer, msg).ok();
}

bool sameAsMessage(const ImeParamsBody& body, const Ime::ImeParam& msg) {
    if (body.clientname != msg.clientname() || body.command != msg.command() ||
        body.data != msg.data() || body.response != msg.response() ||
        body.errcode != msg.errcode() || body.errstr != msg.errstr() || body.flag ||
        body.params.size() != msg.params().size())
        return false;
    for (const auto& [key, value] : msg.params()) {
        const auto found = body.params.find(key);
        if (found == body.params.end() || found->second != value)
            return false;
    }
    return true;
}

// Checks each body against the message it came from, and the way it was delivered.
class CheckingReceiver : public GrpcClient::GrpcClientNotify {
public:
    const Ime::ImeParam* expected = nullptr;
    int delivered = 0;

    void onNotify(ImeParamsBody& body) override { check(body, false); }
    void onResponse(ImeParamsBody& body) override { check(body, true); }

private:
    void check(const ImeParamsBody& body, bool viaResponse) {
        ++delivered;
        require(expected != nullptr, "a body nobody sent");
        require(body.command != "heartbeat", "a heartbeat reached the receiver");
        require(viaResponse == body.response, "delivered the wrong way");
        require(sameAsMessage(body, *expected), "the body differs from the message");
    }
};

// The link's dispatcher rule, on this thread.
void deliver(GrpcClient::GrpcClientNotify& receiver, ImeParamsBody& body) {
    if (body.response)
        receiver.onResponse(body);
    else
        receiver.onNotify(body);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    grpc_init();
    // Text fields that are not UTF-8 make the parser log each time; the stream reader fails on
    // them all the same, and the report would drown libFuzzer's own.
    google::protobuf::SetLogHandler([](google::protobuf::LogLevel, const char*, int,
                                       const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ime::ImeParam msg;
    // A message that does not parse ends the stream; nothing is delivered.
    if (!readMessage(data, size, &msg))
        return 0;

    CheckingReceiver receiver;
    receiver.expected = &msg;
    if (msg.command() != "heartbeat") {
        ImeParamsBodyPtr body = ImeWire::fromWire(msg);
        require(body != nullptr, "no body");
        deliver(receiver, *body);
        require(receiver.delivered == 1, "not delivered");

        // Sent back out, the body makes the same message.
        Ime::ImeParam out;
        ImeWire::toWire(*body, &out);
        std::string bytes;
        require(out.SerializeToString(&bytes), "the body does not serialise");
        Ime::ImeParam back;
        require(readMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back),
                "a serialised body does not read back");
        require(sameAsMessage(*body, back), "the body does not survive a round trip");
    }
    require(msg.command() != "heartbeat" || receiver.delivered == 0, "a heartbeat delivered");
    return 0;
}
