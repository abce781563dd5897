// This library in the comparison: the default document (sorted, names compared
// without regard to case, repeated names merged) and the default safe save,
// which writes the document anew (no INI_WRITE_KEEP_LAYOUT).
#include "driver.h"

#include "qxini/ini.h"

namespace {

class Qxini final : public compare::Library {
public:
    ~Qxini() override { iniDestroy(file_); }
    bool load(const char *path) override {
        file_ = iniCreate();
        return file_ != nullptr && iniLoadFile(file_, path) == INI_OK;
    }
    std::optional<std::string> find(const std::string &section, const std::string &key) override {
        const char *value = nullptr;
        if (iniGetString(file_, section.c_str(), key.c_str(), &value) != 1) return std::nullopt;
        return std::string(value);
    }
    bool save(const char *path) override { return iniSaveFile(file_, path) == INI_OK; }
    bool set(const std::string &section, const std::string &key, const std::string &value) override {
        return iniSetValue(file_, section.c_str(), key.c_str(), value.c_str(), 0) == 1;
    }

private:
    IniFile *file_ = nullptr;
};

}  // namespace

int main(int argc, char **argv) {
    Qxini library;
    return compare::driverMain(argc, argv, library);
}
