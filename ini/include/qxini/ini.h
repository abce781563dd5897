/*
 * qxini: INI documents in memory. Reads INI text into sections of key/value
 * items (sorted, names compared without regard to letter case and surrounding
 * white space), answers typed queries, sets values and writes documents back
 * through a temporary file that is renamed over the target.
 *
 * The header is the manual. It is read from the top:
 *   1. conventions, result codes and the everyday API (create, load, get,
 *      set, save, destroy, error text), which is all most programs need;
 *   2. the document model: the records, walking and finding, options;
 *   3. the lower-level pieces the module and the tests use: hooks, streams,
 *      the line reader, continuation lines, the writer's parts, the list.
 *
 * Conventions that hold for every function below unless its comment says
 * otherwise:
 *   - Results. Operations return INI_OK (0) or a negative INI_ERR_ code;
 *     queries return 1 when found, 0 when absent and a negative code when the
 *     value exists but cannot be delivered; iniSetValue returns 1 on success.
 *     List and buffer operations return 1 or 0, creators a pointer or none.
 *   - A none (NULL) pointer where a function needs one gives INI_ERR_INVALID
 *     and changes nothing. Lookups instead find nothing (0 or none), creators
 *     give none, list operations 0, and destroyers ignore it.
 *   - Ownership. A document owns its sections, a section its items, an item
 *     its key and value. Texts handed out are borrowed unless a comment says
 *     the caller owns them; the caller releases those with iniFree. No
 *     function keeps a pointer it was given, except the line reader (its
 *     stream) and the hooks (their context).
 *   - Text is bytes, NUL-terminated; no character set is decoded. Names
 *     compare by ASCII letter case (a-z and A-Z only; bytes above 127 compare
 *     as they are) and blanks are the ASCII ones (space, tab, CR, LF, VT, FF),
 *     the same in every locale: the library never consults the C locale, so a
 *     host program's setlocale changes nothing here.
 *   - Nothing throws, nothing logs, nothing reads the environment.
 *
 * Threads. The library takes no lock on a document. A document is used by one thread at a
 * time, reads included: a lookup moves the document's `current` section and
 * a string query its `lastLine`, and decoded queries share its scratch
 * buffer. Different documents may be used by different threads at once:
 * they share nothing but the allocation and write-fault hooks, which are
 * process-wide, so set those before any other thread uses the library. (A
 * caller that passes iniListCompareBytes as its own comparator also shares
 * iniListCompareLength.)
 *
 * Several writers of one file (threads, or programs using this library).
 * Every save takes a lock on its target, from reading it to replacing it,
 * so saves of one file take turns: another save waits up to 5 seconds, then
 * fails with INI_ERR_BUSY. Loads take no lock and never wait; they see the
 * old file or the new one, whole. A lock left by a crashed program is
 * released by the system. What a save writes:
 *   - INI_WRITE_KEEP_LAYOUT, over the file the document was loaded from (or
 *     last saved to): when the file is as it was then (size and last-write
 *     time), the document edited into its lines; when another writer changed
 *     it since, only the changes this document made through iniSetValue,
 *     iniRemoveItem and iniRemoveSection, applied to the file as it is now,
 *     so the other writer's changes stay. A key both changed, each its own
 *     way, fails the save with INI_ERR_CONFLICT (iniGetConflict names it)
 *     and leaves the file as the other writer left it. Changes made to the
 *     records directly are not merged. Needs `uniqueNames`; without it the
 *     document is edited in whole, as below.
 *   - Any other save (another file, a document created afresh, or without
 *     the flag): the document in whole, so the last save wins. With
 *     INI_WRITE_IF_UNCHANGED such a save fails with INI_ERR_CONFLICT
 *     instead, leaving the file, unless the target is as the document last
 *     saw it (same size and last-write time), or there is none and the
 *     document has no file.
 *
 * Building against it: link libqxini.a (static) or libqxini.so / qxini.dll
 * (shared). The static library is C++ inside, so a C program's static link
 * also needs the C++ runtime; the CMake package target qxini::qxini and
 * pkg-config's qxini (with --static) add it. With the DLL define QXINI_DLL
 * (the package does) so the one data symbol, iniListCompareLength, is
 * imported.
 */
#ifndef QXINI_INI_H
#define QXINI_INI_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* QXINI_API marks what the shared library exports; everything else in it is
 * hidden. QXINI_BUILDING_DLL is set only while the shared library is built. */
#if defined(QXINI_BUILDING_DLL)
#if defined(_WIN32)
#define QXINI_API __declspec(dllexport)
#else
#define QXINI_API __attribute__((visibility("default")))
#endif
#elif defined(QXINI_DLL) && defined(_WIN32)
#define QXINI_API __declspec(dllimport)
#else
#define QXINI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* 1. Result codes and the everyday API                                     */
/* ======================================================================== */

/* Result codes. The small ones are the negated standard error numbers EIO,
 * ENOMEM, EACCES, EINVAL and ENOSPC, whatever the platform's own values. */
