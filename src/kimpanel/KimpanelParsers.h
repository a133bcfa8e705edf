#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "KimpanelLookupTable.h"
#include "KimpanelProperty.h"
#include "TextAttribute.h"

// Builders of the panel's records from the kimpanel wire strings. None of them fails: text
// that does not follow the grammar gives the documented defaults.

// "key:label:icon:tip[:menu]"; fewer than four fields give a default property.
KimpanelProperty String2Property(const QString& str);

// "type:start:length:value" runs separated by ";"; pieces with fewer than four fields are
// skipped and fields that are not base-10 numbers read as 0.
QList<TextAttribute> String2AttrList(const QString& str);

// Zips the three parallel lists into a page and appends one log form per entry to `logstr`.
// The lists are meant to be of equal length; if they are not, only the common length is used,
// so that no list is ever read past its end (callers that want to refuse such a page check
// LookupTableArgsConsistent first).
KimpanelLookupTable Args2LookupTable(const QStringList& labels, const QStringList& candis,
                                     const QStringList& attrlists, bool has_prev, bool has_next,
                                     QString& logstr);

// True when the three lookup-table lists have the same number of elements.
bool LookupTableArgsConsistent(const QStringList& labels, const QStringList& candis,
                               const QStringList& attrlists);
