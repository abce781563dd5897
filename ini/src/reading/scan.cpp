// iniScanFile: a load that tells a caller's function what the reader did,
// line by line, then each join and merge, through the parse's own observer,
// so that a tool reporting on a file's lines follows no rule of its own.
#include <string_view>

#include "core/lib_allocator.h"
#include "core/text.h"
#include "qxini/ini.h"
#include "reading/parse_observer.h"

namespace {

class ScanObserver final : public qxini::ParseObserver {
public:
    ScanObserver(IniScanFn fn, void *context) : fn_(fn), context_(context) {}

    void line(const qxini::ReadLine &read, IniSection *section, IniItem *item, int previousLine) override {
        IniScanEvent event = blank(INI_SCAN_LINE);
        event.line = read.number;
        event.earlierLine = previousLine;
        event.kind = read.parts.kind;
        event.text = read.text.data();
        event.length = read.text.size();
        event.section = section != nullptr ? section->name : nullptr;
        const bool keyLine = read.parts.kind == INI_LINE_KEY || read.parts.kind == INI_LINE_EMPTY_VALUE;
        if (keyLine) {
            // As this line spells it (a repeated key's item keeps the first
            // spelling); the line's text is not terminated.
            key_.assign(read.parts.key.data(), read.parts.key.size());
            event.key = key_.c_str();
        }
        if (read.kind == INI_LINE_KEY && item == nullptr) {
            event.ignored = INI_SCAN_NO_SECTION;
        } else if (read.kind == INI_LINE_INVALID && !qxini::trim(read.text).empty()) {
            event.ignored = INI_SCAN_NOT_READ;
        }
        fn_(context_, &event);
    }

    void joined(IniSection *section, IniItem *into, IniItem *part) override {
        tellPair(INI_SCAN_JOIN, section, part, into);
    }

    void runJoined(IniSection *, IniItem *) override {}

    void merged(IniSection *section, IniItem *kept, IniItem *later) override {
        tellPair(INI_SCAN_MERGE, section, later, kept);
    }

private:
    // A join or merge: item gives to earlier.
    void tellPair(int what, const IniSection *section, const IniItem *item, const IniItem *earlier) {
        IniScanEvent event = blank(what);
        event.line = item->line;
        event.earlierLine = earlier->line;
        event.section = section->name;
        event.key = item->key;
        event.earlierKey = earlier->key;
        fn_(context_, &event);
    }

    static IniScanEvent blank(int what) {
        IniScanEvent event{};
        event.what = what;
        return event;
    }

    IniScanFn fn_;
    void *context_;
    qxini::LibText key_;
};

}  // namespace

extern "C" int iniScanFile(IniFile *file, const char *path, IniScanFn fn, void *context) {
    if (file == nullptr || fn == nullptr) return INI_ERR_INVALID;
    ScanObserver observer(fn, context);
    return qxini::loadFile(file, path, &observer);
}
