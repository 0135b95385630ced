#ifndef FEEDBRIDGE_SETTING_INI_H_
#define FEEDBRIDGE_SETTING_INI_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace feedbridge::setting {

// The section that holds the keys written before the first section line.
inline constexpr std::string_view kDefaultSection = "DEFAULT";

// The key whose value no error text shows: the reader's errors mask a line
// or value of this key, and of every key that its value refers to.
inline constexpr std::string_view kSecretKey = "Password";

// `line` (a line of the settings file from its first non-blank character,
// or a key name) with what follows the key name shown as kSecretMask when
// the line belongs to kSecretKey: when it starts with that name, quoted or
// not, in any letter case (a mistyped name still holds the secret). Blanks
// around the value and the line end stay; any other line is unchanged.
std::string maskSecretKeyLine(std::string_view line);

// One key line: the name and the value as read, references not yet replaced.
struct IniKey {
  std::string name;
  std::string value;
};

// A named, ordered list of keys. Names are compared exactly, letter case
// included.
class IniSection {
 public:
  explicit IniSection(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const std::vector<IniKey>& keys() const { return keys_; }

  // The key with this name, or nullptr when the section has none.
  const IniKey* findKey(std::string_view name) const;
  // Adds a key, or replaces the value of the key of that name: the last
  // one written wins and keeps the place of the first.
  void setKey(std::string name, std::string value);

 private:
  std::string name_;
  std::vector<IniKey> keys_;
  std::map<std::string, size_t, std::less<>> index_;
};

// A loaded settings file: an ordered list of sections, the default section
// first (it always exists, possibly empty).
class IniFile {
 public:
  IniFile();

  const std::vector<IniSection>& sections() const { return sections_; }

  // The section with this name, or nullptr when the file has none.
  const IniSection* findSection(std::string_view name) const;
  // The section with this name, appended when missing. A name that occurs
  // again continues the earlier section. The reference stays valid until the
  // next call.
  IniSection& section(std::string_view name);

  // Looks up `key` in `section` and stores its value, with the %(name)s
  // references replaced, in *value; nullopt when the section or the key is
  // missing. Fails, naming the key, when replacing the references would make
  // the value larger than 64 MiB (references that feed on each other grow it
  // without end); *value is then nullopt.
  Error value(std::string_view section, std::string_view key,
              std::optional<std::string>* value) const;

 private:
  Error resolveReferences(const IniSection& section, const IniKey& key, std::string* value) const;

  std::vector<IniSection> sections_;
  std::map<std::string, size_t, std::less<>> index_;
};

// Reads a settings file from its bytes into *file, replacing what it held.
// On failure the error names the offending line (see the reading rules in
// ini.cc) and *file holds whatever was read before it.
Error loadIni(std::string_view bytes, IniFile* file);

}  // namespace feedbridge::setting

#endif  // FEEDBRIDGE_SETTING_INI_H_