#define INI_OK 0
#define INI_ERR_SEEK (-1)             /* input cannot be repositioned after the BOM check */
#define INI_ERR_LINE_LENGTH (-2)      /* maxLineLength leaves no room for a part of a value */
#define INI_ERR_BOM (-3)              /* UTF-16 or UTF-32 byte-order mark */
#define INI_ERR_TEMP_CREATE (-5)      /* temporary file not created, name not taken (EIO) */
#define INI_ERR_EMPTY_NAME (-6)       /* empty section name or key; on save, a name or value no line carries */
#define INI_ERR_NOMEM (-12)           /* out of memory (ENOMEM) */
#define INI_ERR_ACCESS (-13)          /* target not writable, or final rename failed (EACCES) */
#define INI_ERR_IS_FOLDER (-21)       /* on load, the path names a folder (EISDIR) */
#define INI_ERR_INVALID (-22)         /* none or empty path, no file to load, a none argument (EINVAL) */
#define INI_ERR_WRITE (-28)           /* a write or flush failed (ENOSPC) */
#define INI_ERR_OPEN_READ (-5001)     /* file exists but cannot be opened for reading */
#define INI_ERR_READ (-5002)          /* reading the file failed */
#define INI_ERR_TEMP_NAMES (-5003)    /* no free temporary name after 1000 tries (all held) */
#define INI_ERR_OPEN_WRITE (-5004)    /* file cannot be opened for writing */
#define INI_ERR_NOT_FILE (-5005)      /* on load, the path names a FIFO, device or socket */
#define INI_ERR_TEMP_BUSY (-5006)     /* the fixed temporary name is held by a save in progress */
#define INI_ERR_LAYOUT (-5007)        /* INI_WRITE_KEEP_LAYOUT: the target's lines cannot be edited into the document */
#define INI_ERR_HELD (-5008)          /* the file is held open by another program that shares no delete (Windows) */
#define INI_ERR_NAME_TOO_LONG (-5009) /* the system refuses the path as too long */
#define INI_ERR_CONFLICT (-5010)      /* another writer changed on disk a key this document changed */
#define INI_ERR_BUSY (-5011)          /* another save holds the file's lock beyond the wait */
#define INI_ERR_NOT_NUMBER (-5022)    /* value is not an unsigned decimal number */
#define INI_ERR_NOT_BOOLEAN (-5024)   /* value is neither True nor False */

/* The records, defined in sections 2 and 3 of this header. */
typedef struct IniBuffer IniBuffer;
typedef IniBuffer IniList;
typedef struct IniFile IniFile;
typedef struct IniSection IniSection;
typedef struct IniItem IniItem;

/* A new empty document with the default options (sorted, unique names, case
 * ignored, INI_PARSE_DEFAULT, INI_WRITE_DEFAULT, maxLineLength 80), or none
 * when memory runs out (nothing is left allocated). The caller owns it and
 * frees it with iniDestroy. */
QXINI_API IniFile *iniCreate(void);

/* Frees the document and everything it owns; every text borrowed from it
 * becomes invalid. None is ignored. */
QXINI_API void iniDestroy(IniFile *file);

/* Replaces the document's content with the INI file at path; the options stay.
 * INI_OK on success: `path` holds the path (left empty when it does not fit
 * INI_PATH_SIZE), `lastWriteTime` the file's time, `firstBadLine` the first
 * line of no known kind (-1 when none; such lines are skipped, not errors).
 * The path is ANSI on Windows unless INI_PARSE_UTF8_PATHS says UTF-8 ("Paths
 * on Windows", section 2 of this header). A file that another program holds open so that it
 * cannot be read (never a save of this library) is waited for up to 2 s.
 * INI_ERR_INVALID: none document, none or empty path, no file at the path,
 * or with INI_PARSE_UTF8_PATHS a path that is not UTF-8.
 * INI_ERR_IS_FOLDER (a folder), INI_ERR_NOT_FILE (a FIFO, device or socket,
 * refused without reading), INI_ERR_OPEN_READ (also a file still held after
 * the wait), INI_ERR_NAME_TOO_LONG (a path the system refuses as too long),
 * INI_ERR_BOM, INI_ERR_SEEK: the document is untouched.
 * INI_ERR_READ, INI_ERR_NOMEM: untouched when the failure came before the
 * first line; otherwise the old content is gone and what was read so far
 * stays, continuation lines unjoined and unsorted: reload or destroy it. */
QXINI_API int iniLoadFile(IniFile *file, const char *path);

/* The stored text of key in section. 1 with *out the item's own value
 * (borrowed: valid until that value is replaced, its section is destroyed,
 * or the document is reloaded or destroyed); `lastLine` is then the item's
 * line. 0 with *out none when the section or key is absent (also for a none
 * document, section or key). INI_ERR_INVALID for a none out. Escape sequences
 * stay as written; enclosing quotes that the reader stripped (`parseFlags`)
 * are gone, and the item's `quote` tells which they were. */
QXINI_API int iniGetString(IniFile *file, const char *section, const char *key, const char **out);

/* As iniGetString, with the escape sequences \\ \n \t \xHH decoded (a
 * backslash before any other character stands for that character). 1 with
 * *out pointing into the document's scratch buffer: valid only until the next
 * decoded query of this document, so copy it to keep it. 0 with *out none when
 * absent. INI_ERR_NOMEM (scratch unchanged) or INI_ERR_INVALID (none out). A
 * decoded NUL byte ends the text. */
QXINI_API int iniGetDecodedString(IniFile *file, const char *section, const char *key, const char **out);

/* 1 with *out 1 for True, 0 for False (letter case and surrounding white space
 * ignored). 0 when absent or blank, INI_ERR_NOT_BOOLEAN for any other text,
 * INI_ERR_INVALID for a none out; *out is unchanged unless the result is 1. */
QXINI_API int iniGetBoolean(IniFile *file, const char *section, const char *key, int32_t *out);

/* 1 with *out the number: optional white space, an optional "+", decimal
 * digits, optional white space, at most 4294967295. 0 when absent or blank,
 * INI_ERR_NOT_NUMBER for anything else ("-" signs, "0x50", "80a"),
 * INI_ERR_INVALID for a none out; *out is unchanged unless the result is 1. */
QXINI_API int iniGetInteger(IniFile *file, const char *section, const char *key, uint32_t *out);

/* 1 with *out the stored value (borrowed, as iniGetString) of the n-th item
 * (1-based, list order) of section. 0 when the section is absent or n is not
 * in 1..count, *out unchanged; INI_ERR_INVALID for a none out. `lastLine` is
 * not changed. */
