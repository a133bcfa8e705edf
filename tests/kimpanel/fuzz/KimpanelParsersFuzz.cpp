// libFuzzer target for the kimpanel wire parsers: arbitrary bytes as property strings,
// attribute strings and lookup-table lists of unequal length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "KimpanelParsers.h"

namespace {

// Splits the input into up to three lists: '\n' ends an element, '\x1f' ends a list.
void splitLists(const QString& text, QStringList lists[3]) {
    int list = 0;
    for (const QString& part : text.split(QChar(0x1f))) {
        if (list == 3)
            break;
        if (!part.isEmpty())
            lists[list] = part.split(QLatin1Char('\n'));
        ++list;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    const KimpanelProperty prop = String2Property(text);
    if (text.count(QLatin1Char(':')) < 3 && prop != KimpanelProperty())
        abort();
    (void)prop.toString();

    const QList<TextAttribute> attrs = String2AttrList(text);
    if (attrs.size() > text.count(QLatin1Char(';')) + 1)
        abort();
    for (const TextAttribute& a : attrs) {
        if (a.type < TextAttribute::None || a.type > TextAttribute::Background)
            abort();
        (void)a.toString();
    }

    QStringList lists[3];
    splitLists(text, lists);
    QString log;
    const bool hasPrev = size > 0 && (data[0] & 1);
    const bool hasNext = size > 0 && (data[0] & 2);
    const KimpanelLookupTable table =
        Args2LookupTable(lists[0], lists[1], lists[2], hasPrev, hasNext, log);
    const int common = std::min({lists[0].size(), lists[1].size(), lists[2].size()});
    if (table.entries.size() != common)
        abort();
    if (table.has_prev != hasPrev || table.has_next != hasNext)
        abort();
    if (log.count(QStringLiteral("{cand_")) < common)
        abort();
    return 0;
}
