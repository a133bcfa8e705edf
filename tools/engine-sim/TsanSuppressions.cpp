// ThreadSanitizer suppressions for the engine link's tests and the simulator.
//
// Debian's gRPC, protobuf and abseil libraries (and those gRPC itself links: upb, c-ares, re2,
// address_sorting) are not built with ThreadSanitizer. Their own code is invisible to it: what
// it sees of them are their calls to the functions it intercepts (malloc and free, memcpy,
// operator new and delete, pthread calls), and their synchronisation is mostly made of futex
// calls and atomics that it cannot see. So every buffer they hand from one of their threads to
// another (a slice handed to a gRPC worker, a call's memory freed on another thread, abseil's
// deadlock graph updated under its own mutex) shows up as a race whose two accesses are both
// made inside those libraries.
//
// Each line below makes the sanitizer ignore the memory accesses and synchronisation of the
// intercepted calls made from inside one of these libraries (one line per library: a pattern
// may match only one). Nothing else is hidden: code of ours, including the gRPC C++ templates
// from <grpcpp/...> compiled into our programs (the stream's Read, Write and Finish as our code
// drives them), and our callbacks run on gRPC's threads, keep being checked, and a race with
// an access of ours on either side is still reported.
//
// One more line covers gRPC's own hand-over of a call's final status: its core builds the
// status message on one of its threads (the std::string code doing so lives in libstdc++, which
// cannot be ignored whole without losing our own threads' start and condition variables), and
// the CallOpClientRecvStatus::FinishOp of <grpcpp/impl/call_op_set.h> copies it out on the
// thread that called Finish() once gRPC's completion queue has handed the call back. Both
// accesses are gRPC's, to memory only gRPC touches; the ordering between them is the queue's.
// The frame is named exactly, so the rest of the gRPC templates in our programs stay checked.
//
// The libraries, as the engine programs link them on Debian 12:
extern "C" const char* __tsan_default_suppressions() {
    return "race:grpc::internal::CallOpClientRecvStatus::FinishOp\n"
           "called_from_lib:libgrpc++.so\n"
           "called_from_lib:libgrpc.so\n"
           "called_from_lib:libgpr.so\n"
           "called_from_lib:libupb.so\n"
           "called_from_lib:libaddress_sorting.so\n"
           "called_from_lib:libre2.so\n"
           "called_from_lib:libcares.so\n"
           "called_from_lib:libprotobuf.so\n"
           "called_from_lib:libabsl_bad_optional_access.so\n"
           "called_from_lib:libabsl_bad_variant_access.so\n"
           "called_from_lib:libabsl_base.so\n"
           "called_from_lib:libabsl_city.so\n"
           "called_from_lib:libabsl_civil_time.so\n"
           "called_from_lib:libabsl_cord.so\n"
           "called_from_lib:libabsl_cord_internal.so\n"
           "called_from_lib:libabsl_cordz_functions.so\n"
           "called_from_lib:libabsl_cordz_handle.so\n"
           "called_from_lib:libabsl_cordz_info.so\n"
           "called_from_lib:libabsl_debugging_internal.so\n"
           "called_from_lib:libabsl_demangle_internal.so\n"
           "called_from_lib:libabsl_exponential_biased.so\n"
           "called_from_lib:libabsl_graphcycles_internal.so\n"
           "called_from_lib:libabsl_hash.so\n"
           "called_from_lib:libabsl_hashtablez_sampler.so\n"
           "called_from_lib:libabsl_int128.so\n"
           "called_from_lib:libabsl_log_severity.so\n"
           "called_from_lib:libabsl_low_level_hash.so\n"
           "called_from_lib:libabsl_malloc_internal.so\n"
           "called_from_lib:libabsl_random_distributions.so\n"
           "called_from_lib:libabsl_random_internal_platform.so\n"
           "called_from_lib:libabsl_random_internal_pool_urbg.so\n"
           "called_from_lib:libabsl_random_internal_randen.so\n"
           "called_from_lib:libabsl_random_internal_randen_hwaes.so\n"
           "called_from_lib:libabsl_random_internal_randen_hwaes_impl.so\n"
           "called_from_lib:libabsl_random_internal_randen_slow.so\n"
           "called_from_lib:libabsl_random_internal_seed_material.so\n"
           "called_from_lib:libabsl_random_seed_gen_exception.so\n"
           "called_from_lib:libabsl_random_seed_sequences.so\n"
           "called_from_lib:libabsl_raw_hash_set.so\n"
           "called_from_lib:libabsl_raw_logging_internal.so\n"
           "called_from_lib:libabsl_spinlock_wait.so\n"
           "called_from_lib:libabsl_stacktrace.so\n"
           "called_from_lib:libabsl_status.so\n"
           "called_from_lib:libabsl_statusor.so\n"
           "called_from_lib:libabsl_str_format_internal.so\n"
           "called_from_lib:libabsl_strerror.so\n"
           "called_from_lib:libabsl_strings.so\n"
           "called_from_lib:libabsl_strings_internal.so\n"
           "called_from_lib:libabsl_symbolize.so\n"
           "called_from_lib:libabsl_synchronization.so\n"
           "called_from_lib:libabsl_throw_delegate.so\n"
           "called_from_lib:libabsl_time.so\n"
           "called_from_lib:libabsl_time_zone.so\n";
}
