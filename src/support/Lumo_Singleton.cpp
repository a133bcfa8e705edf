/*
 * Opens the process-wide logger once. Settings are layered, each replacing the last: built-in
 * defaults, the IO's config when it casts to DeraraRad_Cfg_T, the caller's cfg, then read_config
 * with the file's section. Under the mutex, only the first open installs a logger; later calls
 * return -1.
 */
#include "Lumo_Singleton.h"

#include "DeraraRad_Util.h"

int DeraraRad_Singleton::open(const char* cfg_file, const char* section, const DeraraRad_Cfg_T* cfg,
                              const void* module, DeraraRad_IO* io, void* reserved) {
    DeraraRad_Cfg_T config("lumo.log", "Running Information", LUMO_DERARARAD::lgm_text);
    config.output(LUMO_DERARARAD::lgo_file);
    if (io) {
        if (auto* ioConfig = dynamic_cast<const DeraraRad_Cfg_T*>(io->config())) {
            config = *ioConfig;
        }
    }
    if (cfg) {
        config = *cfg;
    }
    config.read_config(section, cfg_file);
    config.module(module);

    // Two threads opening at once must not both create a logger.
    static DeraraRad_Thread_Mutex openMutex;
    DeraraRad_Mutex_Guard guard(&openMutex);
    Lumo_Singleton_T<DeraraRad>& holder = Lumo_Singleton_T<DeraraRad>::instance();
    if (holder.get()) {
        return -1;
    }
    // A relative log name is joined to the binary's directory; if joining fails, the name stays as
    // given.
    if (!LUMO_DERARARAD::is_abs_path(config.file_name())) {
        std::string path = LUMO_DERARARAD::get_bin_path();
        if (LUMO_DERARARAD::cat_path(path, config.file_name())) {
            config.file_name(path);
        }
    }
    auto* logger = new DeraraRad;
    int rc = logger->open(config, io, reserved);
    holder.set(logger, true);
    return rc;
}