QXINI_API int iniGetValueByIndex(IniFile *file, const char *section, int n, const char **out);

/* Stores value (trimmed, taken as it is: its own quotes stay) under key in
 * section, creating the section when it is missing; with `uniqueNames` an
 * existing key's value is replaced, otherwise another item is added. Sorted
 * lists get the new records at their place. quote (0, '"' or '\'') is the
 * character the writer puts around the value where the reading options strip
 * it. Any value is stored, but a save writes it so that it reads back as it
 * is (an empty value as "", one enclosed in quotes the reader strips in one
 * more pair), and refuses one holding CR or LF with INI_ERR_EMPTY_NAME, since
 * a line break would end its line and start another. Returns 1 (not INI_OK) on
 * success, with the section `current`. INI_ERR_EMPTY_NAME for an empty or
 * blank-only section name or key and INI_ERR_INVALID for a none argument:
 * nothing touched.
 * INI_ERR_NOMEM: everything this call made is freed, a replaced value stays as
 * it was, `current` is none. */
QXINI_API int iniSetValue(IniFile *file, const char *section, const char *key, const char *value, int32_t quote);

/* Removes and frees the item that iniFindItem finds under key in section (its
 * key and value, borrowed texts included, become invalid). 1 when removed, 0
 * when the section or key is absent, INI_ERR_INVALID for a none argument. */
QXINI_API int iniRemoveItem(IniFile *file, const char *section, const char *key);

/* Removes and frees the named section with all its items (`current` is cleared
 * when it was that section). 1 when removed, 0 when absent, INI_ERR_INVALID for
 * a none argument. */
QXINI_API int iniRemoveSection(IniFile *file, const char *section);

/* Writes the document to path as INI text by its writer settings (section 2 of this header).
 * INI_OK: `path` and `lastWriteTime` describe the file written. By default
 * (INI_WRITE_SAFE) the text goes to a temporary file beside the target (a
 * symbolic link's own target), is forced to the disk and renamed over the
 * target, and the rename is forced to the disk too, so the target always holds
 * one whole document and a success outlasts a power loss; on any failure it is
 * untouched and the temporary file removed (after INI_ERR_OPEN_WRITE the empty
 * temporary file stays), except for INI_ERR_WRITE after the rename: then the
 * target already holds the new document, but the rename could not be forced
 * to the disk, and a power loss may bring the old one back. The new file keeps
 * the target's permission bits, and its owner and group where the process may
 * give them (as root; POSIX), or its attributes and, where the process may
 * set them, its DACL, owner and group (Windows). On Windows the path is ANSI
 * unless INI_WRITE_UTF8_PATHS says UTF-8 ("Paths on Windows", section 2 of this header), and a
 * target that another program holds open is replaced where the system lets a
 * rename replace it (Windows 10 and later, when the holder shares delete);
 * otherwise the save waits up to 2 s for the holder, then fails with
 * INI_ERR_HELD, the target untouched. The rename gives the
 * path a new file: other hard links of the target keep the old content. A file
 * at the fixed temporary name that no save made is never removed; the save
 * then uses a numbered name. Without INI_WRITE_SAFE the target is truncated
 * first and removed on failure. Failures: INI_ERR_INVALID (none document, none
 * or empty path, with INI_WRITE_UTF8_PATHS a path that is not UTF-8),
 * INI_ERR_ACCESS (target not writable, or the rename failed), INI_ERR_HELD,
 * INI_ERR_NAME_TOO_LONG (the system refuses the target's or the temporary
 * file's path as too long),
 * INI_ERR_TEMP_CREATE, INI_ERR_TEMP_NAMES, INI_ERR_TEMP_BUSY (without
 * INI_WRITE_UNIQUE_TEMP another save in progress holds the fixed temporary
 * name: try again), INI_ERR_OPEN_WRITE, INI_ERR_WRITE, INI_ERR_NOMEM,
 * INI_ERR_LINE_LENGTH (no cut of a long value reads back), INI_ERR_EMPTY_NAME
 * (a section name, key or value that no line reads back, which only
 * iniSetValue can store; a plain save finds it, and INI_ERR_LINE_LENGTH,
 * before it truncates the target), INI_ERR_LAYOUT (below). A save that
 * succeeds reads back, with the same reading options, as the document (in
 * colon mode the section of keys before any header, "(null)", has no header
 * line: it reads back first wherever the document holds it, and not at all
 * when it has no keys). The
 * document itself is never changed but for `path` and `lastWriteTime` after a
 * success. Comments and invalid lines of a loaded file are not kept, so a load
 * and a save drop them, unless INI_WRITE_KEEP_LAYOUT has the save edit the
 * existing target's own lines instead; where no edit of them reads back as
 * the document, that save fails with INI_ERR_LAYOUT and writes nothing (it
 * never falls back to writing the document anew). */
QXINI_API int iniSaveFile(IniFile *file, const char *path);

/* After iniSaveFile returned INI_ERR_CONFLICT: 1 with *section and *key the
 * names of the key that this document and another writer both changed since
 * the document's base (borrowed, valid until the next save, load or
 * iniDestroy of this document). 0 (both set to none) when the last save met no
 * conflict. INI_ERR_INVALID for a none argument. */
QXINI_API int iniGetConflict(const IniFile *file, const char **section, const char **key);

/* A short English reason for a result code above ("success" for INI_OK), for
 * messages; a fixed text for any other number. The text is static: never free
 * it. */
QXINI_API const char *iniErrorText(int code);

/* ======================================================================== */
/* 2. The document model                                                    */
/* ======================================================================== */

/* Size of IniFile.path, the terminating NUL included. */
#define INI_PATH_SIZE 256

