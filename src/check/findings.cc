/*
 * Judges texts that the caller has already fetched, such as the settings file, the server's mode
 * list and SHOW GRANTS lines, and runs no query and prints nothing itself. Most functions are
 * independent and keep nothing between calls; only Grants has state. Feed it each grant line
 * through add before asking about a right, because a line not yet added looks the same as a right
 * not held. missingTableRight joins the two sides: it works out the rights a statement needs and
 * puts each to Grants::onTable. The two password tests share one scan of the raw file bytes.
 */
#include "check/findings.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "db/connection.h"
#include "db/sql_text.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "setting/setting.h"

namespace feedbridge::check {

namespace {

// The keys that the settings record reads from the section "database".
constexpr const auto& kKnownKeys = setting::kDatabaseKeys;

// Edit distance with letter case ignored, where a letter put in, left out,
// replaced, or two neighbours swapped each count as one mistake.
size_t editDistance(std::string_view a, std::string_view b) {
  const size_t width = b.size() + 1;
  // One flat table of (a.size() + 1) rows: at(i, j) is the distance between the first i letters of
  // a and the first j of b. Row 0 and column 0 stand for an empty prefix, so empty arguments work
  // too.
  std::vector<size_t> d((a.size() + 1) * width);
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * width + j]; };
  for (size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = platform::asciiLower(a[i - 1]) == platform::asciiLower(b[j - 1]);
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1)});
      if (i > 1 && j > 1 && platform::asciiLower(a[i - 1]) == platform::asciiLower(b[j - 2]) &&
          platform::asciiLower(a[i - 2]) == platform::asciiLower(b[j - 1])) {
        // A swap is charged once, from the state before both letters. "Hsot" against "Host" gives
        // 1 here; without this step it would count as two replacements.
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

bool isKnownKey(std::string_view key) {
  return std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
}

// Returns an empty view when nothing is near enough. A key that differs only in letter case wins
// at once, before any distance is measured.
std::string_view closestKnownKey(std::string_view key) {
  for (std::string_view known : kKnownKeys) {
    if (platform::equalsIgnoringAsciiCase(key, known)) return known;
  }
  // Short names are all close to each other: one mistake in them, two in
  // longer ones.
  std::string_view best;
  // The starting value is one above the largest distance accepted, because the comparison below is
  // strict: up to four letters allow 1 mistake, longer keys allow 2. On a tie the earlier known
  // key stays.
  size_t bestDistance = key.size() <= 4 ? 2 : 3;
  for (std::string_view known : kKnownKeys) {
    size_t d = editDistance(key, known);
    if (d < bestDistance) {
      best = known;
      bestDistance = d;
    }
  }
  return best;
}

// Compares section names with blanks and letter case removed, so "Data Base" matches. The name
// comes back as written in the file, for use in a message; an exact "database" matches as well,
// and an empty string means no section did.
std::string sectionMeantAsDatabase(const setting::IniFile& file) {
  for (const setting::IniSection& section : file.sections()) {
    std::string letters;
    for (char c : section.name()) {
      if (c != ' ' && c != '\t') letters.push_back(platform::asciiLower(c));
    }
    if (letters == "database") return section.name();
  }
  return std::string();
}

// Lines count from 1, so 0 is free to mean that the whole text decodes. Only '\n' advances the
// count, which makes a CR LF pair one line end.
size_t firstNonUtf8Line(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  size_t line = 1;
  while (p < end) {
    char32_t rune = 0;
    int width = platform::decodeRune(p, end, &rune);
    // A width of one with the replacement character is a byte that begins
    // no valid sequence; a U+FFFD written in the file is three bytes wide.
    if (rune == platform::kRuneError && width == 1) return line;
    if (rune == '\n') ++line;
    p += width;
  }
  return 0;
}

bool startsAsUtf16(std::string_view bytes) { return setting::savedAsUtf16(bytes); }

std::vector<std::string_view> modeFlagsTurnedOff(std::string_view sqlMode) {
  std::vector<std::string_view> held;
  for (std::string_view flag : db::sqlModesTurnedOff()) {
    size_t start = 0;
    // Compares whole items between commas, so a flag that is merely the beginning of a longer mode
    // name is not taken as set. The comparison is exact in case and blanks. After the last item
    // start becomes size + 1, which ends the loop.
    while (start <= sqlMode.size()) {
      size_t comma = sqlMode.find(',', start);
      if (comma == std::string_view::npos) comma = sqlMode.size();
      if (sqlMode.substr(start, comma - start) == flag) {
        held.push_back(flag);
        break;
      }
      start = comma + 1;
    }
  }
  return held;
}

std::string utcOffsetText(int minutes) {
  char text[16];
  // The sign is split off first because division truncates toward zero: -30 / 60 is 0 and would
  // lose the minus. -330 gives magnitude 330 and the text "UTC-05:30".
  int magnitude = minutes < 0 ? -minutes : minutes;
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return text;
}

// Takes the fields as they stand, with no range check and no time zone applied; a caller holding
// local time must account for the offset itself.
int64_t civilSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Days from 1970-01-01 of the proleptic Gregorian calendar, counted in
  // eras of 400 years that begin on 1 March.
  const int y = year - (month <= 2 ? 1 : 0);
  // January and February belong to the year before, which puts the leap day at the end of the
  // counted year. The - 399 makes the division round down for negative years: -1 falls in era -1,
  // not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 is the days in 400 years, and 719468 the days from 1 March of year 0 to 1970-01-01.
  // Check with 1970-01-01: era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 584388 +
  // 135080 - 719468 = 0.
  const int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// Matches the whole key with letter case ignored and returns an empty view for other keys. The
// views point at static text, so they outlive the call.
std::string_view fixedSettingNamedBy(std::string_view key) {
  static constexpr struct {
    std::string_view key;
    std::string_view setting;
  } kNames[] = {
      {"Port", "port"},       {"DBPort", "port"},     {"Database", "database"},
      {"DB", "database"},     {"DBName", "database"}, {"DatabaseName", "database"},
      {"Schema", "database"},
  };
  for (const auto& n : kNames) {
    if (platform::equalsIgnoringAsciiCase(key, n.key)) return n.setting;
  }
  return {};
}

namespace {

// Blanks here include the line ends of the texts read.
std::string_view trimBlanks(std::string_view text) { return platform::trimBlanks(text, " \t\r\n"); }

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Where `needle` first occurs in `text` outside backticks, quotes and
// parentheses, or npos.
size_t findOutside(std::string_view text, std::string_view needle, size_t from = 0) {
  // The state starts fresh at `from`, so `from` must lie outside quotes and parentheses. The
  // needle must not begin with a quote or a parenthesis, since those characters are consumed
  // before the comparison.
  char quote = 0;
  int depth = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      // A doubled quote inside a name closes and reopens at once, so the rest of the name still
      // counts as quoted.
      if (c == quote) quote = 0;
    } else if (c == '`' || c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && text.substr(i, needle.size()) == needle) {
      return i;
    }
  }
  return std::string_view::npos;
}

