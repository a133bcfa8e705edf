// File side of the DeraraRad logger: writing under the size limit, header and trailer, and
// rotation into timestamped backups. Everything here runs with the logger's mutex held.
#include "DeraraRad_Impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "DeraraRad_Util.h"

using namespace LUMO_DERARARAD;

namespace {
// Framing line printed above and below each header and trailer.
const char kRule[] = "=============================================================\n";
// Cap on the numbered suffixes _01 to _99 tried for backups made within the same second.
constexpr int kMaxSameSecondBackups = 99;
}  // namespace

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::write_raw(const void* data, size_t len) {
    // The limit is checked against the current size plus this write. Rotation comes first, so the
    // write starts a fresh file rather than crossing the limit.
    if (derararad_io_->size() + len > config_.max_size()) {
        back_file();
    }
    if (config_.encrypt() == 0) {
        return derararad_io_->write(data, len);
    }
    // The caller's buffer is left as it is; a copy is scrambled and written.
    std::vector<char> scrambled(static_cast<const char*>(data),
                                static_cast<const char*>(data) + len);
    encrypt(scrambled.data(), scrambled.size());
    return derararad_io_->write(scrambled.data(), scrambled.size());
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::write_line(const char* line, size_t len) {
    int rc = 0;
    try {
        if (config_.encrypt() != 0) {
            rc = write_raw(line, len + 1);  // the terminating zero byte goes with it
        } else if (config_.charset() == lgc_wchar) {
            if (derararad_io_->size() + len > config_.max_size()) {
                back_file();
            }
            rc = derararad_io_->write(char2wchar(std::string(line, len)).c_str());
        } else {
            rc = write_raw(line, len);
        }
        if (flush_always_.load(std::memory_order_relaxed)) {
            derararad_io_->flush();
        }
    } catch (...) {
        printf("\nDeraraRad_Impl_T<IO, LOCK, CFG>::derararad_msg_i catch exception CATCHED.");
        rc = -1;
    }
    return rc;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::write(const void* data, size_t len) {
    // Raw bytes with no prefix and no filter; -1 when there is no lock or no writer.
    if (!lock_ || !data) {
        return -1;
    }
    DeraraRad_Mutex_Guard guard(lock_);
    if (!derararad_io_) {
        return -1;
    }
    int rc = write_raw(data, len);
    if (flush_always_.load(std::memory_order_relaxed)) {
        derararad_io_->flush();
    }
    return rc;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::write_bound(char c) {
    if (!lock_) {
        return -1;
    }
    DeraraRad_Mutex_Guard guard(lock_);
    if (!derararad_io_) {
        return -1;
    }
    // A separator of 80 copies of c and a line feed, always flushed.
    std::string bound(80, c);
    bound += '\n';
    int rc = write_raw(bound.data(), bound.size());
    derararad_io_->flush();
    return rc;
}

template <class IO, class LOCK, class CFG>
void DeraraRad_Impl_T<IO, LOCK, CFG>::encrypt(void* buf, size_t len) {
    if (config_.encrypt() == 0 || !buf) {
        return;
    }
    // Each byte is XORed with the low byte of the setting, so running the same call again restores
    // the text.
    unsigned char key = static_cast<unsigned char>(config_.encrypt() & 0xff);
    unsigned char* bytes = static_cast<unsigned char*>(buf);
    for (size_t i = 0; i < len; ++i) {
        bytes[i] ^= key;
    }
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::write_head(bool created) {
    // Skipped when there is no writer or the style is lgs_none. Written straight to the writer,
    // bypassing write_raw, so it is neither size-checked nor scrambled.
    if (!derararad_io_ || config_.style() == lgs_none) {
        return 0;
    }
    char now[48];
    cur_time(now, sizeof(now));
    std::string app = mod_path_name(nullptr);
    std::string module = mod_path_name(config_.module());
    std::string appTime = file_mtime_str(app);
    std::string moduleTime = file_mtime_str(module);
    // The module line is left blank when it names the application itself.
    if (module == app) {
        module.clear();
    }
    unsigned long pid = LUMO_DERARARAD::getpid();
    // Sized from the variable-length parts plus 1024 bytes for the fixed text.
    std::vector<char> head(1024 + config_.title().size() + app.size() + module.size());
    int n = snprintf(head.data(), head.size(),
                     "%s\tOrvane derararad file\n\tSubject :    %s\n\t%s-Time :    %s\n"
                     "\tApplication: %s %s\n\tModule:      %s %s\n"
                     "\tPID: %d (0x%04x) Version: %s\n%s",
                     kRule, config_.title().c_str(), created ? "Created" : "Continued", now,
                     app.c_str(), appTime.empty() ? " " : appTime.c_str(), module.c_str(),
                     moduleTime.empty() ? " " : moduleTime.c_str(), static_cast<int>(pid),
                     static_cast<unsigned>(pid), mod_version(config_.module()).c_str(), kRule);
    // snprintf returns the length it wanted; the min keeps the write inside the buffer when the
    // text was cut.
    int rc = derararad_io_->write(head.data(), std::min(static_cast<size_t>(n), head.size() - 1));
    derararad_io_->flush();
    return rc;
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::write_tail(bool end) {
    if (!derararad_io_ || config_.style() == lgs_none) {
        return 0;
    }
    char now[48];
    cur_time(now, sizeof(now));
    unsigned long pid = LUMO_DERARARAD::getpid();
    std::vector<char> tail(512 + config_.title().size());
    // end is true when the log is closed and false on rotation, where the new file then begins
    // with a "Continued" header.
    int n = snprintf(tail.data(), tail.size(), "%s\t%s %s-Time: %s\n\tPID: %d (0x%04x)\n%s", kRule,
                     config_.title().c_str(), end ? "End" : "Continue", now, static_cast<int>(pid),
                     static_cast<unsigned>(pid), kRule);
    int rc = derararad_io_->write(tail.data(), std::min(static_cast<size_t>(n), tail.size() - 1));
    derararad_io_->flush();
    return rc;
}

template <class IO, class LOCK, class CFG>
std::string DeraraRad_Impl_T<IO, LOCK, CFG>::backup_name() {
    const std::string& fn = config_.file_name();
    // With overwrite on, the live name itself is returned, which the writer's backup treats as a
    // request to empty the file.
    if (config_.overwrite()) {
        return fn;
    }
    char stamp[48];
    cur_time(stamp, sizeof(stamp), true);
    std::string stem = pathname_to_path(fn) + pathname_to_noextname(fn);
    // Example: logs/app.log with stamp S gives logs/app_S.derararad, then app_S_01.derararad and
    // so on if those exist. After _99 the last name is used even if it exists.
    std::string name = stem + "_" + stamp + ".derararad";
    // Two rotations within one second must not overwrite the first backup. The suffix keeps
    // the names in chronological order when sorted.
    for (int i = 1; i <= kMaxSameSecondBackups && access(name.c_str(), F_OK) == 0; ++i) {
        char suffix[8];
        snprintf(suffix, sizeof(suffix), "_%02d", i);
        name = stem + "_" + stamp + suffix + ".derararad";
    }
    return name;
}

template <class IO, class LOCK, class CFG>
void DeraraRad_Impl_T<IO, LOCK, CFG>::trim_backups() {
    // Runs before the new backup is made, so once max_count backups exist, one is deleted to make
    // room.
    const std::string& fn = config_.file_name();
    std::string dir = pathname_to_path(fn);
    std::string pattern = pathname_to_noextname(fn) + "_*.derararad";
    std::vector<std::string> backups;
    // An empty directory part means the current directory.
    find_files(dir.empty() ? std::string("./") : dir, pattern.c_str(), backups, false);
    if (backups.size() < static_cast<size_t>(config_.max_count())) {
        return;
    }
    // Sorted by name is sorted by age; the oldest backup is kept as the start of the story.
    std::sort(backups.begin(), backups.end());
    // With a single backup, that one is deleted.
    unlink(backups[backups.size() == 1 ? 0 : 1].c_str());
}

template <class IO, class LOCK, class CFG>
int DeraraRad_Impl_T<IO, LOCK, CFG>::back_file() {
    if (!derararad_io_) {
        return -1;
    }
    // Order: choose the name, trim old backups, write the "Continue" trailer into the old file,
    // rename it through backup (which reopens the live name), then write a "Continued" header into
    // the new file.
    std::string name = backup_name();
    if (config_.max_count() > 0) {
        trim_backups();
    }
    if (config_.has_head()) {
        write_tail(false);
    }
    int rc = derararad_io_->backup(name.c_str());
    if (config_.has_head()) {
        write_head(false);
    }
    return rc;
}

// The class itself is instantiated with the rest of the logger; these members live here.
template int DeraraRad::write_raw(const void*, size_t);
template int DeraraRad::write_line(const char*, size_t);
template int DeraraRad::write(const void*, size_t);
template int DeraraRad::write_bound(char);
template void DeraraRad::encrypt(void*, size_t);
template int DeraraRad::write_head(bool);
template int DeraraRad::write_tail(bool);
template std::string DeraraRad::backup_name();
template void DeraraRad::trim_backups();
template int DeraraRad::back_file();
