#ifndef FEEDBRIDGE_SETTING_SETTING_H_
#define FEEDBRIDGE_SETTING_SETTING_H_

#include <string>
#include <string_view>

#include "platform/error.h"
#include "setting/ini.h"

namespace feedbridge::setting {

// The keys of the section "database", in the declared order of the settings
// record: TEXT(name) for a text field, TRUTH(name) for a truth value. The
// record, the mapping and the list of known keys are generated from it, so
// a key is added here and nowhere else. TEXT(Host) declares
// `std::string Host;` and maps the key "Host" into it.
#define FEEDBRIDGE_DATABASE_KEYS(TEXT, TRUTH) \
  TEXT(Type)                                  \
  TEXT(User)                                  \
  TEXT(Password)                              \
  TEXT(Host)                                  \
  TEXT(Name)                                  \
  TRUTH(ShowSqllog)                           \
  TRUTH(ShowGetSqllog)                        \
  TRUTH(CacheApiSql)                          \
  TEXT(TablePrefix)                           \
  TEXT(FarmCode)

// The settings record, filled from the section "database" of app.ini. The
// field names are the key names read from the file.
struct Database {
#define FEEDBRIDGE_TEXT_FIELD(name) std::string name;
#define FEEDBRIDGE_TRUTH_FIELD(name) bool name = false;
  FEEDBRIDGE_DATABASE_KEYS(FEEDBRIDGE_TEXT_FIELD, FEEDBRIDGE_TRUTH_FIELD)
#undef FEEDBRIDGE_TEXT_FIELD
#undef FEEDBRIDGE_TRUTH_FIELD
};

// The names of the keys that the settings record reads, in its field order.
inline constexpr std::string_view kDatabaseKeys[] = {
#define FEEDBRIDGE_KEY_NAME(name) #name,
    FEEDBRIDGE_DATABASE_KEYS(FEEDBRIDGE_KEY_NAME, FEEDBRIDGE_KEY_NAME)
#undef FEEDBRIDGE_KEY_NAME
};

// The process-wide settings, empty and false until Setup fills them.
extern Database DatabaseSetting;

// The directory of the running executable with "/" separators, ending in
// "/"; empty when the executable could not be located, so that app.ini is
// then read from the working directory. Set by Setup.
extern std::string CurrentPath;

// The start of the fatal line of a failed Setup; the error's text follows.
// It names 'conf/app.ini' whatever the path was: operators and their scripts
// know the line by this text, so it stays.
inline constexpr std::string_view kSetupFailure = "setting.Setup, fail to parse 'conf/app.ini':";

// How Setup takes a settings file saved as UTF-16 (a Windows editor's
// "Unicode"): an action's Setup fails with an error that says so and how to
// mend it; the check reads the file decoded, so that it can report this
// among everything else it finds.
enum class Utf16Settings { kRefuse, kDecode };

// Fills CurrentPath and DatabaseSetting: CurrentPath is `dir` when dir holds
// more than blanks, else the executable's directory; app.ini is read from
// there and its section "database" mapped into DatabaseSetting. Fails when
// the file cannot be read or parsed, or when a value of the section cannot
// have its references replaced: a run on a half-read setting would write
// wrong files without a word. Runs once per process, before any database
// work.
Error Setup(const std::string& dir, Utf16Settings utf16 = Utf16Settings::kRefuse);

// Whether the bytes of a settings file are UTF-16 text, little- or
// big-endian, with or without a byte order mark: a zero byte in the first
// character, or anywhere behind a UTF-16 byte order mark. UTF-8 text holds
// no zero byte.
bool savedAsUtf16(std::string_view bytes);

// Stores the executable's directory (as described for CurrentPath) in *path.
// Fails when the program's own file cannot be located.
Error GetCurrentPath(std::string* path);

// Reads the settings file at `path` into *file. Fails with the open error,
// "BOM: " and the read error, or the reading rule that a line breaks. An
// empty file loads as a file without keys. A file saved as UTF-16 is read
// decoded, and *utf16 (when given) tells whether it was.
Error loadSettingsFile(const std::string& path, IniFile* file, bool* utf16 = nullptr);

// Fills *record from the keys of `section` in `file`, field by field in
// declared order. A missing section or key, an empty text or a truth value
// that cannot be read leaves the field unchanged. Fails only for a value
// whose references grow it beyond the bound of IniFile::value; that field
// stays unchanged, the others are filled, and the first such error is
// returned.
Error mapTo(const IniFile& file, std::string_view section, Database* record);

// Reads a truth value of the settings file ("1", "t", "true", "yes", "on",
// "0", "f", "false", "no", "off" and their listed capitalisations). Returns
// false for any other text.
bool parseTruthValue(std::string_view text, bool* value);

}  // namespace feedbridge::setting

#endif  // FEEDBRIDGE_SETTING_SETTING_H_
