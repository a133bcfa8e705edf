#pragma once
// Process-wide logger (DeraraRad).
//
// Call sites use only these macros. Each does nothing until the logger is opened, formats
// nothing unless the level is enabled, and carries the compiler's printf-format check, so user
// text is never a format:
//   LUMO_ERROR("Class::method | failed:%d", rc);
//   LUMO_WARN(...), LUMO_INFO(...), LUMO_DEBUG(...), LUMO_TRACE(...)
//   LUMO_FUNC_TRACER("Class::method");   // "enter." / "leave." at trace level
//   LUMO_LOG_ENABLED(LUMO_DERARARAD::lgl_info)  // bool
//
// The program opens the logger once: DeraraRad_Singleton::open(cfgFile, "logger", &cfg).

#include "DeraraRad_Defs.h"
#include "DeraraRad_Func_Tracer.h"
#include "DeraraRad_Util.h"
#include "Lumo_Singleton.h"

#define LUMO_LOG_ENABLED(level)                    \
    (::DeraraRad_Singleton::logger() != nullptr && \
     ::DeraraRad_Singleton::logger()->derararad_enable(level))

#define LUMO_LOG_AT_(level, call, ...)                                    \
    do {                                                                  \
        if (::DeraraRad* lumo_log_ = ::DeraraRad_Singleton::logger();     \
            lumo_log_ != nullptr && lumo_log_->derararad_enable(level)) { \
            lumo_log_->call(__VA_ARGS__);                                 \
        }                                                                 \
    } while (0)

#define LUMO_ERROR(...) LUMO_LOG_AT_(::LUMO_DERARARAD::lgl_error, derararad_error, __VA_ARGS__)
#define LUMO_WARN(...) LUMO_LOG_AT_(::LUMO_DERARARAD::lgl_warning, derararad_warn, __VA_ARGS__)
#define LUMO_INFO(...) LUMO_LOG_AT_(::LUMO_DERARARAD::lgl_info, derararad_info, __VA_ARGS__)
#define LUMO_DEBUG(...) LUMO_LOG_AT_(::LUMO_DERARARAD::lgl_debug, derararad_debug, __VA_ARGS__)
#define LUMO_TRACE(...) LUMO_LOG_AT_(::LUMO_DERARARAD::lgl_trace, derararad_trace, __VA_ARGS__)

#define LUMO_LOG_CAT2_(a, b) a##b
#define LUMO_LOG_CAT_(a, b) LUMO_LOG_CAT2_(a, b)
#define LUMO_FUNC_TRACER(name) \
    ::DeraraRad_Func_Tracer LUMO_LOG_CAT_(lumo_func_tracer_, __LINE__)(name)
