#pragma once
// Mapping between the in-process body and the message that travels on the stream.

#include "ImeGrpcParamsBody.h"
#include "ime.pb.h"

namespace ImeWire {

// Empty params and data are left out of the message; flag is never transmitted.
void toWire(const ImeParamsBody& body, Ime::ImeParam* msg);
ImeParamsBodyPtr fromWire(const Ime::ImeParam& msg);

}  // namespace ImeWire