/* Records read from a file hold their name (and an item its value) in their
 * own block; iniItemDestroy, iniSectionDestroy, iniSetValue and the loader
 * free or replace those texts correctly. A caller that replaces a text itself
 * may free the old one with iniFree only when the record came from
 * iniItemCreate or iniSectionCreate, or the text was stored by iniSetValue or
 * by the caller; the new text must come from the library's allocator. */

/* One key and its value. */
struct IniItem {
    char *key;     /* owned, trimmed */
    char *value;   /* owned, trimmed, escapes not decoded */
    int32_t line;  /* text line it was read from; -1 when not from text */
    int32_t quote; /* 0, '"' or '\'': enclosed the value in the text, or is
                      put around it by the writer (where the document's
                      parseFlags strip it; the writer adds one where the
                      value needs it to read back) */
};

/* A named, ordered list of items. */
struct IniSection {
    char *name;     /* owned, trimmed */
    IniList *items; /* of IniItem pointers, owned */
    int32_t sorted; /* 1: items stay in comparator order, lookups bisect */
    int32_t line;   /* line of its header; -1 when not from text */
};

/* A document. The option fields may be set at any time between calls; the
 * others are the library's to change. */
struct IniFile {
    IniList *sections;        /* of IniSection pointers, owned */
    IniSection *current;      /* the section last found: a lookup cache, borrowed */
    int32_t sorted;           /* option: keep sections (and new ones' items) sorted */
    int32_t uniqueNames;      /* option: a repeated header or key merges into the first */
    int32_t caseSensitive;    /* option: names compare byte for byte */
    int32_t lastLine;         /* line of the item the last string query returned */
    IniBuffer *scratch;       /* text of decoded queries, owned */
    int32_t maxLineLength;    /* option: longest item line before splitting; -1 no limit */
    int32_t splitChar;        /* option: continuation parts end after this character */
    uint32_t writeFlags;      /* option: INI_WRITE_ bits */
    uint32_t parseFlags;      /* option: INI_PARSE_ bits */
    int32_t firstBadLine;     /* first line of the last load of no known kind; -1 none */
    char path[INI_PATH_SIZE]; /* file last loaded or saved successfully */
    uint64_t lastWriteTime;   /* that file's last-write time as the platform gave it */
};

/* The fixed texts of the format, for programs that read or report INI text
 * beside the library: what stands between a base key and its part number in
 * a continuation key ("Desc Line0002"), the name of the section that holds
 * the keys before any header (INI_PARSE_COLON; written without a header), and
 * the UTF-8 byte-order mark that a load skips and INI_WRITE_BOM writes. */
#define INI_CONTINUATION_MARKER " Line"
#define INI_NO_HEADER_SECTION "(null)"
#define INI_UTF8_BOM "\xEF\xBB\xBF"

/* parseFlags bits (INI_PARSE_DEFAULT at creation). */
#define INI_PARSE_EMPTY_VALUES 0x01  /* "key =" is stored with an empty value, not skipped */
#define INI_PARSE_DOUBLE_QUOTES 0x02 /* strip an enclosing pair of double quotes */
#define INI_PARSE_SINGLE_QUOTES 0x04 /* strip an enclosing pair of single quotes */
#define INI_PARSE_COLON 0x08         /* ":" separates too; keys before any header go to "(null)" */
#define INI_PARSE_HASH_COMMENTS 0x10 /* a line whose first non-blank character is "#" is a comment too */
#define INI_PARSE_UTF8_PATHS 0x1000  /* iniLoadFile's path is UTF-8, and may be long (Windows; see below) */
#define INI_PARSE_DEFAULT INI_PARSE_DOUBLE_QUOTES

/* writeFlags bits (INI_WRITE_DEFAULT at creation). */
#define INI_WRITE_BOM 0x01  /* begin with EF BB BF */
#define INI_WRITE_SAFE 0x02 /* write a temporary file, rename it over the target */
#define INI_WRITE_UNIQUE_TEMP \
    0x04                            /* numbered temporary name ini$$N.TMP, created exclusively;
                                         without it the target's name with extension TMP (a
                                         numbered one when a file no save made is there) */
#define INI_WRITE_SPACED 0x08       /* " = " between key and value, else "=" */
#define INI_WRITE_COMPACT 0x10      /* blank lines only around sections not read from text */
#define INI_WRITE_FLUSH 0x20        /* a plain save syncs its data too (a safe save always syncs data and rename) */
#define INI_WRITE_KEEP_LAYOUT 0x40  /* edit the existing target's lines, keeping comments and layout, or fail */
#define INI_WRITE_IF_UNCHANGED 0x80 /* fail with INI_ERR_CONFLICT when the target changed since the load (see below) */
#define INI_WRITE_UTF8_PATHS 0x1000 /* iniSaveFile's path is UTF-8, and may be long (Windows; see below) */
#define INI_WRITE_DEFAULT (INI_WRITE_SAFE | INI_WRITE_UNIQUE_TEMP | INI_WRITE_SPACED)

/* Paths on Windows. By default a path is bytes in the process's ANSI code
 * page, as the A functions of Windows take it (so the two UTF-8 bytes of an
 * accented letter become two letters of code page 1252 in the file's name),
 * and it may have at most 259 characters, full path included; a longer one
 * gives INI_ERR_NAME_TOO_LONG. INI_PARSE_UTF8_PATHS (for iniLoadFile) and
 * INI_WRITE_UTF8_PATHS (for iniSaveFile, its temporary file included) read
 * the path as UTF-8 instead (a path that is not UTF-8 gives INI_ERR_INVALID)
 * and let it be longer, through the wide functions and the \\?\ form: up to
 * INI_TEMP_PATH_SIZE - 1 bytes, and a full path of as many characters; each
 * name in it still has 255 characters at most. A document that is loaded and
 * saved with UTF-8 paths sets both bits.
 * Elsewhere paths are bytes, handed to the system as they are, and both bits
 * change nothing; a path that the system refuses as too long gives
 * INI_ERR_NAME_TOO_LONG there as well. iniCheckWritable and iniOpenTempFile
 * take ANSI paths. */

