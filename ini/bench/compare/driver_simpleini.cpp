// SimpleIni in the comparison: its case-insensitive document of 8-bit text,
// one value per key (a repeated key keeps the later value).
#include "driver.h"

// Debian ships the compiled instantiations (libsimpleini) but not the header
// of the UTF-8 converter, which 8-bit text (SetUnicode off) never uses.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {

class SimpleIni final : public compare::Library {
public:
    SimpleIni() : ini_(false, false, false) {}
    bool load(const char *path) override { return ini_.LoadFile(path) >= 0; }
    std::optional<std::string> find(const std::string &section, const std::string &key) override {
        const char *value = ini_.GetValue(section.c_str(), key.c_str(), nullptr);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    }
    bool save(const char *path) override { return ini_.SaveFile(path, false) >= 0; }

private:
    CSimpleIniA ini_;  // SimpleIni's case-insensitive document
};

}  // namespace

int main(int argc, char **argv) {
    SimpleIni library;
    return compare::driverMain(argc, argv, library);
}
