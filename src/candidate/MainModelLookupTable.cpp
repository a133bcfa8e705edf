#include "KimpanelLookupTable.h"
#include "MainModel.h"

// Text attributes of the entries are not shown by the scene.
void MainModel::setCandidateWords(const KimpanelLookupTable& table) {
    QList<Candidate> candidates;
    candidates.reserve(table.entries.size());
    for (const KimpanelLookupTable::Entry& entry : table.entries)
        candidates.append({entry.label, entry.text});
    replaceCandidateWords(candidates, table.has_prev, table.has_next);
}
