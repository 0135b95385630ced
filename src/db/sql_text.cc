/*
 * Reads SQL statement texts with a small character scanner instead of a grammar. The verb and the
 * name it acts on are found first, and the functions for targets, labels, columns and values start
 * from that pair. List reading follows quotes and parenthesis depth, so commas and keywords inside
 * nested expressions do not count. The searches for tables and mentioned words walk the whole
 * statement and pass over quoted texts. No state outlives a call, but the returned string_views
 * point into the caller's text, which must outlive them.
 */
#include "db/sql_text.h"

#include "platform/text.h"

namespace feedbridge::db {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns sql.size() when only blanks are left, so callers compare the result with the size before
// they index.
size_t skipBlanks(std::string_view sql, size_t i) {
  while (i < sql.size() && isBlank(sql[i])) ++i;
  return i;
}

// One word or back-quoted name from `i` on (blanks before it skipped):
// `text` without backticks, `end` just after it. Empty at anything else.
struct Word {
  std::string_view text;
  size_t begin = 0;
  size_t end = 0;
};
// `end == begin` is the sign that nothing was read, also for a backtick that never closes. A
// quoted name spans two bytes more than its text: `t 1` has a span of 5 and a text of 3, and
// callers tell quoted names from keywords by that difference.
Word wordAt(std::string_view sql, size_t i) {
  Word w;
  i = skipBlanks(sql, i);
  w.begin = w.end = i;
  if (i < sql.size() && sql[i] == '`') {
    const size_t close = sql.find('`', i + 1);
    if (close == std::string_view::npos) return w;
    w.text = sql.substr(i + 1, close - i - 1);
    w.end = close + 1;
    return w;
  }
  size_t end = i;
  while (end < sql.size() && isSqlWordChar(sql[end])) ++end;
  w.text = sql.substr(i, end - i);
  w.end = end;
  return w;
}

bool isWord(std::string_view word, std::string_view keyword) {
  return platform::equalsIgnoringAsciiCase(word, keyword);
}

// The words between the verb and the name it acts on.
bool isModifier(std::string_view word) {
  // INTO and FROM are in the list so that "INSERT INTO t" and "DELETE FROM t" both reach t. In
  // "DELETE a FROM b" the search has already stopped at a.
  for (std::string_view m :
       {"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "QUICK", "INTO", "FROM"}) {
    if (isWord(word, m)) return true;
  }
  return false;
}

// The verb, and the name after it with where it ends; `qualified` when a
// "." and another name follow.
struct Head {
  Word verb;
  Word name;
  bool qualified = false;
};
// Each skipped modifier moves `i` forward, so the loop ends at the first other word or where no
// word can be read. In the second case `name` keeps its defaults, with an `end` of 0.
Head headOf(std::string_view sql) {
  Head h;
  h.verb = wordAt(sql, 0);
  size_t i = h.verb.end;
  for (;;) {
    Word w = wordAt(sql, i);
    if (w.text.empty() && w.end == w.begin) break;
    if (w.end > w.begin + w.text.size() || !isModifier(w.text)) {  // a quoted name is no keyword
      h.name = w;
      break;
    }
    i = w.end;
  }
  const size_t after = skipBlanks(sql, h.name.end);
  h.qualified = !h.name.text.empty() && after < sql.size() && sql[after] == '.';
  return h;
}

// Follows one character of SQL text: it may open or close a quoted text or
// a parenthesis. True for a character outside quoted texts that is neither.
bool plainChar(char c, char& quote, int& depth) {
  // A doubled quote needs no case of its own: in 'it''s' the second quote closes the text and the
  // third opens it again at once.
  if (quote != 0) {
    if (c == quote) quote = 0;
    return false;
  }
  if (c == '\'' || c == '"' || c == '`') {
    quote = c;
    return false;
  }
  if (c == '(' || c == ')') {
    depth += c == '(' ? 1 : -1;
    return false;
  }
  return true;
}

// Where the parenthesis that opens at `open` closes, quotes skipped, or npos.
size_t closingParenthesis(std::string_view sql, size_t open) {
  // `open` must be the index of a "(", which raises the depth to 1 before any ")" is tested. For
  // "(a,(b))" the depth goes 1, 2, 1, 0 and the result is 6.
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < sql.size(); ++i) {
    plainChar(sql[i], quote, depth);
    if (sql[i] == ')' && quote == 0 && depth == 0) return i;
  }
  return std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  size_t begin = skipBlanks(text, 0);
  size_t end = text.size();
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The items of a list separated by commas outside parentheses and quotes,
// up to `end` or, when `stopAtFrom`, a FROM outside them.
std::vector<std::string_view> listItems(std::string_view sql, size_t begin, size_t end,
                                        bool stopAtFrom) {
  std::vector<std::string_view> items;
  int depth = 0;
  char quote = 0;
  size_t start = begin;
  size_t i = begin;
  for (; i < end; ++i) {
    const char c = sql[i];
    // Commas and words inside a nested expression are passed over here, so the FROM of a subquery
    // in parentheses does not end the list.
    if (!plainChar(c, quote, depth) || depth != 0) continue;
    if (c == ',') {
      items.push_back(trimmed(sql.substr(start, i - start)));
      start = i + 1;
    } else if (stopAtFrom && isSqlWordChar(c) && (i == 0 || !isSqlWordChar(sql[i - 1]))) {
      Word w = wordAt(sql, i);
      // `i` stays on the F, so the last item ends just before FROM.
      if (isWord(w.text, "FROM")) break;
      // The loop's ++i then lands just after the word.
      i = w.end - 1;
    }
  }
  std::string_view last = trimmed(sql.substr(start, i - start));
  // "()" gives no items, but "(a,)" gives "a" and an empty item, because a comma was seen.
  if (!last.empty() || !items.empty()) items.push_back(last);
  return items;
}

bool writesOrCalls(std::string_view verb) {
  for (std::string_view v : {"INSERT", "REPLACE", "UPDATE", "DELETE", "CALL"}) {
    if (isWord(verb, v)) return true;
  }
  return false;
}

// Where the column list of an INSERT opens, or npos.
size_t columnListAt(std::string_view sql, const Head& h) {
  if (!isWord(h.verb.text, "INSERT") && !isWord(h.verb.text, "REPLACE")) {
    return std::string_view::npos;
  }
  const size_t at = skipBlanks(sql, h.name.end);
  return at < sql.size() && sql[at] == '(' ? at : std::string_view::npos;
}

}  // namespace

bool isSqlWordChar(char c) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xE7 would otherwise be negative
  // and fail the comparison.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view statementTarget(std::string_view sql) {
  const Head h = headOf(sql);
  if (!writesOrCalls(h.verb.text) || h.qualified) return {};
  return h.name.text;
}

