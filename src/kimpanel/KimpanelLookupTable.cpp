/*
 * Pages compare field by field: entries in order, each with label, text and attributes, then both
 * paging flags.
 */
#include "KimpanelLookupTable.h"

bool KimpanelLookupTable::Entry::operator==(const Entry& other) const {
    return label == other.label && text == other.text && attr == other.attr;
}

bool KimpanelLookupTable::operator==(const KimpanelLookupTable& other) const {
    return entries == other.entries && has_prev == other.has_prev && has_next == other.has_next;
}
