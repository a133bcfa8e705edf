#pragma once
// Masks, modes and limits shared by every part of the DeraraRad logger.

#include <cstddef>

namespace LUMO_DERARARAD {

// A logger's level is a mask; a message carries exactly one bit.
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

// Only file and console have an effect on Linux.
enum DERARARAD_OUTPUT {
    lgo_none = 0,
    lgo_file = 1,
    lgo_console = 2,
    lgo_debugger = 4,
    lgo_msgbox = 8
};

enum DERARARAD_STYLE {
    lgs_default = 0,  // use the configured style
    lgs_time_hms = 1,
    lgs_time = 2,
    lgs_level = 4,
    lgs_threadid = 8,
    lgs_crlf = 16,
    lgs_subject = 32,
    lgs_precessid = 64,
    lgs_all = 255,
    lgs_short = 61,
    lgs_long = 126,
    lgs_none = 256  // bare text: no decoration, no header or trailer
};

enum DERARARAD_MODE { lgm_text = 0, lgm_binary = 1, lgm_text_ow = 2, lgm_binary_ow = 3 };

enum DERARARAD_CHARSET { lgc_auto = 0, lgc_mbcs = 1, lgc_wchar = 2 };

// Bytes of one formatted message and of one line; also the smallest maximum file size.
constexpr size_t DERARARAD_MAXMSGLEN = 20480;
constexpr size_t DERARARAD_MAXSIZE = 10485760;
constexpr int DERARARAD_MAXCOUNT = 20;
// Seconds between two looks at the configuration file.
constexpr int DERARARAD_CFGCHECK_TIME = 10;

}  // namespace LUMO_DERARARAD
