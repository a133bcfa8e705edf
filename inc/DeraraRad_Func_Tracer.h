#pragma once
// Logs "<name> | enter." when a scope starts and "<name> | leave." when it ends, at trace
// level, when the process-wide logger exists and has trace enabled.

#include "Lumo_Singleton.h"

class DeraraRad_Func_Tracer {
public:
    // `name` must outlive the scope (a string literal at every call site).
    explicit DeraraRad_Func_Tracer(const char* name) : name_(name) {
        DeraraRad* log = DeraraRad_Singleton::logger();
        if (log && log->derararad_enable(LUMO_DERARARAD::lgl_trace)) {
            log->derararad_trace("%s | enter.", name_);
        }
    }
    ~DeraraRad_Func_Tracer() {
        DeraraRad* log = DeraraRad_Singleton::logger();
        if (log && log->derararad_enable(LUMO_DERARARAD::lgl_trace)) {
            log->derararad_trace("%s | leave.", name_);
        }
    }
    DeraraRad_Func_Tracer(const DeraraRad_Func_Tracer&) = delete;
    DeraraRad_Func_Tracer& operator=(const DeraraRad_Func_Tracer&) = delete;

private:
    const char* name_;
};
