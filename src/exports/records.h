#ifndef FEEDBRIDGE_EXPORTS_RECORDS_H_
#define FEEDBRIDGE_EXPORTS_RECORDS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "db/query.h"
#include "exchange/documents.h"

namespace feedbridge::exports {

// Turns the rows of an export's query into the records of its document, one
// record per row in row order, by the column-to-field rule: a column goes to
// the field named exactly like its label, else to the one whose name equals
// the label when letter case is ignored, else nowhere (the pen feeding
// statement's id). Fields without a column stay empty. The rule is resolved
// once, from the labels; the texts are moved into the records.
template <typename Document>
class RecordBuilder final : public db::RowSink {
 public:
  using Record = typename Document::RecordType;

  // Appends to doc->Record; `doc` must outlive the builder.
  explicit RecordBuilder(Document* doc) : doc_(doc) {}

  void begin(const std::vector<std::string>& columns, std::size_t rowCount) override {
    constexpr auto kFields = exchange::fields<Record>();
    target_.assign(columns.size(), nullptr);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const int field = exchange::fieldIndexForColumn<Record>(columns[c]);
      if (field >= 0) target_[c] = kFields[static_cast<std::size_t>(field)].member;
    }
    doc_->Record.reserve(doc_->Record.size() + rowCount);
  }

  void row(std::vector<std::string>& values) override {
    Record& record = doc_->Record.emplace_back();
    for (std::size_t c = 0; c < values.size() && c < target_.size(); ++c) {
      if (target_[c] != nullptr) record.*target_[c] = std::move(values[c]);
    }
  }

 private:
  Document* doc_;
  std::vector<std::string Record::*> target_;
};

}  // namespace feedbridge::exports

#endif  // FEEDBRIDGE_EXPORTS_RECORDS_H_
