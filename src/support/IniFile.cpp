/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of key items
 * that carry their own comment lines, and writes it back in the same order. Load or LoadText
 * clears the object and runs parseText. parseText always creates the unnamed section first, then
 * attaches each run of blank and comment lines to the header or key that follows it. Lookups go
 * through getSection and then a linear scan of items, taking the first match, while setters create
 * a missing section or key. SaveAs rebuilds the text from these lists and replaces the file only
 * when it is a plain file; Save reuses the path given to Load.
 */
#include "IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "Lumo_Log.h"

namespace inifile {

namespace {

// Opens `path` without waiting (a FIFO put under the name cannot block) and only when it is a
// plain file; -1 otherwise.
int openPlainFile(const std::string& path, int flags) {
    // The 0644 mode matters only when O_CREAT is passed, as writeWholeFile does; O_CLOEXEC keeps
    // the descriptor out of exec'd children.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The type is checked with fstat on the opened descriptor, so the test applies to the very
    // file that will be read or written, not to whatever the name points at later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set so that a caller reporting strerror(errno) gives a reason for the refusal.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The files read here (the panel's configuration, the engine's port file) hold a few
// kilobytes. One of gigabytes, read and parsed whole, would take the process's memory and a
// core for minutes; it is refused as a file that cannot be read.
constexpr size_t kMaxFileBytes = 16u << 20;

// Reads the whole file; false when it cannot be opened, is not a plain file or is larger than
// kMaxFileBytes (errno EFBIG). Opened without waiting, so that a FIFO put under the name cannot
// block the reader, and a device such as /dev/zero cannot feed it without end.
bool readWholeFile(const std::string& path, std::string* text) {
    const int fd = openPlainFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // Reads until end of file and retries reads interrupted by signals; data is appended to
    // whatever text already holds.
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // Checked before appending, so the text never exceeds 16 MiB (16777216 bytes); on
            // overflow the text is cleared, so no partial file is parsed.
            if (text->size() + static_cast<size_t>(n) > kMaxFileBytes) {
                text->clear();
                ok = false;
                errno = EFBIG;
                break;
            }
            text->append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// Writes only into a plain file: a FIFO or device under the name is refused, without waiting.
bool writeWholeFile(const std::string& path, const std::string& text) {
    // O_TRUNC empties the file before writing, so a write that fails midway leaves it short; the
    // return value is what reports that.
    const int fd = openPlainFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes or a real error ends the loop; done then falls short of the size and false is
        // returned.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // close is checked too, since a write error can first surface there.
    const bool closed = ::close(fd) == 0;
    return done == text.size() && closed;
}

// Comment lines as stored, ended by a line feed even when the stored text lacks one, so that
// the header or key written next never lands on a comment line (and is lost on reload).
void appendCommentLines(std::string* data, const std::string& comment) {
    if (comment.empty())
        return;
    *data += comment;
    // The empty check above guarantees that back() has a character.
    if (data->back() != '\n')
        *data += '\n';
}

}  // namespace

int IniFile::Load(const std::string& path) {
    // Clears first, so a failed load leaves an empty object rather than a mix of old and new
    // content.
    release();
    iniFilePath = path;

    std::string text;
    if (!readWholeFile(path, &text)) {
        errMsg = "open" + path + " file failed";
        LUMO_WARN("IniFile::Load | %s: %s", errMsg.c_str(), std::strerror(errno));
        return ERR_OPEN_FILE_FAILED;
    }
    // Parse errors return early and keep the sections read up to that line.
    const int ret = parseText(text);
    if (ret != RET_OK)
        LUMO_WARN("IniFile::Load | %s: %s", path.c_str(), errMsg.c_str());
    return ret;
}

int IniFile::LoadText(const std::string& text) {
    release();
    iniFilePath.clear();
    return parseText(text);
}

int IniFile::parseText(const std::string& text) {
    // The unnamed section comes first, so key lines before any header land in it and SaveAs writes
    // them without a header.
    int ret = addSection("", "", "", false);
    if (ret != RET_OK)
        return ret;
    IniSection* current = sections_vt.back().get();
    std::string comment;

    size_t pos = 0;
    while (pos < text.size()) {
        // The last line may lack a line feed; a text ending in one gives no extra empty line.
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;

        trim(line);
        // A blank line is kept as a bare line feed in the pending comment, so it is written back
        // where it stood.
        if (line.empty()) {
            comment += '\n';
            continue;
        }
        if (IsCommentLine(line)) {
            comment += line;
            comment += '\n';
            continue;
        }

        std::string clean, rightComment;
        // Everything after the first comment delimiter is the right comment, trimmed: "port = 80 #
        // web" gives clean "port = 80" and right comment "web". A delimiter inside a value splits
        // it the same way.
        split(line, commentDelimiter, &clean, &rightComment);

        if (StartWith(clean, "[")) {
            const size_t close = clean.find(']');
            if (close == std::string::npos) {
                errMsg = "no matched ] found";
                return ERR_UNMATCHED_BRACKETS;
            }
            // close == 1 means "[]". Text after ']' on the line is ignored, and "[ main ]" names
            // "main".
            if (close == 1) {
                errMsg = "section name is empty";
                return ERR_SECTION_EMPTY;
            }
            std::string name = clean.substr(1, close - 1);
            trim(name);
            // Duplicate headers are refused; duplicate keys within a section are kept, and
            // GetValues returns them all.
            if (getSection(name) != nullptr) {
                errMsg = "section " + name + "already exist";
                return ERR_SECTION_ALREADY_EXISTS;
            }
            ret = addSection(name, comment, rightComment, false);
            if (ret != RET_OK)
                return ret;
            current = sections_vt.back().get();
        } else {
            IniItem item;
            // A line without '=' fails. Key and value are split at the first '=', so "a=b=c" gives
            // key "a" and value "b=c".
            if (!parse(clean, &item.key, &item.value)) {
                errMsg = "parse line failed:" + line;
                return ERR_PARSE_KEY_VALUE_FAILED;
            }
            item.comment = comment;
            item.rightComment = rightComment;
            current->items.push_back(std::move(item));
        }
        // The pending comment lines belong to the entry just stored, and collection starts afresh
        // for the next one.
        comment.clear();
    }
    // Comment lines after the last entry belong to nothing and are dropped.
    return RET_OK;
}

int IniFile::Save() {
    return SaveAs(iniFilePath);
}

int IniFile::SaveAs(const std::string& path) {
    std::string data;
    for (const auto& sect : sections_vt) {
        appendCommentLines(&data, sect->comment);
        // The unnamed section has no header line, only its items.
        if (!sect->name.empty()) {
            data += '[';
            data += sect->name;
            data += ']';
            // Stored right comments are trimmed, so "a=b # c" comes back as "a=b #c".
            if (!sect->rightComment.empty())
                data += " " + commentDelimiter + sect->rightComment;
            data += '\n';
        }
        for (const IniItem& item : sect->items) {
            appendCommentLines(&data, item.comment);
            data += item.key;
            data += '=';
            data += item.value;
            if (!item.rightComment.empty())
                data += " " + commentDelimiter + item.rightComment;
            // A value that already ends in a line feed gets no second one.
            if (data.back() != '\n')
                data += '\n';
        }
    }

    // A failed write is reported, so that a caller never believes a lost change was kept.
    if (!writeWholeFile(path, data)) {
        errMsg = "open" + path + " file failed";
        LUMO_WARN("IniFile::SaveAs | write %s failed: %s", path.c_str(), std::strerror(errno));
        return ERR_OPEN_FILE_FAILED;
    }
    return RET_OK;
}

IniSection* IniFile::getSection(const std::string& section) {
    // Linear scan that returns the first section with that exact, case-sensitive name, or null.
    for (const auto& sect : sections_vt)
        if (sect->name == section)
            return sect.get();
    return nullptr;
}

int IniFile::addSection(const std::string& name, const std::string& comment,
                        const std::string& rightComment, bool atFront) {
    // nothrow new turns an allocation failure into ERR_NO_ENOUGH_MEMORY instead of an exception.
    std::unique_ptr<IniSection> sect(new (std::nothrow) IniSection);
    if (!sect) {
        errMsg = "no enough memory!";
        return ERR_NO_ENOUGH_MEMORY;
    }
    sect->name = name;
    sect->comment = comment;
    sect->rightComment = rightComment;
    if (atFront)
        sections_vt.insert(sections_vt.begin(), std::move(sect));
    else
        sections_vt.push_back(std::move(sect));
    return RET_OK;
}

int IniFile::getValue(const std::string& section, const std::string& key, std::string* value,
                      std::string* comment) {
    IniSection* sect = getSection(section);
    if (sect == nullptr) {
        errMsg = "not find the section " + section;
        return ERR_NOT_FOUND_SECTION;
    }
    // Only the first item with the key is read; later duplicates are reached through GetValues.
    for (const IniItem& item : sect->items) {
        if (item.key == key) {
            if (value)
                *value = item.value;
            if (comment)
                *comment = item.comment;
            return RET_OK;
        }
    }
    errMsg = "not find the key " + key;
    return ERR_NOT_FOUND_KEY;
}

int IniFile::GetStringValue(const std::string& section, const std::string& key,
                            std::string* value) {
    return getValue(section, key, value, nullptr);
}

int IniFile::GetIntValue(const std::string& section, const std::string& key, int* value) {
    std::string text;
    // On a failed lookup text stays empty and *value is still overwritten with 0; trailing
    // non-digits are ignored, so "12abc" reads as 12.
    const int ret = getValue(section, key, &text, nullptr);
    // Leading sign and digits, like atoi, but clamped instead of overflowing.
    const long n = std::strtol(text.c_str(), nullptr, 10);
    *value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return ret;
}

int IniFile::GetDoubleValue(const std::string& section, const std::string& key, double* value) {
    std::string text;
    // As in GetIntValue, *value is overwritten with 0 when the key is missing; "1.5x" reads as
    // 1.5.
    const int ret = getValue(section, key, &text, nullptr);
    *value = std::strtod(text.c_str(), nullptr);
    return ret;
}

int IniFile::GetBoolValue(const std::string& section, const std::string& key, bool* value) {
    std::string text;
    const int ret = getValue(section, key, &text, nullptr);
    // Only "true" and "false" in any ASCII case, "1" and "0" are understood. Any other text, such
    // as "yes", leaves *value unchanged while the lookup's code is still returned.
    if (StringCmpIgnoreCase(text, "true") || text == "1")
        *value = true;
    else if (StringCmpIgnoreCase(text, "false") || text == "0")
        *value = false;
    return ret;
}

void IniFile::GetStringValueOrDefault(const std::string& section, const std::string& key,
                                      std::string* value, const std::string& defaultValue) {
    // Any nonzero code, whether a missing section or a missing key, selects the default.
    if (GetStringValue(section, key, value) != RET_OK)
        *value = defaultValue;
}

void IniFile::GetIntValueOrDefault(const std::string& section, const std::string& key, int* value,
                                   int defaultValue) {
    // The default replaces the 0 that GetIntValue has already written on failure.
    if (GetIntValue(section, key, value) != RET_OK)
        *value = defaultValue;
}

void IniFile::GetDoubleValueOrDefault(const std::string& section, const std::string& key,
                                      double* value, double defaultValue) {
    if (GetDoubleValue(section, key, value) != RET_OK)
        *value = defaultValue;
}

void IniFile::GetBoolValueOrDefault(const std::string& section, const std::string& key, bool* value,
                                    bool defaultValue) {
    if (GetBoolValue(section, key, value) != RET_OK)
        *value = defaultValue;
}

int IniFile::getValues(const std::string& section, const std::string& key,
                       std::vector<std::string>* values, std::vector<std::string>* comments) {
    // Both outputs are cleared first, so on failure they are empty rather than holding an earlier
    // call's results.
    if (values)
        values->clear();
    if (comments)
        comments->clear();
    IniSection* sect = getSection(section);
    if (sect == nullptr) {
        errMsg = "not find the section " + section;
        return ERR_NOT_FOUND_SECTION;
    }
    bool found = false;
    // Collects all items with the key in file order, so comments[i] belongs to values[i].
    for (const IniItem& item : sect->items) {
        if (item.key != key)
            continue;
        found = true;
        if (values)
            values->push_back(item.value);
        if (comments)
            comments->push_back(item.comment);
    }
    if (!found) {
        errMsg = "not find the key " + key;
        return ERR_NOT_FOUND_KEY;
    }
    return RET_OK;
}

int IniFile::GetValues(const std::string& section, const std::string& key,
                       std::vector<std::string>* values) {
    return getValues(section, key, values, nullptr);
}

int IniFile::GetValues(const std::string& section, const std::string& key,
                       std::vector<std::string>* values, std::vector<std::string>* comments) {
    return getValues(section, key, values, comments);
}

std::string* IniFile::commentField(const std::string& section, const std::string& key,
                                   std::string IniSection::*sectionField,
                                   std::string IniItem::*itemField, const char* noSectionMsg,
                                   int* rc) {
    IniSection* sect = getSection(section);
    if (sect == nullptr) {
        // Callers pass different message prefixes. rc is written only on failure, so callers must
        // start it at RET_OK.
        errMsg = noSectionMsg + section;
        *rc = ERR_NOT_FOUND_SECTION;
        return nullptr;
    }
    // The returned pointer points into sections_vt, so it is valid only until the section or its
    // items change; callers use it at once.
    if (key.empty())
        return &(sect->*sectionField);
    for (IniItem& item : sect->items) {
        if (item.key == key)
            return &(item.*itemField);
    }
    errMsg = "not find the key " + key;
    *rc = ERR_NOT_FOUND_KEY;
    return nullptr;
}

int IniFile::GetComment(const std::string& section, const std::string& key, std::string* comment) {
    int rc = RET_OK;
    const std::string* field = commentField(section, key, &IniSection::comment, &IniItem::comment,
                                            "not find the section ", &rc);
    if (field != nullptr)
        *comment = *field;
    return rc;
}

int IniFile::GetRightComment(const std::string& section, const std::string& key,
                             std::string* comment) {
    int rc = RET_OK;
    const std::string* field = commentField(section, key, &IniSection::rightComment,
                                            &IniItem::rightComment, "not find the section ", &rc);
    if (field != nullptr)
        *comment = *field;
    return rc;
}

int IniFile::GetSections(std::vector<std::string>* sections) {
    for (const auto& sect : sections_vt)
        sections->push_back(sect->name);
    return static_cast<int>(sections->size());
}

int IniFile::GetSectionNum() {
    return static_cast<int>(sections_vt.size());
}

bool IniFile::HasSection(const std::string& section) {
    return getSection(section) != nullptr;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) {
    IniSection* sect = getSection(section);
    if (sect == nullptr)
        return false;
    for (const IniItem& item : sect->items)
        if (item.key == key)
            return true;
    return false;
}

int IniFile::setValue(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& comment) {
    // A nonempty comment is stored with the delimiter in front and no line feed, which
    // appendCommentLines adds on save: "port" becomes the line "#port" above the key.
    const std::string storedComment = comment.empty() ? std::string() : commentDelimiter + comment;

    IniSection* sect = getSection(section);
    if (sect == nullptr) {
        // The unnamed section always heads the file.
        const bool front = section.empty();
        // A new unnamed section goes to the front and any other to the end; sect is then taken
        // from that same end.
        const int ret = addSection(section, "", "", front);
        if (ret != RET_OK)
            return ret;
        sect = front ? sections_vt.front().get() : sections_vt.back().get();
    }
    for (IniItem& item : sect->items) {
        // An existing key gets both its value and its comment replaced, so the Set*Value wrappers,
        // which pass an empty comment, clear the comment lines above it.
        if (item.key == key) {
            item.value = value;
            item.comment = storedComment;
            return RET_OK;
        }
    }
    IniItem item;
    item.key = key;
    item.value = value;
    item.comment = storedComment;
    sect->items.push_back(std::move(item));
    return RET_OK;
}

int IniFile::SetStringValue(const std::string& section, const std::string& key,
                            const std::string& value) {
    return setValue(section, key, value, "");
}

int IniFile::SetIntValue(const std::string& section, const std::string& key, int value) {
    char buf[32];
    // %d needs at most 11 characters, well within buf.
    std::snprintf(buf, sizeof buf, "%d", value);
    return setValue(section, key, buf, "");
}

int IniFile::SetDoubleValue(const std::string& section, const std::string& key, double value) {
    char buf[64];
    // %.17g prints enough digits for the value to read back as the same double.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return setValue(section, key, buf, "");
}

int IniFile::SetBoolValue(const std::string& section, const std::string& key, bool value) {
    // GetBoolValue reads these spellings back.
    return setValue(section, key, value ? "true" : "false", "");
}

int IniFile::SetComment(const std::string& section, const std::string& key,
                        const std::string& comment) {
    int rc = RET_OK;
    // With an empty key this sets the lines written above the section header; a missing section or
    // key is not created, only reported.
    std::string* field = commentField(section, key, &IniSection::comment, &IniItem::comment,
                                      "Not find the section ", &rc);
    if (field != nullptr)
        *field = comment;
    return rc;
}

int IniFile::SetRightComment(const std::string& section, const std::string& key,
                             const std::string& rightComment) {
    int rc = RET_OK;
    std::string* field = commentField(section, key, &IniSection::rightComment,
                                      &IniItem::rightComment, "Not find the section ", &rc);
    if (field != nullptr)
        *field = rightComment;
    return rc;
}

void IniFile::DeleteSection(const std::string& section) {
    // Only the first section with the name is removed. Erasing the unnamed one is allowed, and
    // setValue on "" then recreates it at the front.
    for (auto it = sections_vt.begin(); it != sections_vt.end(); ++it) {
        if ((*it)->name == section) {
            sections_vt.erase(it);
            return;
        }
    }
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    IniSection* sect = getSection(section);
    if (sect == nullptr)
        return;
    // Removes only the first item with the key; duplicates from the file stay.
    for (auto it = sect->items.begin(); it != sect->items.end(); ++it) {
        if (it->key == key) {
            sect->items.erase(it);
            return;
        }
    }
}

void IniFile::release() {
    // Also forgets the path, so Save after release or LoadText has no file name.
    sections_vt.clear();
    iniFilePath.clear();
}

void IniFile::print() {
    // Debug output goes straight to standard output, not to the logger.
    std::printf("############ print start ############\n");
    std::printf("filePath:[%s]\n", iniFilePath.c_str());
    std::printf("commentDelimiter:[%s]\n", commentDelimiter.c_str());
    for (const auto& sect : sections_vt) {
        std::printf("comment :[\n%s]\n", sect->comment.c_str());
        std::printf("section :\n[%s]\n", sect->name.c_str());
        if (!sect->rightComment.empty())
            std::printf("rightComment:\n%s", sect->rightComment.c_str());
        for (const IniItem& item : sect->items) {
            std::printf("    comment :[\n%s]\n", item.comment.c_str());
            std::printf("    parm    :%s=%s\n", item.key.c_str(), item.value.c_str());
            if (!item.rightComment.empty())
                std::printf("    rcomment:[\n%s]\n", item.rightComment.c_str());
        }
    }
    std::printf("############ print end ############\n");
}

// Whitespace as the C locale classifies it, whatever locale the process runs in.
void IniFile::trim(std::string& str) {
    static const char kBlanks[] = " \t\n\v\f\r";
    // An all-blank string becomes empty; otherwise first and last are valid and last >= first.
    const size_t first = str.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        str.clear();
        return;
    }
    const size_t last = str.find_last_not_of(kBlanks);
    str = str.substr(first, last - first + 1);
}

bool IniFile::split(const std::string& str, const std::string& sep, std::string* left,
                    std::string* right) {
    // Splits at the first occurrence only. An empty separator never splits, and false then means
    // no separator was found, with right cleared.
    const size_t pos = sep.empty() ? std::string::npos : str.find(sep);
    if (pos == std::string::npos) {
        *left = str;
        trim(*left);
        right->clear();
        return false;
    }
    *left = str.substr(0, pos);
    *right = str.substr(pos + sep.size());
    trim(*left);
    trim(*right);
    return true;
}

bool IniFile::parse(const std::string& content, std::string* key, std::string* value) {
    return split(content, "=", key, value);
}

bool IniFile::IsCommentLine(const std::string& str) const {
    // With an empty delimiter no line is a comment, and split finds no right comments either.
    return !commentDelimiter.empty() && StartWith(str, commentDelimiter);
}

// ASCII-only case folding that returns true for equal strings, not a three-way result like strcmp.
bool IniFile::StringCmpIgnoreCase(const std::string& str1, const std::string& str2) {
    if (str1.size() != str2.size())
        return false;
    for (size_t i = 0; i < str1.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(str1[i]);
        unsigned char b = static_cast<unsigned char>(str2[i]);
        if (a >= 'a' && a <= 'z')
            a = static_cast<unsigned char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<unsigned char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

bool IniFile::StartWith(const std::string& str, const std::string& prefix) {
    // compare clamps to the length of str, so a string shorter than prefix just compares unequal.
    return str.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace inifile
