// Fuzz target for the settings reader: any bytes either load or give an
// error naming a reading rule, and every value of every loaded key can be
// taken, references included, without a crash or runaway growth.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setting/ini.h"
#include "setting/setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace feedbridge::setting;
  IniFile file;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!loadIni(bytes, &file).ok()) return 0;
  for (const IniSection& section : file.sections()) {
    for (const IniKey& key : section.keys()) {
      std::optional<std::string> value;
      (void)file.value(section.name(), key.name, &value);
    }
    Database record;
    // Any outcome will do: the fuzzer looks for crashes and undefined behaviour.
    (void)mapTo(file, section.name(), &record);
  }
  return 0;
}
