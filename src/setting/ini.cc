#include "setting/ini.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/text.h"

namespace feedbridge::setting {

// How the settings file is read, line by line (a line ends at "\n" and keeps
// it; the last line needs none):
//  - leading white space is skipped; empty lines and lines starting with "#"
//    or ";" are skipped;
//  - "[" opens the section named by the text up to the last "]" on the line,
//    taken exactly; a name seen before continues that section;
//  - any other line is "name = value" or "name : value", the name possibly
//    quoted with ", ` or """; the value may be a `...` or """...""" text
//    running over several lines, a plain text continued by a trailing "\",
//    or a plain text whose "#" or ";" starts a comment and whose surrounding
//    quotes are dropped;
//  - a key written again in the same section replaces the earlier value.
// Error texts quote the offending line from its first non-blank character,
// line end included, as the operator sees it in the file; a line or value of
// the secret key, or of a key that its value refers to, is masked.

namespace {

// At most this many references are replaced in one value, which ends loops
// such as a key that refers to itself.
constexpr int kMaxReferenceRounds = 99;
// References that double a value on each round would exhaust memory long
// before the round limit; a value that would grow beyond this size is an
// error instead. Far above any real setting, so a large value that a
// reference brings in is still taken whole.
constexpr size_t kMaxResolvedSize = size_t{64} << 20;
// Copies of a secret value in other lines are masked only from this length
// on: a shorter one would match ordinary words, and the masks would point
// at the secret.
constexpr size_t kMinCopiedSecretSize = 4;

// The byte length of the white-space character that starts at s[i], or 0.
// White space is the ASCII blanks and controls \t \n \v \f \r plus the
// Unicode white-space characters, in UTF-8.
size_t spaceAt(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto byteAt = [&](size_t k) -> unsigned char {
    return k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
  };
  unsigned char c1 = byteAt(i + 1);
  unsigned char c2 = byteAt(i + 2);
  if (c == 0xC2 && (c1 == 0x85 || c1 == 0xA0)) return 2;  // U+0085, U+00A0
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;    // U+1680
  if (c == 0xE2 && c1 == 0x80 &&
      ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  }
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

// The byte length of the white-space character that ends s, or 0.
size_t spaceBefore(std::string_view s) {
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    size_t at = s.size() - len;
    if (spaceAt(s, at) == len) return len;
  }
  return 0;
}

std::string_view trimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = spaceAt(s, i);
    if (n == 0) break;
    i += n;
  }
  return s.substr(i);
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty()) {
    size_t n = spaceBefore(s);
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

// Whether `name` is the secret key's name in any letter case.
bool isSecretName(std::string_view name) {
  return name.size() == kSecretKey.size() &&
         platform::lowerCase(name) == platform::lowerCase(kSecretKey);
}

// `text` from `from` on shown as the mask, the white space at both ends of
// that part kept; nothing to hide leaves it unchanged.
std::string maskFrom(std::string_view text, size_t from) {
  std::string_view rest = text.substr(from);
  std::string_view inner = trim(rest);
  if (inner.empty()) return std::string(text);
  size_t innerAt = from + static_cast<size_t>(inner.data() - rest.data());
  std::string out(text.substr(0, innerAt));
  out.append(kSecretMask).append(text.substr(innerAt + inner.size()));
  return out;
}

// True when s starts and ends with `quote` and holds no other one.
bool hasSurroundingQuotes(std::string_view s, char quote) {
  return s.size() >= 2 && s.front() == quote && s.back() == quote &&
         s.substr(1).find(quote) == s.size() - 2;
}

// The first "%(name)s" in text: its position, length and name. Returns false
// when text holds none.
bool findReference(std::string_view text, size_t* at, size_t* length, std::string_view* name) {
  for (size_t i = text.find("%("); i != std::string_view::npos; i = text.find("%(", i + 1)) {
    size_t close = text.find(')', i + 2);
    if (close == std::string_view::npos) return false;
    if (close > i + 2 && close + 1 < text.size() && text[close + 1] == 's') {
      *at = i;
      *length = close + 2 - i;
      *name = text.substr(i + 2, close - i - 2);
      return true;
    }
  }
  return false;
}

// The quote that opens a quoted key name at the start of line, or empty.
std::string_view nameQuote(std::string_view line) {
  if (line.empty()) return {};
  if (line[0] == '"') {
    return (line.size() > 6 && line.substr(0, 3) == "\"\"\"") ? "\"\"\"" : "\"";
  }
  if (line[0] == '`') return "`";
  return {};
}

// The length of the name in `names` that `text` starts with, followed by
// the end, white space, a quote, "=" or ":"; 0 when there is none.
size_t referencedNameAt(std::string_view text, const std::set<std::string, std::less<>>& names) {
  for (const std::string& name : names) {
    if (text.substr(0, name.size()) != name) continue;
    if (text.size() == name.size()) return name.size();
    char next = text[name.size()];
    if (next == '=' || next == ':' || next == '"' || next == '`' ||
        spaceAt(text, name.size()) > 0) {
      return name.size();
    }
  }
  return 0;
}

// `line` with what follows its key name masked when the name is the secret
// key's (see maskSecretKeyLine) or one of `referenced`.
std::string maskKeyLine(std::string_view line,
                        const std::set<std::string, std::less<>>& referenced) {
  std::string_view quote = nameQuote(line);
  size_t at = quote.size();
  if (isSecretName(line.substr(at, kSecretKey.size()))) {
    at += kSecretKey.size();
  } else if (size_t n = referencedNameAt(line.substr(at), referenced); n > 0) {
    at += n;
  } else {
    return std::string(line);
  }
  if (!quote.empty() && line.substr(at, quote.size()) == quote) at += quote.size();
  return maskFrom(line, at);
}

// The names of the keys that the secret key's value refers to, directly or
// through other keys: their lines hold the secret as well. Found line by
// line over the whole file before it is read, since a key that the secret
// refers to may come first (in the default section) and break a rule before
// the secret's own line is reached. A line that names no key (a line of a
// value running over several lines) counts for the key before it; sections
// are not told apart. Each is an overestimate that only masks more.
std::set<std::string, std::less<>> keysReferencedBySecret(std::string_view bytes) {
  std::map<std::string, std::vector<std::string>, std::less<>> references;
  std::vector<std::string> roots;
  std::string current;
  while (!bytes.empty()) {
    size_t lf = bytes.find('\n');
    std::string_view line = trimLeft(bytes.substr(0, lf));
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      current.clear();
      continue;
    }
    std::string_view quote = nameQuote(line);
    size_t close = quote.empty() ? 0 : line.find(quote, quote.size());
    size_t delimiter = close == std::string_view::npos
                           ? std::string_view::npos
                           : line.find_first_of("=:", close + quote.size());
    std::string_view rest = line;
    if (delimiter != std::string_view::npos) {
      std::string_view name = quote.empty() ? line.substr(0, delimiter)
                                            : line.substr(quote.size(), close - quote.size());
      current = std::string(trim(name));
      if (isSecretName(current)) roots.push_back(current);
      rest = line.substr(delimiter + 1);
    }
    size_t at = 0;
    size_t length = 0;
    std::string_view name;
    while (findReference(rest, &at, &length, &name)) {
      references[current].emplace_back(name);
      rest.remove_prefix(at + length);
    }
  }
  std::set<std::string, std::less<>> found;
  while (!roots.empty()) {
    std::string name = std::move(roots.back());
    roots.pop_back();
    auto it = references.find(name);
    if (it == references.end()) continue;
    for (const std::string& target : it->second) {
      if (found.insert(target).second) roots.push_back(target);
    }
  }
  return found;
}

