// ThreadSanitizer suppressions for the engine link's tests and the simulator.
//
// Debian's gRPC, abseil and protobuf libraries are not built with ThreadSanitizer, so the
// synchronisation inside them is invisible to it and every buffer they hand between their own
// threads shows up as a race. Reports whose stacks pass through those libraries are dropped;
// races on the link's own state have stacks of their own and still show.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libgrpc.so\n"
           "race:libgrpc++.so\n"
           "race:libgpr.so\n"
           "race:libabsl_\n"
           "race:libprotobuf.so\n"
           "race:/grpcpp/\n";
}
