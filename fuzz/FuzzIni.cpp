// The INI store on an arbitrary file. The input's first line names the
// section, the second the key, the rest is the file. Besides the reads, a
// write must come back unchanged from the next read.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "app/IniFile.h"

using namespace quorvia;

namespace {

std::string TakeLine(std::string& rest)
{
    const size_t lf = rest.find('\n');
    std::string line = rest.substr(0, lf);
    rest = lf == std::string::npos ? std::string() : rest.substr(lf + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string section = TakeLine(rest);
    const std::string key = TakeLine(rest);
    TIniFile ini(fuzz::WriteScratch(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), ".ini"));

    ini.SectionExists(section);
    ini.ValueExists(section, key);
    ini.ReadInteger(section, key, -7);
    ini.ReadBool(section, key, true);
    for (const std::string& name : ini.ReadSection(section)) ini.ReadString(section, name, "");

    const std::string value = ini.ReadString(section, key, "") + "+1";
    if (ini.WriteString(section, key, value) && ini.ReadString(section, key, "(missing)") != value) std::abort();
    if (ini.WriteInteger(section, key, -42) && ini.ReadInteger(section, key, 0) != -42) std::abort();
    return 0;
}