// Reads the settings bytes line by line and fills an IniFile.
class IniReader {
 public:
  IniReader(std::string_view bytes, IniFile* file)
      : rest_(bytes), file_(file), referenced_(keysReferencedBySecret(bytes)) {}

  Error read() {
    skipByteOrderMark();
    std::string current(kDefaultSection);  // the section that takes the next key
    while (!atEnd_) {
      std::string_view line = trimLeft(nextLine());
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;

      if (line[0] == '[') {
        size_t close = line.rfind(']');
        if (close == std::string_view::npos) {
          return Error("unclosed section: " + shown(line));
        }
        std::string_view name = line.substr(1, close - 1);
        if (name.empty()) return Error("error creating new section: empty section name");
        current = std::string(name);
        file_->section(current);
        continue;
      }

      std::string name;
      size_t valueStart = 0;
      Error err = readKeyName(line, &name, &valueStart);
      if (!err.ok()) return err;
      if (name.empty()) return Error("error creating new key: empty key name");
      const bool secret = isSecretName(name) || referenced_.contains(name);
      std::string value;
      err = readValue(line.substr(valueStart), secret, &value);
      if (!err.ok()) return err;
      if (secret && value.size() >= kMinCopiedSecretSize) secrets_.push_back(value);
      file_->section(current).setKey(std::move(name), std::move(value));
    }
    return Error();
  }