// A name as SHOW GRANTS writes it, without its backticks or quotes.
std::string unquoteName(std::string_view name) {
  name = trimBlanks(name);
  // The length test keeps a lone quote character from being taken as its own closing partner.
  if (name.size() >= 2 && (name.front() == '`' || name.front() == '\'' || name.front() == '"') &&
      name.back() == name.front()) {
    return std::string(name.substr(1, name.size() - 2));
  }
  return std::string(name);
}

// A database name pattern of a grant: % any run, _ any one character, a
// backslash before either makes it plain. Letter case ignored.
bool matchesPattern(std::string_view pattern, std::string_view name) {
  // Pattern and name must run out together, so the match covers the whole name. For example,
  // farm\_% matches farm_1 but not farmx1.
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '%') {
    // Tries each length for the run, from nothing to the whole rest, so a trailing % also matches
    // an empty remainder.
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (matchesPattern(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] == '\\' && pattern.size() > 1) {
    return platform::asciiLower(pattern[1]) == platform::asciiLower(name[0]) &&
           matchesPattern(pattern.substr(2), name.substr(1));
  }
  if (pattern[0] != '_' && platform::asciiLower(pattern[0]) != platform::asciiLower(name[0]))
    return false;
  return matchesPattern(pattern.substr(1), name.substr(1));
}

}  // namespace

