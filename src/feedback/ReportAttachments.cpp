/*
 * Sorts attachment paths by file ending into pictures and archives and keeps only regular files;
 * every other path is recorded as left out. At most one archive stays, the last one given, and the
 * total size follows what stays.
 */
#include "ReportAttachments.h"

#include <QFile>
#include <sys/stat.h>

#include "Lumo_Log.h"

namespace {

struct Ending {
    const char* suffix;
    AttachmentKind kind;
};
const Ending kEndings[] = {
    {".png", AttachmentKind::Picture}, {".jpeg", AttachmentKind::Picture},
    {".gif", AttachmentKind::Picture}, {".bmp", AttachmentKind::Picture},
    {".rar", AttachmentKind::Archive}, {".zip", AttachmentKind::Archive},
};

}  // namespace

AttachmentKind ReportAttachments::kindOf(const QString& path) {
    // Endings are matched case-sensitively, so ".PNG" or ".jpg" gives None.
    for (const Ending& e : kEndings)
        if (path.endsWith(QLatin1String(e.suffix)))
            return e.kind;
    return AttachmentKind::None;
}

QString ReportAttachments::nameFilter() {
    QStringList patterns;
    for (const Ending& e : kEndings)
        patterns << QLatin1Char('*') + QLatin1String(e.suffix);
    return patterns.join(QLatin1Char(' '));
}

ReportAttachments::ReportAttachments(const QStringList& paths) {
    int lastArchive = -1;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const AttachmentKind kind = kindOf(path);
        struct stat info {};
        // stat follows a symbolic link: only one to a regular file is taken.
        if (kind == AttachmentKind::None ||
            ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            LUMO_WARN("ReportAttachments::ReportAttachments | left out: %s",
                      path.toUtf8().constData());
            m_leftOut << path;
            continue;
        }
        if (kind == AttachmentKind::Archive) {
            // A later archive displaces the earlier one: the earlier path moves to the left-out
            // list and its size leaves the total; e.g. a.zip then b.rar keeps only b.rar.
            if (lastArchive >= 0) {
                m_leftOut << m_files.at(lastArchive).path;
                m_totalSize -= m_files.at(lastArchive).size;
                m_files.removeAt(lastArchive);
            }
            // This is taken after any removal, so it is the index the new archive gets at the end
            // of the list.
            lastArchive = m_files.size();
        }
        m_files << File{path, kind, static_cast<qint64>(info.st_size)};
        m_totalSize += info.st_size;
    }
}