 private:
  // Two-byte marks (FE FF, FF FE) are skipped as well and the rest is still
  // read as UTF-8.
  void skipByteOrderMark() {
    if (rest_.size() < 2) return;
    unsigned char b0 = static_cast<unsigned char>(rest_[0]);
    unsigned char b1 = static_cast<unsigned char>(rest_[1]);
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) {
      rest_.remove_prefix(2);
    } else if (b0 == 0xEF && b1 == 0xBB && rest_.size() >= 3 &&
               static_cast<unsigned char>(rest_[2]) == 0xBF) {
      rest_.remove_prefix(3);
    }
  }

  // The next line with its "\n". At the end of the bytes it returns what is
  // left (possibly nothing) and marks the end.
  std::string_view nextLine() {
    size_t lf = rest_.find('\n');
    std::string_view line;
    if (lf == std::string_view::npos) {
      line = rest_;
      rest_ = {};
      atEnd_ = true;
    } else {
      line = rest_.substr(0, lf + 1);
      rest_.remove_prefix(lf + 1);
    }
    return line;
  }

  // Reads the key name at the start of line (which is not empty) and the
  // position right after its "=" or ":".
  Error readKeyName(std::string_view line, std::string* name, size_t* valueStart) const {
    std::string_view quote = nameQuote(line);
    if (!quote.empty()) {
      size_t close = line.find(quote, quote.size());
      if (close == std::string_view::npos) {
        return Error("missing closing key quote: " + shown(line));
      }
      size_t afterQuote = close + quote.size();
      size_t delimiter = line.find_first_of("=:", afterQuote);
      if (delimiter == std::string_view::npos) {
        return Error("key-value delimiter not found: " + shown(line));
      }
      *name = std::string(trim(line.substr(quote.size(), close - quote.size())));
      *valueStart = delimiter + 1;
      return Error();
    }

    size_t delimiter = line.find_first_of("=:");
    if (delimiter == std::string_view::npos) {
      return Error("key-value delimiter not found: " + shown(line));
    }
    *name = std::string(trim(line.substr(0, delimiter)));
    *valueStart = delimiter + 1;
    return Error();
  }

  Error readValue(std::string_view rest, bool secret, std::string* value) {
    std::string_view line = trimLeft(rest);
    if (line.empty()) {
      value->clear();
      return Error();
    }

    std::string_view quote;
    if (line.size() > 3 && line.substr(0, 3) == "\"\"\"") {
      quote = "\"\"\"";
    } else if (line[0] == '`') {
      quote = "`";
    }
    if (!quote.empty()) {
      std::string_view inside = line.substr(quote.size());
      size_t close = inside.rfind(quote);
      if (close == std::string_view::npos) {
        return readMultiline(line, inside, quote, secret, value);
      }
      *value = std::string(inside.substr(0, close));
      return Error();
    }

    std::string_view plain = trim(line);
    if (plain.back() == '\\') {
      readContinuation(plain.substr(0, plain.size() - 1), value);
      return Error();
    }
    size_t comment = plain.find_first_of("#;");
    if (comment != std::string_view::npos) plain = trim(plain.substr(0, comment));
    if (hasSurroundingQuotes(plain, '\'') || hasSurroundingQuotes(plain, '"')) {
      plain = plain.substr(1, plain.size() - 2);
    }
    *value = std::string(plain);
    return Error();
  }

  // A quoted value left open on its first line runs up to the last closing
  // quote of the first following line that holds one; the rest of that line
  // is ignored.
  Error readMultiline(std::string_view firstLine, std::string_view start, std::string_view quote,
                      bool secret, std::string* value) {
    std::string text(start);
    for (;;) {
      std::string_view next = nextLine();
      size_t close = next.rfind(quote);
      if (close != std::string_view::npos) {
        text.append(next.substr(0, close));
        break;
      }
      text.append(next);
      if (atEnd_) {
        // Every line of a secret value is the secret.
        std::string first = secret ? maskFrom(firstLine, quote.size()) : shown(firstLine);
        std::string last = secret ? maskFrom(next, 0) : shown(next);
        return Error("missing closing key quote from '" + first + "' to '" + last + "'");
      }
    }
    *value = std::move(text);
    return Error();
  }

  // A plain value ending in "\" takes the following lines, trimmed, for as
  // long as the text ends in "\"; an empty line ends it. Comments stay.
  void readContinuation(std::string_view start, std::string* value) {
    std::string text(start);
    for (;;) {
      std::string_view next = trim(nextLine());
      if (next.empty()) break;
      text.append(next);
      if (text.back() != '\\') break;
      text.pop_back();
    }
    *value = std::move(text);
  }

  // A line as an error text quotes it: masked where it belongs to the
  // secret key or to a key that the secret refers to, and where it holds a
  // copy of a value read for them (a line of the file can hold the secret
  // anywhere; no other text that the error shows can).
  std::string shown(std::string_view line) const {
    std::string text = maskKeyLine(line, referenced_);
    for (const std::string& secret : secrets_) {
      text = platform::replaceAll(text, secret, kSecretMask);
    }
    return text;
  }

  std::string_view rest_;
  bool atEnd_ = false;
  IniFile* file_;
  // The keys whose values the secret key's value takes in.
  std::set<std::string, std::less<>> referenced_;
  // The values read so far for those keys and the secret key.
  std::vector<std::string> secrets_;
};

}  // namespace

