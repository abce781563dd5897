// What a parse tells whoever watches it: each line as it was read and the
// record it opened or fed, then each join of continuation parts and each
// merge of items whose joined keys became equal. A parse nobody watches is
// compiled without any of it.
#ifndef QXINI_PARSE_OBSERVER_H
#define QXINI_PARSE_OBSERVER_H

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "qxini/ini.h"
#include "reading/classify.h"

namespace qxini {

struct ReadLine {
    int number = 0;           // as the line reader counts, from 1
    std::uint64_t start = 0;  // offset of the content in the reader's input
    std::string_view text;    // the content without its break, valid during the call
    LineParts parts{};        // views into text; kind as classified (INI_LINE_EMPTY_VALUE stays)
    int kind = 0;             // the kind the parse took it as (INI_LINE_EMPTY_VALUE resolved by the flags)
};

class ParseObserver {
public:
    // A line was read. section: the one a header opened, or that a key line
    // fed, else none. item: the item a key line made or gave a value, else
    // none (a key before any header without INI_PARSE_COLON). previousLine:
    // for a header of a section read before, the line of its last header
    // (-1 for the section of keys before any header); for a key line of an
    // item read before, the line that gave its value so far; else 0.
    virtual void line(const ReadLine &line, IniSection *section, IniItem *item, int previousLine) = 0;
    // part is joined into into, the part 1 of its run, and freed next.
    virtual void joined(IniSection *section, IniItem *into, IniItem *part) = 0;
    // A run was joined into into, which now carries the base key.
    virtual void runJoined(IniSection *section, IniItem *into) = 0;
    // After joining, later gives its value to kept, an earlier item of an
    // equal key, and is freed next.
    virtual void merged(IniSection *section, IniItem *kept, IniItem *later) = 0;

protected:
    ~ParseObserver() = default;
};

// iniParse told to an observer (none: as iniParse), asking each fill for
// blockSize bytes. Offsets count from the first byte the reader delivers.
int parseObserved(IniFile *file, IniLineReader *reader, int blockSize, ParseObserver *observer);

// iniLoadStream and iniLoadFile told to an observer (none: as those calls).
int loadStream(IniFile *file, FILE *stream, ParseObserver *observer);
int loadFile(IniFile *file, const char *path, ParseObserver *observer);

// iniMergeContinuations told to an observer (none: as that call).
int mergeContinuations(IniFile *file, ParseObserver *observer);

// Whether two items' keys are the same name (byte for byte when caseSensitive).
bool sameKey(const IniItem *a, const IniItem *b, bool caseSensitive);

// Merges later into the item in slot, whose key is the same (sameKey), under
// the rule of a repeated key line: the earlier position and spelling stay,
// the later item gives value, line and quote. The later item itself takes the
// earlier one's place, its key spelt as the earlier one, and the earlier one
// is freed, so nothing is allocated and nothing can fail.
void mergeRepeat(void *slot, IniItem *later);

// The merges of repeated keys that a load nobody watches leaves for the sort,
// done once the sort has made equal keys neighbours; keeps the list's order.
void mergeSortedEqualKeys(IniSection *section, bool caseSensitive);

}  // namespace qxini

#endif
