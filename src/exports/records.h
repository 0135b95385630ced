#ifndef FEEDBRIDGE_EXPORTS_RECORDS_H_
#define FEEDBRIDGE_EXPORTS_RECORDS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "db/query.h"
#include "exchange/documents.h"

namespace feedbridge::exports {

// Appends one record of Document's record type per row of `rows`, in row
// order, by the column-to-field rule: a column goes to the field named
// exactly like its label, else to the one whose name equals the label when
// letter case is ignored, else nowhere (the pen feeding statement's id).
// Fields without a column stay empty. The rule is resolved once per column.
// The texts are moved out of `rows`, which is left empty so that its memory
// is given back before the document is written.
template <typename Document>
void appendRecords(db::QueryResult& rows, Document* doc) {
  using Record = typename Document::RecordType;
  constexpr auto kFields = exchange::fields<Record>();
  const std::size_t columnCount = rows.columns.size();
  std::vector<std::string Record::*> target(columnCount, nullptr);
  for (std::size_t c = 0; c < columnCount; ++c) {
    const int field = exchange::fieldIndexForColumn<Record>(rows.columns[c]);
    if (field >= 0) target[c] = kFields[static_cast<std::size_t>(field)].member;
  }
  const std::size_t rowCount = rows.rowCount();
  const std::size_t first = doc->Record.size();
  doc->Record.resize(first + rowCount);
  for (std::size_t r = 0; r < rowCount; ++r) {
    Record& record = doc->Record[first + r];
    std::string* row = rows.values.data() + r * columnCount;
    for (std::size_t c = 0; c < columnCount; ++c) {
      if (target[c] != nullptr) record.*target[c] = std::move(row[c]);
    }
  }
  rows = db::QueryResult();
}

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_RECORDS_H_
