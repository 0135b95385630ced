#ifndef FEEDBRIDGE_CHECK_FINDINGS_H_
#define FEEDBRIDGE_CHECK_FINDINGS_H_

// The reasoning of the check action that needs neither the settings nor the
// server: which names are known, what a text means, how a finding is worded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setting/ini.h"

namespace feedbridge::check {

// Whether the section "database" of app.ini has a key of this name (exact,
// letter case included).
bool isKnownKey(std::string_view key);

// The known key that an unknown `key` most likely was meant to be: one that
// differs only in letter case, else the closest within two typing mistakes
// (one for a name of up to four letters; letter case ignored). Empty when
// none is that close.
std::string_view closestKnownKey(std::string_view key);

// The name of a section of `file` that was probably meant as [database]:
// the same letters in another case or with blanks inside the brackets.
// Empty when there is none.
std::string sectionMeantAsDatabase(const setting::IniFile& file);

// The number (from 1) of the first line of a settings file's bytes that
// holds a byte sequence that is not UTF-8, or 0 when every line is UTF-8. A
// leading UTF-8 byte order mark is skipped.
size_t firstNonUtf8Line(std::string_view bytes);

// Whether the bytes begin with a UTF-16 byte order mark (FE FF or FF FE).
bool startsAsUtf16(std::string_view bytes);

// The flags of an SQL mode ("A,B,C") that the bridge turns off for its own
// sessions, in the order of that list.
std::vector<std::string_view> modeFlagsTurnedOff(std::string_view sqlMode);

// "UTC+08:00", "UTC-03:30", "UTC+00:00" for an offset in minutes east.
std::string utcOffsetText(int minutes);

// Seconds since 1970-01-01 00:00:00 of a wall-clock date and time.
int64_t civilSeconds(int year, int month, int day, int hour, int minute, int second);

// What the bridge uses in place of an unknown key that names something it
// takes from elsewhere: "port" for a port key (Port, DBPort), "database"
// for a database name key (Database, DBName, Schema); empty for any other
// key. Letter case is ignored.
std::string_view fixedSettingNamedBy(std::string_view key);

// Whether the last Password line of the section [database] in a settings
// file's bytes holds a plain value with "#" or ";" in it, which the reader
// cut off there as a comment: only a value between backticks (or three
// double quotes) keeps them.
bool passwordCutAtComment(std::string_view iniBytes);

// Whether the last Password line of the section [database] holds a plain
// value between single or double quotes, which the reader drops.
bool passwordQuotesDropped(std::string_view iniBytes);

class Grants;

// The first table right that `sql` needs and `grants` does not give in
// `database`, in the order a server asks for them: the statement's own verb
// (INSERT, UPDATE, DELETE, REPLACE) on the table it writes, then SELECT on
// every table it names. False, with nothing set, when the grants give them
// all (a right the grants cannot show, such as one on columns alone).
bool missingTableRight(const Grants& grants, std::string_view database, std::string_view sql,
                       std::string* privilege, std::string* table);

// What a login may do, as the lines that SHOW GRANTS gives for it (and for
// its active roles) say. Privileges are compared in upper case; database
// and table names without regard to letter case, as a Windows server
// stores them.
class Grants {
 public:
  // Takes one line of SHOW GRANTS. A line that grants roles adds them to
  // roles() (the server lists an active role's own grants separately); a
  // partial revoke (REVOKE ... ON `db`.*) takes a global privilege away on
  // that database; column privileges ("SELECT (`a`)") give no privilege on
  // the table.
  void add(std::string_view line);

  // The roles granted to the login, as SHOW GRANTS names them ("`r`@`%`").
  const std::vector<std::string>& roles() const { return roles_; }

  // Whether `privilege` ("ALTER", "READ ONLY ADMIN") is held for every
  // database.
  bool global(std::string_view privilege) const;
  // ... on the table, through a global grant, a grant on its database (a
  // name pattern with % and _ included) or one on the table itself.
  bool onTable(std::string_view privilege, std::string_view database, std::string_view table) const;
  // ... on the routine, through a global grant, one on its database or one
  // on the routine itself.
  bool onRoutine(std::string_view privilege, std::string_view database,
                 std::string_view routine) const;

 private:
  enum class Level { kGlobal, kDatabase, kTable, kRoutine };
  struct Grant {
    Level level = Level::kGlobal;
    std::vector<std::string> privileges;  // upper case; "ALL" for ALL PRIVILEGES
    std::string database;                 // a pattern at the database level
    std::string object;                   // table or routine name
    bool revoked = false;                 // a partial revoke of a global privilege
  };
  bool holds(std::string_view privilege, Level level, std::string_view database,
             std::string_view object) const;

  std::vector<Grant> grants_;
  std::vector<std::string> roles_;
};

}  // namespace feedbridge::check

#endif  // FEEDBRIDGE_CHECK_FINDINGS_H_
