#pragma once
// One engine message in process form, as it is queued between the engine link's threads.

#include <memory>
#include <string>
#include <unordered_map>

// Named string arguments of a command.
using ImeGrpcParam = std::unordered_map<std::string, std::string>;

class ImeParamsBody {
public:
    ImeParamsBody(const std::string& clientname, const std::string& command,
                  const ImeGrpcParam& params, const std::string& data, bool response, int errcode,
                  const std::string& errstr, bool flag)
        : clientname(clientname),
          command(command),
          params(params),
          data(data),
          response(response),
          errcode(errcode),
          errstr(errstr),
          flag(flag) {}
    ImeParamsBody(const ImeParamsBody& other) = default;
    ImeParamsBody& operator=(const ImeParamsBody& other) = default;
    ~ImeParamsBody() = default;

    // Sender's name on received bodies; on bodies to send, the local session that carries it.
    std::string clientname;
    std::string command;
    ImeGrpcParam params;
    // Opaque payload; may hold NUL and non-UTF-8 bytes.
    std::string data;
    // True: an answer to a command; false: a command or notification.
    bool response;
    int errcode;
    std::string errstr;
    // Local marker, never transmitted.
    bool flag;
};

using ImeParamsBodyPtr = std::shared_ptr<ImeParamsBody>;
