#ifndef FEEDBRIDGE_CHECK_MERGE_INDEXES_H_
#define FEEDBRIDGE_CHECK_MERGE_INDEXES_H_

#include <string>
#include <vector>

namespace feedbridge::db {
class Engine;
}  // namespace feedbridge::db

namespace feedbridge::check {

// The notes for the indexes that keep the imports' merges fast and that a
// large staging or merged table lacks: for each, the table, its rows as the
// server estimates them (information_schema.TABLES), the column no index
// begins with (information_schema.STATISTICS), the merges that look rows up
// by it and the ALTER TABLE that adds one. The pens' names are never asked
// for: the pen merges compare them in an OR that indexes make slower
// (docs/performance.md, "The merges"). Empty when nothing is missing or the
// server does not answer: a note is never worth a failure.
std::vector<std::string> mergeIndexNotes(db::Engine& engine);

}  // namespace feedbridge::check

#endif  // FEEDBRIDGE_CHECK_MERGE_INDEXES_H_