/* Walking a document in list order (after a load with the defaults: sorted by
 * iniCompareText). Positions are 1..count; anything else gives none. */

/* Number of sections; 0 for none. */
QXINI_API int iniSectionCount(const IniFile *file);
/* The section at position n (borrowed; it becomes `current`), or none. */
QXINI_API IniSection *iniSectionAt(IniFile *file, int n);
/* Number of items of the named section; 0 when it is absent. */
QXINI_API int iniItemCount(IniFile *file, const char *section);
/* The key (borrowed, valid as long as the item) of the item at position n of
 * the named section, or none. */
QXINI_API const char *iniItemAt(IniFile *file, const char *section, int n);

/* Finding by name, with the document's comparator: iniCompareText, or byte
 * for byte with `caseSensitive`. Sorted lists are bisected, others scanned;
 * among equal names (possible without `uniqueNames`) any one may be found.
 * None arguments find nothing. */

/* The section named name (borrowed; it becomes `current`), or none, which
 * leaves `current` as it was. A repeated lookup of `current` costs nothing. */
QXINI_API IniSection *iniFindSection(IniFile *file, const char *name);
/* 1-based position of the section named name in `sections`, or 0. */
QXINI_API int iniFindSectionIndex(IniFile *file, const char *name);
/* The item with key in section (borrowed), or none. Pass the document's
 * `caseSensitive` as caseSensitive. */
QXINI_API IniItem *iniFindItem(const IniSection *section, int caseSensitive, const char *key);
/* 1-based position of the item with key in the section's `items`, or 0. */
QXINI_API int iniFindItemIndex(const IniSection *section, int caseSensitive, const char *key);

/* Sorts every item list and the section list by the document's comparator and
 * sets every `sorted` flag; records, and `current`, stay valid. Records of
 * equal names keep their order. None is ignored. */
QXINI_API void iniSort(IniFile *file);

/* -1, 0 or 1 as a orders before, equal to or after b, ignoring ASCII letter
 * case and leading and trailing white space (inner white space counts). None
 * orders before everything, the empty text included; two nones are equal. */
QXINI_API int iniCompareText(const char *a, const char *b);

/* Records made and freed by hand (iniSetValue and the reader make them for
 * documents). */

/* A new section named name (trimmed) with no items, or none when memory runs
 * out or name is none. The caller owns it until it is put into a document. */
QXINI_API IniSection *iniSectionCreate(const char *name, int sorted);
/* Frees every item, the item list, the name and the record; none is ignored.
 * A section still in a document must be removed from it first. */
QXINI_API void iniSectionDestroy(IniSection *section);
/* A new item with key and value trimmed and the value's enclosing quotes
 * stripped by quoteFlags (INI_PARSE_ quote bits), line -1; none when memory
 * runs out or key or value is none. The caller owns it. */
QXINI_API IniItem *iniItemCreate(const char *key, const char *value, int quoteFlags);
/* Frees key, value and record; none is ignored. */
QXINI_API void iniItemDestroy(IniItem *item);
/* Removes one enclosing pair of double quotes (flags has
 * INI_PARSE_DOUBLE_QUOTES) or else of single quotes (INI_PARSE_SINGLE_QUOTES)
 * from the item's value in place and sets `quote`; returns the quote character
 * now in `quote` (0, '"' or '\''). 0 for a none item. */
QXINI_API int iniStripQuotes(IniItem *item, int flags);
/* A new copy of text without leading and trailing white space, owned by the
 * caller (iniFree); none when memory runs out or text is none. */
QXINI_API char *iniTrimCopy(const char *text);

/* ======================================================================== */
/* 3. Lower-level pieces                                                    */
/* ======================================================================== */

/* ---- Allocation and write-fault hooks (process-wide) -------------------- */

/* Every byte the library allocates goes through these three functions. alloc
 * and resize return none on failure (resize then leaves the block as it was);
 * release accepts only blocks they returned. */
typedef struct IniAllocator {
    void *(*alloc)(size_t size);
    void *(*resize)(void *block, size_t size);
    void (*release)(void *block);
} IniAllocator;

/* Replaces the allocator (copied); none restores the standard heap. A block is
 * released through the allocator installed at that moment, so change it only
 * while the library holds no memory (no document or other record alive). */
QXINI_API void iniSetAllocator(const IniAllocator *allocator);

/* Releases a block the library handed to the caller (iniTrimCopy,
 * iniDecodeEscapes); none is ignored. */
QXINI_API void iniFree(void *block);

/* Kinds of output operation that the write-fault hook is asked about. */
#define INI_IO_WRITE 1 /* a write of bytes to a stream */
#define INI_IO_FLUSH 2 /* a flush of a stream, or forcing its data to the disk */

/* Called before every write and flush of a save with the kind and the context
 * given to iniSetWriteFault; a non-zero result makes that operation fail as if
 * the disk had refused it. */
typedef int (*IniWriteFaultFn)(int kind, void *context);
/* Installs the hook (none removes it, and the context with it). */
QXINI_API void iniSetWriteFault(IniWriteFaultFn hook, void *context);

/* ---- Reading from a stream ---------------------------------------------- */

/* As iniLoadFile for a stream opened for binary reading, read from its current
 * position, that stays open; `path` and `lastWriteTime` are not changed. A
 * UTF-8 byte-order mark is skipped. INI_ERR_INVALID (none argument),
 * INI_ERR_BOM, INI_ERR_SEEK, INI_ERR_READ before the first line, INI_ERR_NOMEM
 * for the reader: the document is untouched. Later failures as iniLoadFile. */
