// Generating the comparison's files. Names are scrambled numbers, so neither
// sections nor keys come in sorted order, and they keep the case of their
// spelling in the lookups (one peer compares names byte for byte).
#include "generate.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "digest.h"
#include "figures.h"

namespace compare {
namespace {

constexpr int lookupCount = 1000;
constexpr int absentEvery = 20;

std::string hex8(std::uint32_t n) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", n);
    return text;
}

std::string sectionName(int s) { return "Section" + hex8(scramble(static_cast<std::uint32_t>(s))); }
std::string keyName(int k) { return "key_" + hex8(scramble(static_cast<std::uint32_t>(k) ^ 0x5bd1e995u)); }

// The value of key k in section s; `again` is the later value of a repeated key.
std::string valueOf(const Shape &shape, int s, int k, bool again) {
    std::string value = (again ? "later " : "value ") + std::to_string(s) + "/" + std::to_string(k);
    if (shape.longValues) {
        const std::size_t length = 2048 + scramble(static_cast<std::uint32_t>(s * 7 + k)) % 6144;
        value += ' ';
        for (std::size_t i = value.size(); i < length; ++i) value += static_cast<char>('a' + i % 26);
    } else {
        value += " of the generated file";
    }
    return value;
}

// In the repeated shape, one key in ten is written again with a later value.
bool repeatedKey(const Shape &shape, int k) { return shape.repeated && k % 10 == 3; }

class Output {
public:
    explicit Output(const std::string &path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~Output() {
        if (file_ != nullptr) std::fclose(file_);
    }
    bool ok() const { return file_ != nullptr; }
    void put(const std::string &text) { std::fwrite(text.data(), 1, text.size(), file_); }
    void header(const std::string &name) {
        put("[");
        put(name);
        put("]\n");
    }
    bool close() {
        const bool good = std::ferror(file_) == 0 && std::fclose(file_) == 0;
        file_ = nullptr;
        return good;
    }

private:
    std::FILE *file_;
};

void writeItems(Output &out, const Shape &shape, int s, int from, int to) {
    for (int k = from; k < to; ++k) out.put(keyName(k) + " = " + valueOf(shape, s, k, false) + "\n");
}

}  // namespace

std::string generate(const Shape &shape, const std::string &dir) {
    Output ini(dir + "/" + shape.name + ".ini");
    if (!ini.ok()) return "";
    const int half = shape.repeated ? shape.keysPerSection / 2 : shape.keysPerSection;
    for (int s = 0; s < shape.sections; ++s) {
        ini.header(sectionName(s));
        writeItems(ini, shape, s, 0, half);
    }
    if (shape.repeated) {
        for (int s = 0; s < shape.sections; ++s) {
            ini.header(sectionName(s));
            writeItems(ini, shape, s, half, shape.keysPerSection);
            for (int k = 0; k < shape.keysPerSection; ++k) {
                if (repeatedKey(shape, k)) ini.put(keyName(k) + " = " + valueOf(shape, s, k, true) + "\n");
            }
        }
    }
    if (!ini.close()) return "";

    Output keys(dir + "/" + shape.name + ".keys");
    if (!keys.ok()) return "";
    Digest expected;
    for (int i = 0; i < lookupCount; ++i) {
        const int s = static_cast<int>((static_cast<std::int64_t>(i) * 7919) % shape.sections);
        const int k = static_cast<int>((static_cast<std::int64_t>(i) * 104729 + i / 7) % shape.keysPerSection);
        if (i % absentEvery == absentEvery - 1) {
            keys.put(sectionName(s) + "\tabsent_" + std::to_string(i) + "\n");
            expected.add(std::nullopt);
        } else {
            keys.put(sectionName(s) + "\t" + keyName(k) + "\n");
            expected.add(valueOf(shape, s, k, repeatedKey(shape, k)));
        }
    }
    return keys.close() ? expected.hex() : "";
}

}  // namespace compare
