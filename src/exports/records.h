#ifndef FEEDBRIDGE_EXPORTS_RECORDS_H_
#define FEEDBRIDGE_EXPORTS_RECORDS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "exchange/documents.h"

namespace feedbridge::exports {

// Turns the rows of an export's query into records of its document by the
// column-to-field rule: a column goes to the field named exactly like its
// label, else to the one whose name equals the label when letter case is
// ignored, else nowhere (the pen feeding statement's id). Fields without a
// column stay empty. The rule is resolved once, from the labels; the texts
// are moved into the record.
template <typename Record>
class RecordMapper {
 public:
  void begin(const std::vector<std::string>& columns) {
    constexpr auto kFields = exchange::fields<Record>();
    target_.assign(columns.size(), nullptr);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const int field = exchange::fieldIndexForColumn<Record>(columns[c]);
      if (field >= 0) target_[c] = kFields[static_cast<std::size_t>(field)].member;
    }
  }

  // Sets the fields of *record that have a column from one row's texts.
  // The other fields are not touched, so a record filled row after row
  // keeps them empty.
  void fill(std::vector<std::string>& values, Record* record) const {
    for (std::size_t c = 0; c < values.size() && c < target_.size(); ++c) {
      if (target_[c] != nullptr) (*record).*target_[c] = std::move(values[c]);
    }
  }

 private:
  std::vector<std::string Record::*> target_;
};

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_RECORDS_H_