QXINI_API int iniLoadStream(IniFile *file, FILE *stream);

/* The line reader's block. Every fill call is asked for exactly this many
 * bytes, and IniLineReader.buffer holds exactly this many, so a fill function
 * may rely on the number; lines of any length are read whole regardless. */
#define INI_READ_BLOCK_SIZE 2084

/* Refills buffer with up to capacity bytes of source: 0 with *bytesRead the
 * number stored (0 at the end of the input), or a negative code. */
typedef int (*IniFillFn)(void *source, int capacity, int *bytesRead, char *buffer);

/* Splits input into lines at CR, LF or NUL; two different ones in a row are
 * one break, which is why a line's first byte may be skipped. */
typedef struct IniLineReader {
    void *source;           /* handed to fill; not owned */
    IniFillFn fill;         /* iniReadFileBlock at creation */
    char *buffer;           /* INI_READ_BLOCK_SIZE bytes, owned */
    int32_t available;      /* bytes of buffer not yet consumed */
    char *next;             /* the next byte to consume */
    int32_t lineCount;      /* lines completed so far */
    int32_t lastTerminator; /* CR, LF or NUL that ended the previous line */
    /* Progress of the current line, kept between calls that deliver a long
     * line in pieces: INI_LINE_AT_START (its first byte may still be the
     * second half of a line break), INI_LINE_STARTED (a byte was consumed),
     * INI_LINE_HAS_BYTES (a byte was delivered). 0 at creation. */
    int32_t lineProgress;
} IniLineReader;

#define INI_LINE_AT_START 0
#define INI_LINE_STARTED 1
#define INI_LINE_HAS_BYTES 2

/* Replaces the document's content (options stay) with the lines the reader
 * delivers, then joins continuation lines and, when `sorted`, sorts. INI_OK,
 * INI_ERR_INVALID for a none argument (nothing touched), or the first failure's
 * code (INI_ERR_NOMEM, a fill function's code): what was read so far stays,
 * unjoined and unsorted. */
QXINI_API int iniParse(IniFile *file, IniLineReader *reader);
/* A new reader over stream, which is not owned and stays open; none when memory
 * runs out. Free it with iniLineReaderDestroy. stream may be none when `fill`
 * is replaced by one that reads from another `source`. */
QXINI_API IniLineReader *iniLineReaderCreate(FILE *stream);
/* Frees the buffer and the record; the stream stays open. None is ignored. */
QXINI_API void iniLineReaderDestroy(IniLineReader *reader);
/* Stores the next line, or its next capacity bytes, in dest (room for capacity
 * + 1 bytes) and terminates it; *lineEnded tells that the line is complete,
 * *atEnd that no line was left (either flag pointer may be none). INI_OK, the
 * negative code of a failed fill (the reader is as it was), or INI_ERR_INVALID
 * for a none reader, dest or fill. */
QXINI_API int iniReadLine(IniLineReader *reader, char *dest, int capacity, int *atEnd, int *lineEnded);
/* The default fill function over a FILE: reads up to capacity bytes with
 * fread. INI_OK, INI_ERR_READ when the stream reports an error, INI_ERR_INVALID
 * for a none argument (*bytesRead is 0 whenever it can be set). */
QXINI_API int iniReadFileBlock(void *stream, int capacity, int *bytesRead, char *buffer);

/* Line kinds returned by iniClassifyLine. */
#define INI_LINE_COMMENT 0     /* first non-blank character ";" */
#define INI_LINE_SECTION 1     /* "[name]"; text after the "]" is ignored */
#define INI_LINE_KEY 2         /* key, separator, value */
#define INI_LINE_INVALID 3     /* blank, no separator, empty key, header without "]" */
#define INI_LINE_EMPTY_VALUE 4 /* key and separator, nothing after */

/* The kind of line (INI_LINE_*). A section header fills name, a key line key
 * and value (trimmed); each out buffer must be at least as large as the
 * buffer holding line. colonMode (INI_PARSE_COLON) makes ":" and ":=" separate
 * too. INI_ERR_INVALID when line, or an out buffer the line needs, is none. */
QXINI_API int iniClassifyLine(int colonMode, const char *line, char *name, char *key, char *value);
/* For the text after a "[": INI_LINE_SECTION with the trimmed name before the
 * first "]" copied into name, INI_LINE_INVALID when there is no "]" or the name
 * is empty, INI_ERR_INVALID for a none argument. */
QXINI_API int iniParseSectionHeader(const char *text, char *name);

/* ---- Continuation lines -------------------------------------------------- */

/* A value too long for maxLineLength is written as "key Line0001", "key
 * Line0002", ... items; a load joins each run (a part 1 followed by parts other
 * than 1) back into one item with the base key, the first part's line and
 * quote, and the values concatenated. */

/* Joins every run of every section: INI_OK, or INI_ERR_NOMEM, also for a none
 * document (runs joined so far stay joined, later ones are not). */
QXINI_API int iniMergeContinuations(IniFile *file);
/* 1 with *start and *end the positions of the next run at or after position
 * from, 0 when there is none (also for a none section); INI_ERR_INVALID for a
 * none start or end. */
QXINI_API int iniFindContinuationRun(IniSection *section, int from, int *start, int *end);
/* Makes the item at start the joined item and frees the others of the run.
 * INI_OK, INI_ERR_NOMEM (nothing changed), INI_ERR_INVALID for a none section
 * or a range outside the item list. */
QXINI_API int iniJoinContinuationRun(IniSection *section, int start, int end);
/* 1 when key is a continuation part, "<base> Line<digits>" as a load takes it:
 * the digits end the key after its last " Line" and make a number that fits
 * 32 bits with its sign, and the base is not blank. *part gets the number and
 * *baseLength the length of the base without its trailing blanks (either may
 * be none). 0 when key is none or no part. */
