#pragma once
// Process-wide logger (DeraraRad). PLACEHOLDER: the full library replaces this file and keeps
// the call-site macros below unchanged.
//
// Call sites use only these macros; each checks that the logger exists and that the level is
// enabled before anything is formatted, and carries the compiler's printf-format check:
//   LUMO_ERROR("Class::method | failed:%d", rc);
//   LUMO_WARN(...), LUMO_INFO(...), LUMO_DEBUG(...), LUMO_TRACE(...)
//   LUMO_FUNC_TRACER("Class::method");   // "enter." / "leave." at trace level
//   LUMO_LOG_ENABLED(LUMO_DERARARAD::lgl_info)  // bool

#include <cstdarg>

namespace LUMO_DERARARAD {
enum DERARARAD_LEVEL {
    lgl_none = 0,
    lgl_crit = 1,
    lgl_error = 2,
    lgl_warning = 4,
    lgl_low = 7,
    lgl_info = 8,
    lgl_normal = 15,
    lgl_verbose = 16,
    lgl_debug = 32,
    lgl_detail = 63,
    lgl_perf = 64,
    lgl_trace = 128,
    lgl_spec = 256,
    lgl_all = -1
};
}  // namespace LUMO_DERARARAD

inline void lumo_log_check_format(const char*, ...) __attribute__((format(printf, 1, 2)));
inline void lumo_log_check_format(const char*, ...) {}

#define LUMO_LOG_ENABLED(level) false
#define LUMO_ERROR(...) lumo_log_check_format(__VA_ARGS__)
#define LUMO_WARN(...) lumo_log_check_format(__VA_ARGS__)
#define LUMO_INFO(...) lumo_log_check_format(__VA_ARGS__)
#define LUMO_DEBUG(...) lumo_log_check_format(__VA_ARGS__)
#define LUMO_TRACE(...) lumo_log_check_format(__VA_ARGS__)
#define LUMO_FUNC_TRACER(name) (void)(name)
