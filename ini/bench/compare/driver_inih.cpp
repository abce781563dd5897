// inih in the comparison, with a hash map as its storage: sections and keys
// folded to lower case, so names match without regard to case, and a repeated
// key keeps the later value.
#include "driver.h"

#include <ini.h>

#include <cctype>
#include <unordered_map>

namespace {

std::string folded(const std::string &section, const char *key) {
    std::string name;
    name.reserve(section.size() + 1 + std::char_traits<char>::length(key));
    for (char c : section) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    name += '\x1f';
    for (; *key != '\0'; ++key) name += static_cast<char>(std::tolower(static_cast<unsigned char>(*key)));
    return name;
}

class Inih final : public compare::Library {
public:
    // A positive result is the first line inih could not parse; it reads on,
    // so the lookups tell whether that cost an answer.
    bool load(const char *path) override { return ini_parse(path, store, this) >= 0; }
    std::optional<std::string> find(const std::string &section, const std::string &key) override {
        auto found = values_.find(folded(section, key.c_str()));
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    bool save(const char *) override { return false; }

private:
    static int store(void *self, const char *section, const char *key, const char *value) {
        static_cast<Inih *>(self)->values_[folded(section, key)] = value;
        return 1;
    }
    std::unordered_map<std::string, std::string> values_;
};

}  // namespace

int main(int argc, char **argv) {
    Inih library;
    return compare::driverMain(argc, argv, library);
}
