// Generating the edit row's file. Section names are scrambled numbers, so a
// save that sorts has work to do; values are words cut to a length that
// varies with the item, never ending in a blank, and hold nothing that a
// reader of one of the editors would take as a comment, quote or escape.
#include "edit_file.h"

#include <cstdio>
#include <string>

#include "figures.h"

namespace compare {
namespace {

// The longest key, " = " and the longest value stay under the library's
// default line length of 80, so the plain save writes no continuation lines.
const char *const keyNames[] = {"Enabled",  "Address",   "Port",  "ServerName",      "DocumentRoot",
                                "ErrorLog", "AccessLog", "Owner", "CertificateFile", "KeyFile"};
constexpr int keyCount = sizeof keyNames / sizeof keyNames[0];
constexpr int editedKey = 4;  // DocumentRoot
constexpr const char *editedValue = "/srv/www/edited-by-the-benchmark/htdocs";
constexpr const char *filler = " served from the second pool behind the north gateway and its mirror in the west";

std::string sectionName(int s) {
    char text[16];
    std::snprintf(text, sizeof text, "Site%08X", scramble(static_cast<std::uint32_t>(s)));
    return text;
}

// 20 to 60 bytes: the item's own words, then the filler, cut.
std::string valueOf(int s, int k) {
    std::string value = std::string(keyNames[k]) + " of site " + std::to_string(s) + filler;
    const std::size_t length = 20 + scramble(static_cast<std::uint32_t>(s * keyCount + k) ^ 0x9e3779b9u) % 41;
    value.resize(length);
    if (value.back() == ' ') value.back() = 'x';
    return value;
}

}  // namespace

bool generateEditFile(const std::string &dir, int sections, EditFile *file) {
    file->path = dir + "/edit.ini";
    file->sections = sections;
    file->keysPerSection = keyCount;
    std::FILE *out = std::fopen(file->path.c_str(), "wb");
    if (out == nullptr) return false;
    const int editedSection = sections / 2;
    std::uintmax_t written = 0;
    auto put = [&](const std::string &text) {
        std::fwrite(text.data(), 1, text.size(), out);
        written += text.size();
    };
    for (int s = 0; s < sections; ++s) {
        put("; site " + std::to_string(s) + ", kept by the provisioning service\n");
        put("[" + sectionName(s) + "]\n");
        for (int k = 0; k < keyCount; ++k) {
            const std::string line = std::string(keyNames[k]) + " = " + valueOf(s, k) + "\n";
            if (s == editedSection && k == editedKey) {
                file->lineStart = written;
                file->lineLength = line.size();
            }
            put(line);
        }
        put("\n");
    }
    const bool good = std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !good) return false;
    file->bytes = written;
    file->section = sectionName(editedSection);
    file->key = keyNames[editedKey];
    file->oldValue = valueOf(editedSection, editedKey);
    file->newValue = editedValue;
    return true;
}

}  // namespace compare
