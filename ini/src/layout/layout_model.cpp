// The document that a target's lines make, built as iniParse builds it
// (repeated headers and keys merged by the document's rules, continuation
// runs joined by the library's own functions) but remembering, for every
// section and item, the lines it came from.
#include <cstring>
#include <memory>
#include <new>

#include "core/alloc.h"
#include "reading/continuation_key.h"
#include "core/format.h"
#include "layout/layout.h"
#include "core/text.h"

namespace qxini::layout {
namespace {

struct SectionCloser {
    void operator()(IniSection *section) const { iniSectionDestroy(section); }
};

// The value and quote that the reader stores for a raw value.
bool storedValue(const Line &line, uint32_t parseFlags, RawItem &raw) {
    IniItem *item = iniItemCreate(line.key.c_str(), line.value.c_str(), static_cast<int>(parseFlags));
    if (item == nullptr) return false;
    raw.value = item->value;
    raw.quote = item->quote;
    iniItemDestroy(item);
    return true;
}

// Joins the section's continuation runs with iniFindContinuationRun and
// iniJoinContinuationRun over a scratch copy of its raw items.
int joinRuns(ModelSection &section, int parseFlags) {
    std::unique_ptr<IniSection, SectionCloser> scratch(iniSectionCreate(section.name.c_str(), 0));
    if (!scratch) return INI_ERR_NOMEM;
    for (const RawItem &raw : section.raws) {
        IniItem *item = iniItemCreate(raw.key.c_str(), "", 0);
        char *value = item != nullptr ? copyText(raw.value.data(), raw.value.size()) : nullptr;
        if (value == nullptr) {
            iniItemDestroy(item);
            return INI_ERR_NOMEM;
        }
        release(item->value);
        item->value = value;
        item->quote = raw.quote;
        if (iniListInsert(scratch->items, &item, 0) == 0) {
            iniItemDestroy(item);
            return INI_ERR_NOMEM;
        }
    }
    Vector<Vector<int>> raws;
    Vector<bool> joined;
    for (int i = 0; i < static_cast<int>(section.raws.size()); ++i) {
        raws.push_back(Vector<int>{i});
        joined.push_back(false);
    }
    int from = 1;
    int start = 0;
    int end = 0;
    while (iniFindContinuationRun(scratch.get(), from, &start, &end) == 1) {
        const int result = iniJoinContinuationRun(scratch.get(), start, end);
        if (result < 0) return result;
        // As the reader does: a joined value without quotes reads as the one
        // line it stands for, trimmed and stripped of enclosing quotes.
        IniItem *joinedItem = nullptr;
        iniListGet(scratch->items, start, &joinedItem);
        if (joinedItem != nullptr && joinedItem->quote == 0) {
            const std::string_view trimmed = trim(joinedItem->value);
            std::memmove(joinedItem->value, trimmed.data(), trimmed.size());
            joinedItem->value[trimmed.size()] = '\0';
            iniStripQuotes(joinedItem, parseFlags);
        }
        for (int p = start + 1; p <= end; ++p)
            raws[start - 1].insert(raws[start - 1].end(), raws[p - 1].begin(), raws[p - 1].end());
        raws.erase(raws.begin() + start, raws.begin() + end);
        joined.erase(joined.begin() + start, joined.begin() + end);
        joined[start - 1] = true;
        from = start + 1;
    }
    const int count = iniListCount(scratch->items);
    for (int p = 1; p <= count; ++p) {
        IniItem *item = nullptr;
        iniListGet(scratch->items, p, &item);
        ModelItem modelItem;
        modelItem.key = item->key;
        modelItem.value = item->value;
        modelItem.quote = item->quote;
        modelItem.joined = joined[p - 1];
        modelItem.raws = std::move(raws[p - 1]);
        section.items.push_back(std::move(modelItem));
    }
    return 0;
}

// After joining, items whose keys became equal merge as repeated key lines
// do: the earlier position stays, the later item gives the value. The reader
// does this only in sections that hold continuation parts.
void mergeEqualKeys(ModelSection &section, bool caseSensitive) {
    bool parts = false;
    for (const RawItem &raw : section.raws) parts = parts || parseContinuationKey(view(raw.key)).valid;
    if (!parts) return;
    NameMap seen;
    Vector<ModelItem> kept;
    for (ModelItem &item : section.items) {
        const Text form = lookupForm(view(item.key), caseSensitive);
        const auto found = seen.find(form);
        if (found == seen.end()) {
            seen.emplace(form, static_cast<int>(kept.size()));
            kept.push_back(std::move(item));
            continue;
        }
        ModelItem &earlier = kept[found->second];
        earlier.replacedRaws.insert(earlier.replacedRaws.end(), earlier.raws.begin(), earlier.raws.end());
        earlier.raws = std::move(item.raws);
        earlier.value = std::move(item.value);
        earlier.quote = item.quote;
        earlier.joined = item.joined;
    }
    section.items = std::move(kept);
}

int build(const IniFile *file, const Lines &lines, Model &out) {
    const bool unique = file->uniqueNames != 0;
    const bool caseSensitive = file->caseSensitive != 0;
    NameMap sectionsByName;
    Vector<NameMap> keysBySection;
    int open = -1;
    const auto openSection = [&](std::string_view name) {
        out.sections.emplace_back();
        out.sections.back().name = name;
        keysBySection.emplace_back();
        open = static_cast<int>(out.sections.size()) - 1;
        if (unique) sectionsByName.emplace(lookupForm(name, caseSensitive), open);
    };
    for (int index = 0; index < static_cast<int>(lines.lines.size()); ++index) {
        const Line &line = lines.lines[index];
        if (line.kind == INI_LINE_SECTION) {
            const auto found =
                unique ? sectionsByName.find(lookupForm(line.name, caseSensitive)) : sectionsByName.end();
            if (found != sectionsByName.end())
                open = found->second;
            else
                openSection(view(line.name));
            out.sections[open].headers.push_back(index);
            continue;
        }
        if (line.kind != INI_LINE_KEY) continue;
        if (open < 0) {
            if ((file->parseFlags & INI_PARSE_COLON) == 0) continue;
            openSection(noHeaderSectionName);
        }
        ModelSection &section = out.sections[open];
        NameMap &keys = keysBySection[open];
        // Continuation parts are compared by their joined keys, after joining.
        const bool merged = unique && !parseContinuationKey(view(line.key)).valid;
        const Text form = merged ? lookupForm(line.key, caseSensitive) : Text();
        const auto found = merged ? keys.find(form) : keys.end();
        RawItem *raw = nullptr;
        if (found != keys.end()) {
            raw = &section.raws[found->second];
            raw->replacedLines.push_back(raw->valueLine);
        } else {
            section.raws.emplace_back();
            raw = &section.raws.back();
            raw->key = line.key;
            if (merged) keys.emplace(form, static_cast<int>(section.raws.size()) - 1);
        }
        if (!storedValue(line, file->parseFlags, *raw)) return INI_ERR_NOMEM;
        raw->valueLine = index;
    }
    for (ModelSection &section : out.sections) {
        const int result = joinRuns(section, static_cast<int>(file->parseFlags));
        if (result < 0) return result;
        if (unique) mergeEqualKeys(section, caseSensitive);
    }
    return 0;
}

}  // namespace

int buildModel(const IniFile *file, const Lines &lines, Model &out) {
    try {
        return build(file, lines, out);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

}  // namespace qxini::layout
