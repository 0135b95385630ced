#include "check/findings.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "db/connection.h"
#include "platform/utf8.h"
#include "setting/setting.h"

namespace feedbridge::check {

namespace {

// The keys that the settings record reads from the section "database".
constexpr const auto& kKnownKeys = setting::kDatabaseKeys;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edit distance with letter case ignored, where a letter put in, left out,
// replaced, or two neighbours swapped each count as one mistake.
size_t editDistance(std::string_view a, std::string_view b) {
  const size_t width = b.size() + 1;
  std::vector<size_t> d((a.size() + 1) * width);
  auto at = [&](size_t i, size_t j) -> size_t& { return d[i * width + j]; };
  for (size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lowerAscii(a[i - 1]) == lowerAscii(b[j - 2]) &&
          lowerAscii(a[i - 2]) == lowerAscii(b[j - 1])) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

bool isKnownKey(std::string_view key) {
  return std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) != std::end(kKnownKeys);
}

std::string_view closestKnownKey(std::string_view key) {
  for (std::string_view known : kKnownKeys) {
    if (equalIgnoringCase(key, known)) return known;
  }
  // Short names are all close to each other: one mistake in them, two in
  // longer ones.
  std::string_view best;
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

std::string sectionMeantAsDatabase(const setting::IniFile& file) {
  for (const setting::IniSection& section : file.sections()) {
    std::string letters;
    for (char c : section.name()) {
      if (c != ' ' && c != '\t') letters.push_back(lowerAscii(c));
    }
    if (letters == "database") return section.name();
  }
  return std::string();
}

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

bool startsAsUtf16(std::string_view bytes) {
  return bytes.substr(0, 2) == "\xFE\xFF" || bytes.substr(0, 2) == "\xFF\xFE";
}

std::vector<std::string_view> modeFlagsTurnedOff(std::string_view sqlMode) {
  std::vector<std::string_view> held;
  for (std::string_view flag : db::sqlModesTurnedOff()) {
    size_t start = 0;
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
  int magnitude = minutes < 0 ? -minutes : minutes;
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return text;
}

int64_t civilSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Days from 1970-01-01 of the proleptic Gregorian calendar, counted in
  // eras of 400 years that begin on 1 March.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string statementLabel(std::string_view sql) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (words.size() < 3) {
    at = sql.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    size_t end = sql.find_first_of(" \t\r\n(", at);
    if (end == std::string_view::npos) end = sql.size();
    if (end == at) break;  // a "(" right after the name ends the label
    words.push_back(sql.substr(at, end - at));
    if (end < sql.size() && sql[end] == '(') break;
    at = end;
  }
  // One word for the verb, one more after INTO or FROM, then the name.
  size_t count = words.size();
  if (count >= 2) {
    count = equalIgnoringCase(words[1], "INTO") || equalIgnoringCase(words[1], "FROM") ? 3 : 2;
    count = std::min(count, words.size());
  }
  std::string label;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) label.push_back(' ');
    label.append(words[i]);
  }
  return label;
}

}  // namespace feedbridge::check