QXINI_API int iniContinuationPart(const char *key, int32_t *part, size_t *baseLength);

/* ---- Scanning: what a load read, line by line --------------------------- */

/* iniScanFile loads a file as iniLoadFile does and tells a function what the
 * reader did on the way: each line as it read it, in file order, then each
 * continuation part it joined and each item it merged after joining. Tools
 * that report on a file's lines use it, so that they see exactly what a load
 * sees. */
#define INI_SCAN_LINE 1  /* a line */
#define INI_SCAN_JOIN 2  /* a continuation part joined into the part 1 of its run */
#define INI_SCAN_MERGE 3 /* after joining, an item that gave its value to an earlier one of an equal key */

/* Lines the document does not take (IniScanEvent's `ignored`): a line that is
 * not blank and of no kind the reader takes (no known kind, or a key without a
 * value unless INI_PARSE_EMPTY_VALUES), and a key line before any header
 * without INI_PARSE_COLON. */
#define INI_SCAN_NOT_READ 1
#define INI_SCAN_NO_SECTION 2

typedef struct IniScanEvent {
    int what; /* INI_SCAN_* */
    /* LINE: the line's number (as the records' `line` counts); JOIN: the
     * part's line; MERGE: the later item's line. */
    int line;
    /* LINE: for the header of a section read before, the line of its last
     * header (-1 for the section of keys before any header); for the key line
     * of a key read before in its section, the line that gave the value so
     * far; else 0. JOIN: the line of the run's part 1. MERGE: the line of the
     * earlier item. */
    int earlierLine;
    /* LINE: its kind as classified (INI_LINE_*): a key without a value stays
     * INI_LINE_EMPTY_VALUE, and a "#" line is INI_LINE_COMMENT only with
     * INI_PARSE_HASH_COMMENTS. */
    int kind;
    /* LINE: what the document does not take of a line that holds something:
     * INI_SCAN_NOT_READ, INI_SCAN_NO_SECTION, else 0. */
    int ignored;
    const char *text; /* LINE: the content without its break, not NUL-terminated */
    size_t length;    /* of text */
    /* The name of the section the line opened or fed, or that the join or
     * merge happened in; none for other lines. */
    const char *section;
    /* LINE: the key of a key line, also of one the document does not take;
     * JOIN: the part's key; MERGE: the later item's key. Else none. */
    const char *key;
    /* JOIN: the base key the run is joined into; MERGE: the earlier item's
     * key; else none. */
    const char *earlierKey;
} IniScanEvent;

/* Told of one event; every text of the event is valid during the call only. */
typedef void (*IniScanFn)(void *context, const IniScanEvent *event);

/* Loads path into file as iniLoadFile does (same options, results and
 * promises) and tells fn, with context, of every event on the way. Events
 * told before a failure stand. INI_ERR_INVALID also for a none fn. */
QXINI_API int iniScanFile(IniFile *file, const char *path, IniScanFn fn, void *context);

/* ---- Escapes and numbers ------------------------------------------------- */

/* INI_OK with *out a new decoded copy of text, owned by the caller (iniFree);
 * INI_ERR_NOMEM with *out none; INI_ERR_INVALID for a none text or out. */
QXINI_API int iniDecodeEscapes(const char *text, char **out);
/* 0 to 15 for a hexadecimal digit of either case, -1 for anything else. */
QXINI_API int iniHexDigitValue(int ch);
/* 1 when text is an unsigned decimal number as iniGetInteger reads it, with a
 * sign of either kind: *value the magnitude, *negative 1 for "-", else 0. 0
 * when it is not (*value untouched, *negative 0); INI_ERR_INVALID for a none
 * argument (nothing stored). */
QXINI_API int iniParseUnsigned(const char *text, uint32_t *value, int32_t *negative);

/* ---- The writer's parts --------------------------------------------------- */

/* These write to an open stream and return INI_OK or the first failure's code
 * (INI_ERR_WRITE, INI_ERR_NOMEM, INI_ERR_LINE_LENGTH, INI_ERR_EMPTY_NAME for a
 * name no line reads back; INI_ERR_INVALID for a none record or stream). Every
 * LF is written as CR LF. What was written before a failure stays in the
 * stream. */

/* Every section in list order with the document's writer settings, each set off
 * by a blank line as INI_WRITE_COMPACT says. */
QXINI_API int iniWriteSections(IniFile *file, FILE *stream);
/* The header line ("(null)" has none) and the section's items. */
QXINI_API int iniWriteSection(IniSection *section, FILE *stream, int maxLineLength, int splitChar, uint32_t writeFlags);
/* One item line, or its continuation lines when it is longer than
 * maxLineLength (-1: no limit); INI_ERR_LINE_LENGTH, with nothing of the item
 * written, when the limit leaves no room for a part beside the key. */
QXINI_API int iniWriteItem(IniItem *item, FILE *stream, int maxLineLength, int splitChar, uint32_t writeFlags);
/* Writes text (none writes nothing); INI_OK or INI_ERR_WRITE. */
QXINI_API int iniWriteText(FILE *stream, const char *text);

/* 1 when path can be written: an existing file opens for update (and is not
 * changed), or a new file can be created there (it is removed again); 0
 * otherwise, also for a none or empty path. */
QXINI_API int iniCheckWritable(const char *path);

