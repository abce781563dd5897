// iniParse: turns the lines of a line reader into the sections and items of a
// document, in text order, then joins continuation lines and sorts. The four
// line buffers grow together so that classification never needs a check.
#include <climits>
#include <memory>
#include <optional>

#include "alloc.h"
#include "continuation_key.h"
#include "list_internal.h"
#include "name_index.h"
#include "qxini/ini.h"

namespace {

constexpr std::size_t kInitialLineBytes = 256;
constexpr const char *kNoHeaderSection = "(null)";

struct SectionDeleter {
    void operator()(IniSection *section) const { iniSectionDestroy(section); }
};
struct ItemDeleter {
    void operator()(IniItem *item) const { iniItemDestroy(item); }
};
using SectionPtr = std::unique_ptr<IniSection, SectionDeleter>;
using ItemPtr = std::unique_ptr<IniItem, ItemDeleter>;

// The line, section-name, key and value buffers, always of one size.
class LineBuffers {
public:
    ~LineBuffers() {
        for (char *buffer : buffers_) qxini::release(buffer);
    }
    bool grow(std::size_t size) {
        for (char *&buffer : buffers_) {
            void *moved = qxini::reallocate(buffer, size);
            if (moved == nullptr) return false;
            buffer = static_cast<char *>(moved);
        }
        size_ = size;
        return true;
    }
    std::size_t size() const { return size_; }
    char *line() const { return buffers_[0]; }
    char *name() const { return buffers_[1]; }
    char *key() const { return buffers_[2]; }
    char *value() const { return buffers_[3]; }

private:
    char *buffers_[4] = {nullptr, nullptr, nullptr, nullptr};
    std::size_t size_ = 0;
};

// Reads one whole line into buffers, growing them as often as it takes.
// Returns 0 or a negative code; *atEnd tells that no line was left.
int readWholeLine(IniLineReader *reader, LineBuffers &buffers, int *atEnd) {
    int lineEnded = 0;
    int result = iniReadLine(reader, buffers.line(), static_cast<int>(buffers.size() - 1), atEnd,
                             &lineEnded);
    while (result == 0 && !lineEnded && !*atEnd) {
        std::size_t oldSize = buffers.size();
        if (oldSize > static_cast<std::size_t>(INT_MAX) / 2 || !buffers.grow(oldSize * 2)) {
            return INI_ERR_NOMEM;
        }
        result = iniReadLine(reader, buffers.line() + oldSize - 1,
                             static_cast<int>(buffers.size() - oldSize), atEnd, &lineEnded);
    }
    return result;
}

// What one parse works with besides the buffers.
class Builder {
public:
    explicit Builder(IniFile *file) : file_(file), unique_(file->uniqueNames != 0) {
        if (unique_) index_.emplace(file->caseSensitive != 0);
    }

    int section(const char *name, int line) {
        IniSection *found = unique_ ? static_cast<IniSection *>(index_->find(file_, name)) : nullptr;
        if (found == nullptr) found = appendSection(name);
        if (found == nullptr) return INI_ERR_NOMEM;
        found->line = line;
        open_ = found;
        return 0;
    }

    int item(const char *key, const char *value, int line) {
        const int flags = static_cast<int>(file_->parseFlags);
        if (open_ == nullptr) {
            if ((flags & INI_PARSE_COLON) == 0) return 0;
            open_ = appendSection(kNoHeaderSection);
            if (open_ == nullptr) return INI_ERR_NOMEM;
            open_->line = -1;
        }
        // A continuation part is compared by the key it is joined into, once
        // the whole section has been read (iniMergeContinuations).
        const bool part = qxini::parseContinuationKey(key).valid;
        if (unique_ && !part) {
            if (auto *existing = static_cast<IniItem *>(index_->find(open_, key))) {
                char *copy = iniTrimCopy(value);
                if (copy == nullptr) return INI_ERR_NOMEM;
                qxini::release(existing->value);
                existing->value = copy;
                iniStripQuotes(existing, flags);
                existing->line = line;
                return 0;
            }
        }
        ItemPtr created(iniItemCreate(key, value, flags));
        if (!created || !qxini::listReserveForAppend(open_->items)) return INI_ERR_NOMEM;
        if (unique_ && !part && !index_->add(open_, created->key, created.get())) return INI_ERR_NOMEM;
        created->line = line;
        IniItem *raw = created.release();
        iniListInsert(open_->items, &raw, 0);
        return 0;
    }

private:
    // A new section at the end of the list, or none when memory ran out (the
    // section is then freed, the list unchanged).
    IniSection *appendSection(const char *name) {
        SectionPtr created(iniSectionCreate(name, file_->sorted));
        if (!created || !qxini::listReserveForAppend(file_->sections)) return nullptr;
        if (unique_ && !index_->add(file_, created->name, created.get())) return nullptr;
        IniSection *raw = created.release();
        iniListInsert(file_->sections, &raw, 0);
        return raw;
    }

    IniFile *file_;
    bool unique_;
    std::optional<qxini::NameIndex> index_;
    IniSection *open_ = nullptr;
};

int readLines(IniFile *file, IniLineReader *reader) {
    LineBuffers buffers;
    if (!buffers.grow(kInitialLineBytes)) return INI_ERR_NOMEM;
    Builder builder(file);
    for (;;) {
        int atEnd = 0;
        int result = readWholeLine(reader, buffers, &atEnd);
        if (result < 0) return result;
        if (atEnd) return 0;
        const int line = reader->lineCount;
        const int colonMode = static_cast<int>(file->parseFlags & INI_PARSE_COLON);
        int kind = iniClassifyLine(colonMode, buffers.line(), buffers.name(), buffers.key(),
                                   buffers.value());
        if (kind == INI_LINE_EMPTY_VALUE) {
            kind = (file->parseFlags & INI_PARSE_EMPTY_VALUES) != 0 ? INI_LINE_KEY : INI_LINE_INVALID;
        }
        switch (kind) {
        case INI_LINE_SECTION: result = builder.section(buffers.name(), line); break;
        case INI_LINE_KEY: result = builder.item(buffers.key(), buffers.value(), line); break;
        case INI_LINE_INVALID:
            if (file->firstBadLine == -1) file->firstBadLine = line;
            break;
        default: break;
        }
        if (result < 0) return result;
    }
}

void emptyDocument(IniFile *file) {
    while (iniListCount(file->sections) > 0) {
        IniSection *section = nullptr;
        iniListRemove(file->sections, 0, &section);
        iniSectionDestroy(section);
    }
    file->firstBadLine = -1;
    file->current = nullptr;
}

}  // namespace

// Replaces the document's content with what the reader delivers; the option
// fields stay. Returns 0 or a negative code; on failure the sections and
// items read so far stay, unjoined and unsorted.
extern "C" int iniParse(IniFile *file, IniLineReader *reader) {
    if (file == nullptr || reader == nullptr) return INI_ERR_INVALID;
    emptyDocument(file);
    int result = readLines(file, reader);
    if (result < 0) return result;
    result = iniMergeContinuations(file);
    if (result >= 0 && file->sorted == 1) iniSort(file);
    return result;
}
