#include "setting/setting.h"

#include <array>
#include <optional>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace feedbridge::setting {

Database DatabaseSetting;
std::string CurrentPath;

namespace {

bool holdsMoreThanBlanks(const std::string& text) { return !platform::trimBlanks(text).empty(); }

// UTF-16 bytes (see savedAsUtf16) as UTF-8, without the byte order mark.
// The byte order is the mark's, or else the one that puts the zero byte of
// the first character in its high half; a lone surrogate and an odd last
// byte become U+FFFD.
std::string fromUtf16(std::string_view bytes) {
  bool little = bytes.size() < 2 || bytes[1] == '\0';
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    little = bytes[0] == '\xFF';
    bytes.remove_prefix(2);
  }
  auto unit = [&](size_t i) -> char32_t {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  std::string out;
  out.reserve(bytes.size());
  char utf8[4];
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = platform::kRuneError;
    }
    out.append(utf8, platform::encodeRune(c, utf8));
  }
  if (i < bytes.size()) out.append(utf8, platform::encodeRune(platform::kRuneError, utf8));
  return out;
}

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

bool savedAsUtf16(std::string_view bytes) {
  const bool mark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (mark) return bytes.find('\0', 2) != std::string_view::npos;
  return bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0');
}

Error loadSettingsFile(const std::string& path, IniFile* file, bool* utf16) {
  platform::File in;
  Error err = platform::File::openForReading(path, &in);
  if (!err.ok()) return err;
  std::string bytes;
  err = in.readAll(&bytes);
  // An empty file is a valid settings file without keys.
  if (!err.ok() && !platform::isEndOfFile(err)) return Error("BOM: " + err.text());
  const bool wide = savedAsUtf16(bytes);
  if (utf16 != nullptr) *utf16 = wide;
  return loadIni(wide ? fromUtf16(bytes) : bytes, file);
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

Error Setup(const std::string& dir, Utf16Settings utf16) {
  if (holdsMoreThanBlanks(dir)) {
    CurrentPath = dir;
  } else {
    std::string path;
    CurrentPath = GetCurrentPath(&path).ok() ? path : std::string();
  }

  IniFile file;
  bool wide = false;
  Error err = loadSettingsFile(CurrentPath + "app.ini", &file, &wide);
  if (wide && utf16 == Utf16Settings::kRefuse) {
    err = Error(
        "the file is saved as UTF-16 (\"Unicode\"), which the bridge does not read: save it "
        "again with the encoding UTF-8");
  }
  if (!err.ok()) return err;

  // A value whose references cannot be replaced is a setting the file fails
  // to give, so it fails as any other fault of the file does, naming the key.
  err = mapTo(file, "database", &DatabaseSetting);
  if (!err.ok()) return err;
  // The feed-management server listens on 3326, and the port is appended to
  // whatever Host says, even a host that already names a port. Deliberate.
  DatabaseSetting.Host += ":3326";
  DatabaseSetting.Type = "mysql";
  DatabaseSetting.Name = "feedhall2";
  return Error();
}

}  // namespace feedbridge::setting
