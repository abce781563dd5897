// Document, list, write-fault and folder helpers of the INI tests and fuzz targets.
#include "qxtest/documents.h"

#include <algorithm>
#include <stdexcept>

#include "qxtest/fixtures.h"

namespace qxtest {

// Helpers that build INI documents and lists, turn them into values a test can compare, and make
// chosen writes fail. Loading goes through a new document, whose creation failure is thrown, while
// a failed load comes back as a null document. The dump and the list reader walk the library's
// lists by position. The write-fault object keeps a hook installed for as long as it lives.
Document newDocument()
{
    Document file(iniCreate());
    if (!file) {
        throw std::runtime_error("iniCreate failed");
    }
    return file;
}

Document loadText(const std::string &path, const std::string &text, uint32_t parseFlags)
{
    writeFile(path, text);
    Document file = newDocument();
    // The flags have to be set before the load, which is when the text is parsed.
    file->parseFlags = parseFlags;
    if (iniLoadFile(file.get(), path.c_str()) != 0) {
        return nullptr;
    }
    return file;
}

std::string dumpDocument(const IniFile *file, LineNumbers lines, Quotes quotes)
{
    std::string out;
    // Both section and item lines use this, so a dump with numbers reads "[S]@1" and then "k=v@2".
    const auto line = [&out, lines](int32_t number) {
        if (lines == LineNumbers::shown) {
            out.append("@").append(std::to_string(number));
        }
    };
    const int sections = iniListCount(file->sections);
    // List positions start at 1, so the loop includes the count itself.
    for (int s = 1; s <= sections; ++s) {
        IniSection *section = nullptr;
        iniListGet(file->sections, s, &section);
        out.append("[").append(section->name).append("]");
        line(section->line);
        out.append("\n");
        const int items = iniListCount(section->items);
        for (int i = 1; i <= items; ++i) {
            IniItem *item = nullptr;
            iniListGet(section->items, i, &item);
            out.append(item->key).append("=").append(item->value);
            line(item->line);
            // Items with a quote value of 0 get no mark even when quotes are asked for.
            if (quotes == Quotes::shown && item->quote != 0) {
                out.append(" q").append(std::to_string(item->quote));
            }
            out.append("\n");
        }
    }
    return out;
}

std::vector<std::uintptr_t> listElements(const IniList *list)
{
    std::vector<std::uintptr_t> values;
    for (int p = 1; p <= iniListCount(list); ++p) {
        std::uintptr_t value = 0;
        iniListGet(list, p, &value);
        values.push_back(value);
    }
    return values;
}

IniList *makeList(const std::vector<std::uintptr_t> &values)
{
    IniList *list = iniListCreate();
    for (std::uintptr_t value : values) {
        iniListInsert(list, &value, 0);
    }
    return list;
}

WriteFaults::WriteFaults(int failAt) : failAt_(failAt)
{
    // The hook receives this object's address, so the object must stay where it is until its
    // destructor removes the hook. Two of them should not overlap, since the first one destroyed
    // clears the hook for both.
    iniSetWriteFault(&WriteFaults::hook, this);
}

WriteFaults::~WriteFaults()
{
    iniSetWriteFault(nullptr, nullptr);
}

int WriteFaults::hook(int kind, void *context)
{
    auto *self = static_cast<WriteFaults *>(context);
    if (kind == INI_IO_WRITE) {
        ++self->writes_;
    }
    if (kind == INI_IO_FLUSH) {
        ++self->flushes_;
    }
    // Writes and flushes share one count, taken after the current operation is added. With failAt
    // 3, two writes pass and a flush after them fails. Further writes and flushes move the sum
    // past 3 and pass again, and 0 turns failing off.
    if (self->failAt_ != 0 && self->writes_ + self->flushes_ == self->failAt_) {
        self->failed_ = true;
        return 1;
    }
    return 0;
}

std::vector<std::string> folderEntries(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no fixed order, so sorting makes the names comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qxtest