/* Room that iniOpenTempFile's temp argument must have, the NUL included. */
#define INI_TEMP_PATH_SIZE 4096
/* Creates the temporary file for a save of target, exclusively: with unique,
 * the first free ini$$N.TMP (N = 0..999) in target's directory; else target
 * with its extension replaced by TMP, or, when a file that no save made holds
 * that name, the first free numbered name (that file is left alone). The file
 * is held until the stream closes; a name left by a save that no longer runs
 * is reclaimed and used.
 * INI_OK with *stream open for binary writing and its name in temp;
 * INI_ERR_TEMP_CREATE (the name does not fit, or creation failed for another
 * reason than a taken name), INI_ERR_TEMP_NAMES (all numbered names held),
 * INI_ERR_TEMP_BUSY (the fixed name is held by a save in progress),
 * INI_ERR_OPEN_WRITE (the empty file stays, for a later save to reclaim), or
 * INI_ERR_INVALID for a none argument (nothing created). *stream is none
 * unless the result is INI_OK. */
QXINI_API int iniOpenTempFile(const char *target, int unique, char *temp, FILE **stream);

/* ---- Byte buffer and ordered list ---------------------------------------- */

/* A growable byte block. */
struct IniBuffer {
    uint8_t *bytes; /* owned; none after a resize to 0 */
    uint64_t size;
};

/* A new buffer of size zero bytes (none storage for 0), or none when memory
 * runs out (nothing left allocated). Free it with iniBufferDestroy. */
QXINI_API IniBuffer *iniBufferCreate(uint64_t size);
/* 1 when the buffer now has newSize bytes (leading bytes kept, new ones zero;
 * 0 bytes releases the storage); 0 when memory runs out or buffer is none, the
 * buffer as it was. */
QXINI_API int iniBufferResize(IniBuffer *buffer, uint64_t newSize);
/* Frees the storage, then the record; none is ignored. */
QXINI_API void iniBufferDestroy(IniBuffer *buffer);

/* An ordered array of fixed-size elements (record pointers, 8 bytes, in every
 * list of a document) in one block: a buffer whose bytes begin with this
 * header, the slots following. The list never frees what its elements point
 * to. Positions are 1-based; -1 names the first element, 0 the last, and an
 * insertion at count + 1 appends. Failures are 0 and leave the list as it was. */

typedef struct IniListHeader {
    uint32_t magic;     /* INI_LIST_MAGIC; nothing checks it */
    uint32_t reserved1; /* 10 */
    uint32_t reserved2; /* 4 */
    int32_t capacity;   /* slots allocated */
    int32_t elementSize;
    int32_t count; /* slots in use */
} IniListHeader;

#define INI_LIST_MAGIC 0x4C495354u
#define INI_LIST_HEADER_BYTES 28

/* compare(key, slotAddress) for searches, compare(slotA, slotB) for sorting:
 * negative, zero or positive as the first orders before, equal to or after the
 * second. Comparators get slot addresses, not the elements in them. */
typedef int (*IniCompareFn)(const void *key, const void *slot);

/* The comparators of a document's lists (sections and items both begin with
 * their name). Key ones compare a name with the record a slot points to, record
 * ones the records two slots point to; plain ones by iniCompareText, Exact ones
 * byte for byte (strcmp order, -1, 0 or 1). A none name or record orders first. */
QXINI_API int iniCompareKey(const void *key, const void *slot);
QXINI_API int iniCompareKeyExact(const void *key, const void *slot);
QXINI_API int iniCompareRecords(const void *slotA, const void *slotB);
QXINI_API int iniCompareRecordsExact(const void *slotA, const void *slotB);

/* The element length that iniListCompareBytes compares; the library's one
 * process-wide variable. A caller that passes iniListCompareBytes as its
 * comparator sets it first. The list calls given a none comparator compare the
 * list's own element size instead and never touch it, so they are safe on
 * several threads. */
extern QXINI_API int iniListCompareLength;
/* memcmp order of iniListCompareLength bytes at key and at slot. */
QXINI_API int iniListCompareBytes(const void *key, const void *slot);

/* A new empty list of 8-byte elements, or none when memory runs out. */
QXINI_API IniList *iniListCreate(void);
/* Frees the block and the record (not what the elements point to); none is
 * ignored. */
QXINI_API void iniListDestroy(IniList *list);
/* Number of elements; 0 for none. */
QXINI_API int iniListCount(const IniList *list);
/* Copies the element at position into out; copies nothing (out keeps its
 * value) when the list is none or empty or the position names no element, so
 * set out to none first and test it afterwards. */
QXINI_API void iniListGet(const IniList *list, int position, void *out);
/* 1 when the element's bytes (zeros for none) now stand at position, later
 * elements moved up; 0 for a position beyond count + 1 or below -1, a none
 * list, or no memory. The element may lie inside the list. */
QXINI_API int iniListInsert(IniList *list, const void *element, int position);
/* Inserts element at its place by binary search, before an equal element the
 * search meets; iniListInsert's result, 0 for a none element. */
QXINI_API int iniListInsertSorted(IniList *list, const void *element, IniCompareFn compare);
/* 1-based position of an element equal to key by binary search (the list must
 * be sorted by compare), 0 when none is found or list or key is none. */
QXINI_API int iniListSearch(const IniList *list, const void *key, IniCompareFn compare);
/* 1-based position of the first element equal to key in slot order, 0 when none
 * is found or list or key is none. */
QXINI_API int iniListFind(const IniList *list, const void *key, IniCompareFn compare);
/* Sorts the elements in place; equal ones keep their order. None is ignored. */
QXINI_API void iniListSort(IniList *list, IniCompareFn compare);
/* Copies the element at position into out (when out is not none) and closes the
 * gap; nothing happens when the position names no element. The block never
 * shrinks. */
QXINI_API void iniListRemove(IniList *list, int position, void *out);
/* 0-based index of an element equal to key among count elements at base, or
 * -(insertion index) - 1 when there is none; -1 for a none base or key. */
QXINI_API int iniBinarySearch(const void *base, int count, int elementSize, const void *key, IniCompareFn compare);

#ifdef __cplusplus
}
#endif

#endif /* QXINI_INI_H */