std::string maskSecretKeyLine(std::string_view line) { return maskKeyLine(line, {}); }

const IniKey* IniSection::findKey(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &keys_[it->second];
}

void IniSection::setKey(std::string name, std::string value) {
  auto it = index_.find(name);
  if (it != index_.end()) {
    keys_[it->second].value = std::move(value);
    return;
  }
  index_.emplace(name, keys_.size());
  keys_.push_back(IniKey{std::move(name), std::move(value)});
}

IniFile::IniFile() { section(kDefaultSection); }

const IniSection* IniFile::findSection(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

IniSection& IniFile::section(std::string_view name) {
  auto it = index_.find(name);
  if (it != index_.end()) return sections_[it->second];
  index_.emplace(std::string(name), sections_.size());
  sections_.emplace_back(std::string(name));
  return sections_.back();
}

Error IniFile::value(std::string_view section, std::string_view key,
                     std::optional<std::string>* value) const {
  value->reset();
  const IniSection* found = findSection(section);
  if (found == nullptr) return Error();
  const IniKey* k = found->findKey(key);
  if (k == nullptr) return Error();
  std::string text;
  Error err = resolveReferences(*found, *k, &text);
  if (err.ok()) *value = std::move(text);
  return err;
}

// The first reference is replaced wherever its text occurs, then the value is
// searched again, so a replacement may bring in further references. A key
// that cannot be found stops the replacing and leaves the rest as written.
Error IniFile::resolveReferences(const IniSection& section, const IniKey& key,
                                 std::string* value) const {
  std::string text = key.value;
  const IniSection* defaults = findSection(kDefaultSection);
  for (int round = 0; round < kMaxReferenceRounds; ++round) {
    size_t at = 0;
    size_t length = 0;
    std::string_view name;
    if (!findReference(text, &at, &length, &name)) break;

    const IniKey* target = section.findKey(name);
    if (target == nullptr || target == &key) {
      target = defaults == nullptr ? nullptr : defaults->findKey(name);
      if (target == nullptr) break;
    }
    std::string_view reference = std::string_view(text).substr(at, length);
    // Measured before building, so that a runaway value never takes the
    // memory it asks for.
    if (platform::replacedSize(text, reference, target->value) > kMaxResolvedSize) {
      return Error("the value of key \"" + key.name + "\" in section \"" + section.name() +
                   "\" grows beyond " + std::to_string(kMaxResolvedSize >> 20) +
                   " MiB as its references are replaced");
    }
    text = platform::replaceAll(text, reference, target->value);
  }
  *value = std::move(text);
  return Error();
}

Error loadIni(std::string_view bytes, IniFile* file) {
  *file = IniFile();
  return IniReader(bytes, file).read();
}

}  // namespace feedbridge::setting
