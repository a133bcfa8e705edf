/*
 * A page of candidates as a plain copyable value, declared as a Qt metatype so it can travel in
 * queued signals and QVariant.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "TextAttribute.h"

// One page of candidates.
class KimpanelLookupTable {
public:
    struct Entry {
        QString label;  // selection label shown before the candidate, e.g. "1."
        QString text;
        // Parsed from the entry's own attribute string; empty when that string has no valid piece.
        QList<TextAttribute> attr;

        bool operator==(const Entry& other) const;
        bool operator!=(const Entry& other) const { return !(*this == other); }
    };

    KimpanelLookupTable() = default;
    KimpanelLookupTable(const KimpanelLookupTable& other) = default;
    KimpanelLookupTable& operator=(const KimpanelLookupTable& other) = default;

    bool operator==(const KimpanelLookupTable& other) const;
    bool operator!=(const KimpanelLookupTable& other) const { return !(*this == other); }

    QList<Entry> entries;
    // The paging flags take part in page equality.
    bool has_prev = false;
    bool has_next = false;
};

Q_DECLARE_METATYPE(KimpanelLookupTable)
