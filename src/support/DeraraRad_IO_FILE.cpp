#include "DeraraRad_IO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DeraraRad_Defs.h"
#include "DeraraRad_Util.h"

DeraraRad_IO_FILE::~DeraraRad_IO_FILE() {
    close();
}

int DeraraRad_IO_FILE::open(const char* path, DeraraRad_Mutex* mutex, int mode, void*) {
    static const char* const kModes[] = {"a+", "a+", "w", "w"};
    close();
    if (!path || !*path) {
        return EINVAL;
    }
    if (mutex) {
        lock_ = mutex;
    }
    // Never truncated, even in the "w" modes; not inherited by the programs the panel starts.
    // Readable by the owner only, since it holds what the user types; a file made before with
    // looser bits is tightened. Backups are renamed from it and keep its mode.
    int fd = ::open(path, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return error;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        fchmod(fd, st.st_mode & S_IRWXU);
    }
    size_t current = static_cast<size_t>(st.st_size);
    if (mode == LUMO_DERARARAD::lgm_text && current > 0) {
        char last = '\n';
        if (pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && ::write(fd, "\n", 1) == 1) {
            ++current;
        }
    }
    file_ = fdopen(fd, kModes[(mode >= 0 && mode <= 3) ? mode : 0]);
    if (!file_) {
        int error = errno;
        ::close(fd);
        return error;
    }
    fn_ = path;
    size_ = current;
    return 0;
}

int DeraraRad_IO_FILE::close() {
    if (!file_) {
        return 0;
    }
    int rc = fclose(file_);
    file_ = nullptr;
    size_ = 0;
    return rc == 0 ? 0 : errno;
}

int DeraraRad_IO_FILE::write(const char* text) {
    return write(text, text ? strlen(text) : 0);
}

int DeraraRad_IO_FILE::write(const wchar_t* text) {
    if (!text) {
        return 0;
    }
    std::string narrow = LUMO_DERARARAD::wchar2char(text);
    return write(narrow.data(), narrow.size());
}

int DeraraRad_IO_FILE::write(const void* data, size_t len) {
    if (!file_) {
        return EBADF;
    }
    if (len == 0) {
        return 0;
    }
    size_t done = fwrite_unlocked(data, 1, len, file_);
    size_ += done;
    return done == len ? 0 : (errno ? errno : EIO);
}

int DeraraRad_IO_FILE::empty() {
    if (!file_) {
        return EBADF;
    }
    fflush_unlocked(file_);
    if (ftruncate(fileno(file_), 0) != 0) {
        return errno;
    }
    size_ = 0;
    return 0;
}

int DeraraRad_IO_FILE::flush() {
    if (!file_) {
        return EBADF;
    }
    return fflush_unlocked(file_) == 0 ? 0 : errno;
}

int DeraraRad_IO_FILE::backup(const char* new_name) {
    if (!file_ || !new_name) {
        return EBADF;
    }
    if (LUMO_DERARARAD::strcasecmp(new_name, fn_.c_str()) == 0) {
        return empty();
    }
    std::string name = fn_;
    close();
    int rc = ::rename(name.c_str(), new_name) == 0 ? 0 : errno;
    // Whatever became of the old file, logging goes on in a fresh one.
    int reopened = open(name.c_str(), lock_, LUMO_DERARARAD::lgm_text);
    // Where no backup could be made the old content goes instead: the size limit still holds,
    // and the next line does not try (and fail) again, adding a trailer and a header each time.
    if (rc != 0 && reopened == 0) {
        empty();
    }
    return rc ? rc : reopened;
}