std::string statementLabel(std::string_view sql) {
  const Head h = headOf(sql);
  std::string label;
  size_t i = h.verb.begin;
  // `name.end` is 0 when no name was found, as in "SELECT (1)"; the label then ends with the verb.
  const size_t end = h.name.end > h.verb.end ? h.name.end : h.verb.end;
  while (i < end) {
    Word w = wordAt(sql, i);
    if (w.end == w.begin) break;
    if (!label.empty()) label.push_back(' ');
    label.append(sql.substr(w.begin, w.end - w.begin));
    i = w.end;
  }
  return label;
}

std::vector<std::string_view> insertColumns(std::string_view sql) {
  const Head h = headOf(sql);
  const size_t open = columnListAt(sql, h);
  if (open == std::string_view::npos) return {};
  const size_t close = closingParenthesis(sql, open);
  if (close == std::string_view::npos) return {};
  std::vector<std::string_view> columns;
  for (std::string_view item : listItems(sql, open + 1, close, false)) {
    // The size test keeps a lone backtick from counting as both the opening and the closing one.
    if (item.size() >= 2 && item.front() == '`' && item.back() == '`') {
      item = item.substr(1, item.size() - 2);
    }
    if (!item.empty()) columns.push_back(item);
  }
  return columns;
}

std::vector<std::string_view> insertValues(std::string_view sql) {
  const Head h = headOf(sql);
  if (!isWord(h.verb.text, "INSERT") && !isWord(h.verb.text, "REPLACE")) return {};
  size_t at = h.name.end;
  // The column list is optional. With one, reading goes on after its ")"; without one, right after
  // the table name.
  if (const size_t open = columnListAt(sql, h); open != std::string_view::npos) {
    at = closingParenthesis(sql, open);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  const Word keyword = wordAt(sql, at);
  if (isWord(keyword.text, "VALUES") || isWord(keyword.text, "VALUE")) {
    const size_t open = skipBlanks(sql, keyword.end);
    if (open >= sql.size() || sql[open] != '(') return {};
    // Only the first parenthesized row after VALUES is read.
    const size_t close = closingParenthesis(sql, open);
    if (close == std::string_view::npos) return {};
    return listItems(sql, open + 1, close, false);
  }
  if (isWord(keyword.text, "SELECT")) return listItems(sql, keyword.end, sql.size(), true);
  return {};
}

namespace {

// Calls `onWord` with each word or back-quoted name outside quoted texts.
template <typename OnWord>
void eachWord(std::string_view sql, OnWord onWord) {
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '`' || isSqlWordChar(c)) {
      const Word w = wordAt(sql, i);
      // Stops the whole walk, so words after the unclosed backtick are not reported.
      if (w.end == w.begin) break;  // an unclosed backtick
      onWord(w);
      i = w.end - 1;
    }
  }
}

}  // namespace

