// zorvane.ini and SuperLog.ini as a hand may have written them.

#include "foundation/settings_file.h"

#include "foundation/ini_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const IniFile ini = IniFile::Parse(fuzz::TextOf(data, size));
    SettingsOf(ini);
    ini.getInt("Log", "Level", 0);
    ini.get("cloud", "host");
    return 0;
}