namespace {

// The value of the last Password line of the section [database], as
// written (blanks at both ends removed); empty when there is none.
std::string_view lastPasswordValue(std::string_view bytes) {
  bool inDatabase = false;
  std::string_view found;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = trimBlanks(bytes.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      // Section and key names are compared exactly, case included. A header without a closing
      // bracket ends the section [database] rather than continuing it.
      inDatabase = close != std::string_view::npos && line.substr(1, close - 1) == "database";
      continue;
    }
    const size_t separator = line.find_first_of("=:");
    if (!inDatabase || separator == std::string_view::npos ||
        trimBlanks(line.substr(0, separator)) != "Password") {
      continue;
    }
    // Each later Password line replaces the earlier one, even with an empty value. Only the first
    // = or : separates, so "Password = a=b" yields a=b. The view points into `bytes`.
    found = trimBlanks(line.substr(separator + 1));
  }
  return found;
}

}  // namespace

// True when the value begins and ends with the same single or double quote: "abc" in quotes
// counts, abc with a quote at one end does not. A value opened by three double quotes is excluded.
bool passwordQuotesDropped(std::string_view bytes) {
  const std::string_view value = lastPasswordValue(bytes);
  if (value.size() < 2 || value.substr(0, 3) == "\"\"\"") return false;
  return (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

bool passwordCutAtComment(std::string_view bytes) {
  const std::string_view value = lastPasswordValue(bytes);
  // A # or ; anywhere in the value counts, also between ordinary quotes, so this and
  // passwordQuotesDropped can both be true for one value. Values opened by a backtick or three
  // double quotes are excluded.
  return !value.empty() && value[0] != '`' && value.substr(0, 3) != "\"\"\"" &&
         value.find_first_of("#;") != std::string_view::npos;
}

// Reports the first right that is lacking, the write on the target before the reads. `privilege`
// and `table` must not be null; they are written only when the result is true.
bool missingTableRight(const Grants& grants, std::string_view database, std::string_view sql,
                       std::string* privilege, std::string* table) {
  std::vector<std::pair<std::string, std::string_view>> needed;  // privilege, table
  const std::string_view target = db::statementTarget(sql);
  const std::string label = db::statementLabel(sql);
  const std::string verb = upperAscii(label.substr(0, label.find(' ')));
  if (!target.empty() &&
      (verb == "INSERT" || verb == "UPDATE" || verb == "DELETE" || verb == "REPLACE")) {
    needed.emplace_back(verb, target);
  }
  // Each table that statementTables names needs SELECT in addition to the write right: a DELETE
  // that names a second table there needs DELETE on its target and SELECT on the other.
  for (std::string_view named : db::statementTables(sql)) needed.emplace_back("SELECT", named);
  for (const auto& [right, name] : needed) {
    if (!grants.onTable(right, database, name)) {
      *privilege = right;
      *table = std::string(name);
      return true;
    }
  }
  return false;
}

void Grants::add(std::string_view line) {
  line = trimBlanks(line);
  // MySQL's partial revokes: "REVOKE ALTER ON `db`.* FROM ..." takes a
  // global privilege away on one database.
  const bool revoke = platform::equalsIgnoringAsciiCase(line.substr(0, 7), "REVOKE ");
  if (!revoke && !platform::equalsIgnoringAsciiCase(line.substr(0, 6), "GRANT ")) return;
  const size_t verbEnd = revoke ? 7 : 6;
  // The end of the object is found first, so that the search for " ON " cannot run into the
  // account part. Both searches skip quoted names, which may contain these words themselves.
  const size_t to = findOutside(line, revoke ? " FROM " : " TO ");
  if (to == std::string_view::npos) return;
  const size_t on = findOutside(line.substr(0, to), " ON ");
  if (on == std::string_view::npos) {
    // GRANT `role` TO ...: the roles this login may take.
    if (revoke) return;
    const std::string_view named = line.substr(verbEnd, to - verbEnd);
    for (size_t start = 0; start <= named.size();) {
      size_t comma = findOutside(named, ",", start);
      if (comma == std::string_view::npos) comma = named.size();
      const std::string role(trimBlanks(named.substr(start, comma - start)));
      // Roles are kept as written, quotes and host included. holds does not look at them, so a
      // role's rights count only once its own grant lines have been added.
      if (!role.empty()) roles_.push_back(role);
      start = comma + 1;
    }
    return;
  }
  Grant grant;
  grant.revoked = revoke;
  std::string_view privileges = line.substr(verbEnd, on - verbEnd);
  for (size_t start = 0; start <= privileges.size();) {
    size_t comma = findOutside(privileges, ",", start);
    if (comma == std::string_view::npos) comma = privileges.size();
    const std::string privilege = upperAscii(trimBlanks(privileges.substr(start, comma - start)));
    start = comma + 1;
    // A privilege with a parenthesis covers just the listed columns and cannot stand for the whole
    // table. In "SELECT (`a`, `b`), INSERT" the inner comma does not split, so the SELECT piece is
    // dropped whole and INSERT is kept.
    if (privilege.empty() || privilege.find('(') != std::string::npos) continue;
    // One spelling lets holds test for "ALL" alone.
    grant.privileges.push_back(privilege == "ALL PRIVILEGES" ? "ALL" : privilege);
  }
  std::string_view object = trimBlanks(line.substr(on + 4, to - on - 4));
  bool routine = false;
  for (std::string_view kind : {"PROCEDURE ", "FUNCTION ", "TABLE "}) {
    if (platform::equalsIgnoringAsciiCase(object.substr(0, kind.size()), kind)) {
      // Keeps a procedure or function apart from a table of the same name; TABLE is merely
      // stripped.
      routine = kind != "TABLE ";
      object = trimBlanks(object.substr(kind.size()));
    }
  }
  const size_t dot = findOutside(object, ".");
  // A grant on something not of the form database.object, such as PROXY on an account, says
  // nothing about tables or routines.
  if (dot == std::string_view::npos) return;
  const std::string database = unquoteName(object.substr(0, dot));
  const std::string name = unquoteName(object.substr(dot + 1));
  if (database == "*" && name == "*") {
    grant.level = Level::kGlobal;
  } else if (name == "*") {
    grant.level = Level::kDatabase;
  } else {
    grant.level = routine ? Level::kRoutine : Level::kTable;
  }
  grant.database = database;
  grant.object = name;
  grants_.push_back(std::move(grant));
}

// `privilege` must be in upper case, as add stores it, because the comparison is exact. A grant on
// a wider level covers the narrower ones, but a table grant never answers for a routine or the
// reverse.
bool Grants::holds(std::string_view privilege, Level level, std::string_view database,
                   std::string_view object) const {
  auto named = [&](const Grant& g) {
    for (const std::string& p : g.privileges) {
      if (p == privilege || p == "ALL") return true;
    }
    return false;
  };
  // Revokes are gathered in a pass of their own, so the order in which lines were added does not
  // matter.
  bool revokedHere = false;
  for (const Grant& g : grants_) {
    revokedHere =
        revokedHere || (g.revoked && g.level == Level::kDatabase && level != Level::kGlobal &&
                        matchesPattern(g.database, database) && named(g));
  }
  for (const Grant& g : grants_) {
    // A partial revoke cancels only global grants. With INSERT granted on *.* and revoked on
    // feedhall2.*, onTable for feedhall2 is false, global("INSERT") remains true, and a grant made
    // directly on feedhall2 would still count.
    if (g.revoked || (revokedHere && g.level == Level::kGlobal)) continue;
    bool covers = false;
    switch (g.level) {
      case Level::kGlobal:
        covers = true;
        break;
      case Level::kDatabase:
        covers = level != Level::kGlobal && matchesPattern(g.database, database);
        break;
      case Level::kTable:
      case Level::kRoutine:
        // Wildcards apply to database grants only; here both names are compared literally, with
        // letter case ignored.
        covers = g.level == level && platform::equalsIgnoringAsciiCase(g.database, database) &&
                 platform::equalsIgnoringAsciiCase(g.object, object);
        break;
    }
    if (!covers) continue;
    for (const std::string& p : g.privileges) {
      if (p == privilege || p == "ALL") return true;
    }
  }
  return false;
}

bool Grants::global(std::string_view privilege) const {
  // The empty names are never compared: at this level only grants on *.* cover.
  return holds(privilege, Level::kGlobal, {}, {});
}

bool Grants::onTable(std::string_view privilege, std::string_view database,
                     std::string_view table) const {
  return holds(privilege, Level::kTable, database, table);
}

bool Grants::onRoutine(std::string_view privilege, std::string_view database,
                       std::string_view routine) const {
  return holds(privilege, Level::kRoutine, database, routine);
}

}  // namespace feedbridge::check
