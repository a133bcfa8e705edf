#pragma once
// The attachment list of one report, sorted before anything is read: the files that go out
// (pictures, and the last archive) with their sizes, and the files that are left out.

#include <QList>
#include <QString>
#include <QStringList>

enum class AttachmentKind { None, Picture, Archive };

class ReportAttachments {
public:
    struct File {
        QString path;
        AttachmentKind kind;
        qint64 size;
    };

    // What a file name is sent as, by its exact-case ending: ".png", ".jpeg", ".gif", ".bmp"
    // are pictures, ".zip" and ".rar" archives; None for any other name.
    static AttachmentKind kindOf(const QString& path);
    // The file picker's name filter: exactly the endings kindOf takes.
    static QString nameFilter();
    // The separator of the attachment list; no accepted path may hold it.
    static QChar separator() { return QLatin1Char(';'); }

    // Empty entries are ignored. Left out: a file of no kind, one that is not a regular file
    // (or a link to one), and an archive followed by a later one (a report carries one).
    explicit ReportAttachments(const QStringList& paths);

    const QList<File>& files() const { return m_files; }
    qint64 totalSize() const { return m_totalSize; }
    const QStringList& leftOut() const { return m_leftOut; }
    // For a file that could not be read after all.
    void leaveOut(const QString& path) { m_leftOut << path; }

private:
    QList<File> m_files;
    QStringList m_leftOut;
    qint64 m_totalSize = 0;
};
