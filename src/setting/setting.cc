#include "setting/setting.h"

#include <array>
#include <optional>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/text.h"

namespace feedbridge::setting {

Database DatabaseSetting;
std::string CurrentPath;

namespace {

bool holdsMoreThanBlanks(const std::string& text) { return !platform::trimBlanks(text).empty(); }

Error mapText(const IniFile& file, std::string_view section, std::string_view key,
              std::string* field) {
  std::optional<std::string> value;
  Error err = file.value(section, key, &value);
  if (value && !value->empty()) *field = std::move(*value);
  return err;
}

Error mapTruthValue(const IniFile& file, std::string_view section, std::string_view key,
                    bool* field) {
  std::optional<std::string> text;
  Error err = file.value(section, key, &text);
  bool value = false;
  if (text && parseTruthValue(*text, &value)) *field = value;
  return err;
}

}  // namespace

bool parseTruthValue(std::string_view text, bool* value) {
  static constexpr std::array<std::string_view, 13> kTrue = {
      "1", "t", "T", "y", "true", "TRUE", "True", "yes", "YES", "Yes", "on", "ON", "On"};
  static constexpr std::array<std::string_view, 13> kFalse = {
      "0", "f", "F", "n", "false", "FALSE", "False", "no", "NO", "No", "off", "OFF", "Off"};
  for (std::string_view t : kTrue) {
    if (text == t) {
      *value = true;
      return true;
    }
  }
  for (std::string_view f : kFalse) {
    if (text == f) {
      *value = false;
      return true;
    }
  }
  return false;
}

Error mapTo(const IniFile& file, std::string_view section, Database* record) {
  Error first;
  auto keep = [&first](Error err) {
    if (first.ok()) first = std::move(err);
  };
#define FEEDBRIDGE_MAP_TEXT(name) keep(mapText(file, section, #name, &record->name));
#define FEEDBRIDGE_MAP_TRUTH(name) keep(mapTruthValue(file, section, #name, &record->name));
  FEEDBRIDGE_DATABASE_KEYS(FEEDBRIDGE_MAP_TEXT, FEEDBRIDGE_MAP_TRUTH)
#undef FEEDBRIDGE_MAP_TEXT
#undef FEEDBRIDGE_MAP_TRUTH
  return first;
}

Error loadSettingsFile(const std::string& path, IniFile* file) {
  platform::File in;
  Error err = platform::File::openForReading(path, &in);
  if (!err.ok()) return err;
  std::string bytes;
  err = in.readAll(&bytes);
  // An empty file is a valid settings file without keys.
  if (!err.ok() && !platform::isEndOfFile(err)) return Error("BOM: " + err.text());
  return loadIni(bytes, file);
}

Error GetCurrentPath(std::string* path) {
  std::string exe;
  Error err = platform::executablePath(&exe);
  if (!err.ok()) return err;
  for (char& c : exe) {
    if (c == '\\') c = '/';
  }
  size_t slash = exe.rfind('/');
  *path = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  return Error();
}

Error Setup(const std::string& dir) {
  if (holdsMoreThanBlanks(dir)) {
    CurrentPath = dir;
  } else {
    std::string path;
    CurrentPath = GetCurrentPath(&path).ok() ? path : std::string();
  }

  IniFile file;
  Error err = loadSettingsFile(CurrentPath + "app.ini", &file);
  if (!err.ok()) return err;

  // A value whose references cannot be replaced is a setting the file fails
  // to give, so it fails as any other fault of the file does, naming the key.
  err = mapTo(file, "database", &DatabaseSetting);
  if (!err.ok()) return err;
  setLogSecret(DatabaseSetting.Password);
  // The feed-management server listens on 3326, and the port is appended to
  // whatever Host says, even a host that already names a port. Deliberate.
  DatabaseSetting.Host += ":3326";
  DatabaseSetting.Type = "mysql";
  DatabaseSetting.Name = "feedhall2";
  return Error();
}

}  // namespace feedbridge::setting
