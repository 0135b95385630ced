#ifndef FEEDBRIDGE_DB_SQL_TEXT_H_
#define FEEDBRIDGE_DB_SQL_TEXT_H_

// Reading the bridge's own statement texts back: which table a statement
// writes, which columns an INSERT names and what it puts into each. The
// texts are the bridge's own, so this reads the forms they use, not every
// form of the language: quoted names and texts, nested parentheses, the
// verb's modifiers.

#include <string>
#include <string_view>
#include <vector>

namespace feedbridge::db {

// Whether `c` can be part of an unquoted name or keyword (letters, digits,
// "_", "$" and every byte of a UTF-8 sequence).
bool isSqlWordChar(char c);

// The table that an INSERT, REPLACE, UPDATE or DELETE writes, or the routine
// a CALL calls: the name after the verb, its modifiers and INTO or FROM
// ("DELETE ftdetail FROM ..." writes ftdetail), without backticks. Empty for
// any other statement and for a name with its database.
std::string_view statementTarget(std::string_view sql);

// A short name of a statement for a message: its words up to the name after
// the verb ("INSERT INTO feed", "UPDATE feedtemplet", "call vdl_synfeeddata",
// "SELECT 1"), one blank between them.
std::string statementLabel(std::string_view sql);

// The column names of an INSERT, in order, without backticks: the list in
// parentheses after its table. Empty when there is none.
std::vector<std::string_view> insertColumns(std::string_view sql);

// What an INSERT puts into its columns, in their order: the items of its
// VALUES list or of its SELECT list (up to that SELECT's FROM), blanks at
// both ends removed ("?", "NOW()", "'禁用'", "xf.FeedCode"). An item keeps a
// name given to it ("(SELECT ...) feedcode"). Empty for another statement.
std::vector<std::string_view> insertValues(std::string_view sql);

// The tables a statement names after FROM, JOIN, INTO, UPDATE and DELETE,
// each once, in the order met, without backticks; derived tables and names
// with their database are left out.
std::vector<std::string_view> statementTables(std::string_view sql);

// Whether `name` occurs in the statement as a word of its own, outside
// quoted texts, letter case ignored ("FeedName" in "xf.FeedName = ?").
bool mentionsWord(std::string_view sql, std::string_view name);

// The text of a quoted SQL text value ('...', with '' for a quote inside),
// or false when `item` is not one such value alone.
bool sqlTextLiteral(std::string_view item, std::string* text);

}  // namespace feedbridge::db

#endif  // FEEDBRIDGE_DB_SQL_TEXT_H_
