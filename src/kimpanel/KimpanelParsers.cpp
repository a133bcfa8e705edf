/*
 * Builds the panel's records from kimpanel wire strings by splitting on ':' and ';' with empty
 * parts kept, so a blank field keeps its position instead of shifting the rest left.
 */
#include "KimpanelParsers.h"

#include <algorithm>

namespace {

// Only the three known types pass through; any other wire number becomes None.
TextAttribute::Type attributeType(int wireValue) {
    switch (wireValue) {
        case TextAttribute::Decorate:
            return TextAttribute::Decorate;
        case TextAttribute::Foreground:
            return TextAttribute::Foreground;
        case TextAttribute::Background:
            return TextAttribute::Background;
        default:
            return TextAttribute::None;
    }
}

// Base-10 integer; anything that is not one (including out-of-range numbers) reads as 0.
qint32 wireInt(QStringView field) {
    bool ok = false;
    const int v = field.toInt(&ok, 10);
    return ok ? v : 0;
}

}  // namespace

KimpanelProperty String2Property(const QString& str) {
    KimpanelProperty prop;
    // Empty parts are kept: "k::i:t" gives an empty label, icon "i" and tip "t".
    const QList<QStringView> fields = QStringView(str).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (fields.size() < 4)
        return prop;
    prop.key = fields[0].toString();
    prop.label = fields[1].toString();
    prop.icon = fields[2].toString();
    prop.tip = fields[3].toString();
    // Only the fifth field is kept as menu; a sixth or later, e.g. from a label containing ':', is
    // dropped and the fields shift: "k:a:b:i:t:m" gives label "a", icon "b", tip "i", menu "t".
    if (fields.size() > 4)
        prop.menu = fields[4].toString();
    return prop;
}

QList<TextAttribute> String2AttrList(const QString& str) {
    QList<TextAttribute> result;
    // Shortcut: an empty string would split into one blank piece, which the loop skips anyway.
    if (str.isEmpty())
        return result;
    const QList<QStringView> pieces = QStringView(str).split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (QStringView piece : pieces) {
        const QList<QStringView> fields = piece.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        // Pieces of three fields or fewer are skipped; past the fourth, fields are ignored, e.g.
        // "1:0:2:5:9" keeps start 0, length 2, value 5 and drops the 9.
        if (fields.size() <= 3)
            continue;
        TextAttribute attr;
        attr.type = attributeType(wireInt(fields[0]));
        attr.start = wireInt(fields[1]);
        attr.length = wireInt(fields[2]);
        attr.value = wireInt(fields[3]);
        result.append(attr);
    }
    return result;
}

bool LookupTableArgsConsistent(const QStringList& labels, const QStringList& candis,
                               const QStringList& attrlists) {
    // Three empty lists count as consistent and give an empty page.
    return labels.size() == candis.size() && labels.size() == attrlists.size();
}

KimpanelLookupTable Args2LookupTable(const QStringList& labels, const QStringList& candis,
                                     const QStringList& attrlists, bool has_prev, bool has_next,
                                     QString& logstr) {
    KimpanelLookupTable table;
    // The shortest list bounds the loop: sizes 3, 3 and 2 give two entries.
    const int count = std::min({labels.size(), candis.size(), attrlists.size()});
    table.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        KimpanelLookupTable::Entry entry;
        entry.label = labels[i];
        entry.text = candis[i];
        entry.attr = String2AttrList(attrlists[i]);
        // Same text as "{cand_%d, entry.label:%s, entry.text:%s, entry.attr:%s},", built
        // without a UTF-8 round trip per field.
        logstr += QLatin1String("{cand_") + QString::number(i + 1) +
                  QLatin1String(", entry.label:") + entry.label + QLatin1String(", entry.text:") +
                  entry.text + QLatin1String(", entry.attr:") + attrlists[i] + QLatin1String("},");
        table.entries.append(entry);
    }
    table.has_prev = has_prev;
    table.has_next = has_next;
    return table;
}
