// GLib's GKeyFile in the comparison. Its names compare byte for byte, which
// the comparison's lookups allow: they use the names as the file spells them.
#include "driver.h"

#include <glib.h>

namespace {

class KeyFile final : public compare::Library {
public:
    ~KeyFile() override {
        if (file_ != nullptr) g_key_file_free(file_);
    }
    bool load(const char *path) override {
        file_ = g_key_file_new();
        return g_key_file_load_from_file(file_, path, G_KEY_FILE_NONE, nullptr) != FALSE;
    }
    std::optional<std::string> find(const std::string &section, const std::string &key) override {
        gchar *value = g_key_file_get_value(file_, section.c_str(), key.c_str(), nullptr);
        if (value == nullptr) return std::nullopt;
        std::string copy(value);
        g_free(value);
        return copy;
    }
    bool save(const char *path) override { return g_key_file_save_to_file(file_, path, nullptr) != FALSE; }

private:
    GKeyFile *file_ = nullptr;
};

}  // namespace

int main(int argc, char **argv) {
    KeyFile library;
    return compare::driverMain(argc, argv, library);
}
