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

// Whether two names differ in letter case at most (ASCII letters).
bool equalIgnoringCase(std::string_view a, std::string_view b);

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

// A short name of a statement for a finding: its first words up to the
// table or procedure it names ("INSERT INTO feed", "UPDATE feedtemplet",
// "call vdl_synfeeddata").
std::string statementLabel(std::string_view sql);

}  // namespace feedbridge::check

#endif  // FEEDBRIDGE_CHECK_FINDINGS_H_
