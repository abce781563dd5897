// Document, write-fault and folder helpers of the INI tests.
#include "support/documents.h"

#include <algorithm>
#include <stdexcept>

#include "support/fixtures.h"

namespace qxtest {

// Creates and loads documents for tests, makes chosen writes fail, and lists folders and documents
// in a form that can be compared. loadText builds on newDocument, and WriteFaults registers itself
// with the library for its lifetime, so the static hook can count on the object.
Document newDocument() {
    Document file(iniCreate());
    if (!file) throw std::runtime_error("iniCreate failed");
    return file;
}

Document loadText(const std::string &path, const std::string &text, uint32_t parseFlags) {
    writeFile(path, text);
    Document file = newDocument();
    // The flags must be in place before the load, which parses the text.
    file->parseFlags = parseFlags;
    if (iniLoadFile(file.get(), path.c_str()) != 0) return nullptr;
    return file;
}

WriteFaults::WriteFaults(int failAt) : failAt_(failAt) { iniSetWriteFault(&WriteFaults::hook, this); }

WriteFaults::~WriteFaults() { iniSetWriteFault(nullptr, nullptr); }

int WriteFaults::hook(int kind, void *context) {
    auto *self = static_cast<WriteFaults *>(context);
    if (kind == INI_IO_WRITE) ++self->writes_;
    if (kind == INI_IO_FLUSH) ++self->flushes_;
    // With failAt_ 3, two writes pass and a following flush makes 2 + 1 and fails; later writes
    // and flushes take the sum past 3 and pass again.
    if (self->failAt_ != 0 && self->writes_ + self->flushes_ == self->failAt_) {
        self->failed_ = true;
        return 1;
    }
    return 0;
}

std::vector<std::string> folderEntries(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string describe(IniFile *file) {
    std::string text;
    for (int s = 1; s <= iniSectionCount(file); ++s) {
        IniSection *section = iniSectionAt(file, s);
        text.append("[").append(section->name).append("]\n");
        for (int i = 1; i <= iniListCount(section->items); ++i) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            text.append(item->key).append("=").append(item->value).append(" quote ");
            text.append(std::to_string(item->quote)).append("\n");
        }
    }
    return text;
}

}  // namespace qxtest