std::vector<std::string_view> statementTables(std::string_view sql) {
  std::vector<std::string_view> tables;
  const Head h = headOf(sql);
  std::string_view previous;
  // Names are compared without letter case, and the spelling met first is kept.
  auto add = [&](const Word& w) {
    const size_t after = skipBlanks(sql, w.end);
    if (w.text.empty() || (after < sql.size() && sql[after] == '.')) return;
    for (std::string_view t : tables) {
      if (platform::equalsIgnoringAsciiCase(t, w.text)) return;
    }
    tables.push_back(w.text);
  };
  // The target is added up front because in "DELETE a FROM b" no keyword of the scan below stands
  // before a. A CALL names a routine, not a table.
  if (writesOrCalls(h.verb.text) && !isWord(h.verb.text, "CALL")) add(h.name);
  size_t previousEnd = 0;
  eachWord(sql, [&](const Word& w) {
    // Only blanks may stand between the keyword and the name.
    const bool next = skipBlanks(sql, previousEnd) == w.begin;
    previousEnd = w.end;
    if (next && (isWord(previous, "FROM") || isWord(previous, "JOIN") || isWord(previous, "INTO") ||
                 isWord(previous, "UPDATE"))) {
      // In "UPDATE IGNORE t" this keeps IGNORE out of the result; t was already added as the
      // target. A back-quoted name is accepted even if it reads like a modifier.
      if (!isModifier(w.text) || w.end > w.begin + w.text.size()) add(w);
    }
    // A quoted name is stored as empty, so a column called `from` does not make the next word a
    // table.
    previous = w.end > w.begin + w.text.size() ? std::string_view() : w.text;
  });
  return tables;
}

bool mentionsWord(std::string_view sql, std::string_view name) {
  bool found = false;
  eachWord(sql, [&](const Word& w) {
    found = found || platform::equalsIgnoringAsciiCase(w.text, name);
  });
  return found;
}

bool sqlTextLiteral(std::string_view item, std::string* text) {
  if (item.size() < 2 || item.front() != '\'' || item.back() != '\'') return false;
  std::string out;
  for (size_t i = 1; i + 1 < item.size(); ++i) {
    if (item[i] == '\'') {
      // A quote inside must be followed by a second one that is not the closing quote. "'a''"
      // fails because its last two quotes cannot be both a pair and an end. `text` is left
      // untouched on failure.
      if (i + 2 >= item.size() || item[i + 1] != '\'') return false;
      ++i;
    }
    out.push_back(item[i]);
  }
  *text = std::move(out);
  return true;
}

}  // namespace feedbridge::db
