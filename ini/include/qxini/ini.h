/*
 * qxini: INI documents in memory. Reads INI text into sections of key/value
 * items (sorted, names compared without regard to letter case), answers typed
 * queries, sets values and writes documents back through a temporary file.
 * The whole API has C linkage; nothing here throws.
 *
 * Ownership in one sentence: a document owns its sections, a section its
 * items, an item its key and value; lists hold pointers they do not own.
 *
 * Text is bytes. Names compare by ASCII letter case (a-z and A-Z only; bytes
 * above 127 compare as they are) and blanks are the ASCII ones (space, tab,
 * CR, LF, VT, FF), the same in every locale: the library never consults the
 * C locale, so a host program's setlocale changes nothing here. Documents of
 * different threads share nothing but the two hooks below, which are set
 * before the threads start.
 */
#ifndef QXINI_INI_H
#define QXINI_INI_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------ */

#define INI_OK 0
#define INI_ERR_SEEK (-1)             /* input cannot be repositioned after the BOM check */
#define INI_ERR_LINE_LENGTH (-2)      /* maxLineLength leaves no room for a part of a value */
#define INI_ERR_BOM (-3)              /* UTF-16 or UTF-32 byte-order mark */
#define INI_ERR_TEMP_CREATE (-5)      /* temporary file not created, name not taken (EIO) */
#define INI_ERR_EMPTY_NAME (-6)       /* empty section name or key; on save: one no line carries */
#define INI_ERR_NOMEM (-12)           /* out of memory (ENOMEM) */
#define INI_ERR_ACCESS (-13)          /* target not writable, or final rename failed (EACCES) */
#define INI_ERR_IS_FOLDER (-21)       /* on load, the path names a folder (EISDIR) */
#define INI_ERR_INVALID (-22)         /* no or empty path; on load, no file (EINVAL) */
#define INI_ERR_WRITE (-28)           /* a write or flush failed (ENOSPC) */
#define INI_ERR_OPEN_READ (-5001)     /* file exists but cannot be opened for reading */
#define INI_ERR_READ (-5002)          /* reading the file failed */
#define INI_ERR_TEMP_NAMES (-5003)    /* no free temporary name after 1000 tries (all held) */
#define INI_ERR_OPEN_WRITE (-5004)    /* file cannot be opened for writing */
#define INI_ERR_NOT_FILE (-5005)      /* on load, the path names a FIFO, device or socket */
#define INI_ERR_TEMP_BUSY (-5006)     /* the fixed temporary name is held by a save in progress */
#define INI_ERR_NOT_NUMBER (-5022)    /* value is not an unsigned decimal number */
#define INI_ERR_NOT_BOOLEAN (-5024)   /* value is neither True nor False */

/* A short English reason for a result code above (for INI_OK, "success");
 * a fixed text for any other number. The text is static: never free it. */
const char *iniErrorText(int code);

/* ---- parseFlags bits ---------------------------------------------------- */

#define INI_PARSE_EMPTY_VALUES 0x01   /* "key =" is stored with an empty value */
#define INI_PARSE_DOUBLE_QUOTES 0x02  /* strip an enclosing pair of double quotes */
#define INI_PARSE_SINGLE_QUOTES 0x04  /* strip an enclosing pair of single quotes */
#define INI_PARSE_COLON 0x08          /* ":" separates too; keys before any header go to "(null)" */
#define INI_PARSE_DEFAULT INI_PARSE_DOUBLE_QUOTES

/* ---- writeFlags bits ---------------------------------------------------- */

#define INI_WRITE_BOM 0x01            /* begin with EF BB BF */
#define INI_WRITE_SAFE 0x02           /* write a temporary file, rename it over the target */
#define INI_WRITE_UNIQUE_TEMP 0x04    /* numbered temporary name, created exclusively */
#define INI_WRITE_SPACED 0x08         /* " = " between key and value, else "=" */
#define INI_WRITE_COMPACT 0x10        /* blank lines only around sections not read from text */
#define INI_WRITE_FLUSH 0x20          /* make the rename itself durable too */
#define INI_WRITE_KEEP_LAYOUT 0x40    /* edit the existing target's lines, keeping comments and layout */
#define INI_WRITE_DEFAULT (INI_WRITE_SAFE | INI_WRITE_UNIQUE_TEMP | INI_WRITE_SPACED)

/* ---- Line kinds returned by iniClassifyLine ---------------------------- */

#define INI_LINE_COMMENT 0
#define INI_LINE_SECTION 1
#define INI_LINE_KEY 2
#define INI_LINE_INVALID 3
#define INI_LINE_EMPTY_VALUE 4

/* Size of the line reader's block and of each fill request. */
#define INI_READ_BLOCK_SIZE 2084
/* Size of IniFile.path, the terminating NUL included. */
#define INI_PATH_SIZE 256
/* Room that iniOpenTempFile's temp argument must have, the NUL included. */
#define INI_TEMP_PATH_SIZE 4096

/* ---- Allocation and write-fault hooks ---------------------------------- */

/* Every byte the library allocates goes through these three functions. */
typedef struct IniAllocator {
    void *(*alloc)(size_t size);
    void *(*resize)(void *block, size_t size);
    void (*release)(void *block);
} IniAllocator;

/* Replaces the allocator; none restores the standard heap. */
void iniSetAllocator(const IniAllocator *allocator);

/* Releases memory that the library handed to the caller (iniDecodeEscapes). */
void iniFree(void *block);

/* Kinds of output operation that the write-fault hook is asked about. */
#define INI_IO_WRITE 1   /* a write of bytes to a stream */
#define INI_IO_FLUSH 2   /* a flush of a stream, or forcing its data to the disk */

/* Called before every write and flush of a save; a non-zero result makes that
 * operation fail as if the disk had refused it. None removes the hook. */
typedef int (*IniWriteFaultFn)(int kind, void *context);
void iniSetWriteFault(IniWriteFaultFn hook, void *context);

/* ---- Byte buffer and ordered list -------------------------------------- */

typedef struct IniBuffer {
    uint8_t *bytes; /* owned; none after a resize to 0 */
    uint64_t size;
} IniBuffer;

/* A list is a buffer whose bytes begin with this header, slots following. */
typedef IniBuffer IniList;

typedef struct IniListHeader {
    uint32_t magic;     /* 0x4C495354 */
    uint32_t reserved1; /* 10 */
    uint32_t reserved2; /* 4 */
    int32_t capacity;
    int32_t elementSize;
    int32_t count;
} IniListHeader;

#define INI_LIST_MAGIC 0x4C495354u
#define INI_LIST_HEADER_BYTES 28

/* compare(key, slotAddress): negative, zero or positive as key orders before,
 * equal to or after the element stored in the slot. */
typedef int (*IniCompareFn)(const void *key, const void *slot);

/* Element length that iniListCompareBytes compares; the one process-wide
 * variable. A caller that passes iniListCompareBytes as its comparator sets it
 * first. The list calls given no comparator compare the list's own element
 * size instead and never touch it, so they are safe on several threads. */
extern int iniListCompareLength;
int iniListCompareBytes(const void *key, const void *slot);

IniBuffer *iniBufferCreate(uint64_t size);
int iniBufferResize(IniBuffer *buffer, uint64_t newSize);
void iniBufferDestroy(IniBuffer *buffer);

/* Positions are 1-based; -1 names the first element and 0 the last. */
IniList *iniListCreate(void);
void iniListDestroy(IniList *list);
int iniListCount(const IniList *list);
void iniListGet(const IniList *list, int position, void *out);
int iniListInsert(IniList *list, const void *element, int position);
int iniListInsertSorted(IniList *list, const void *element, IniCompareFn compare);
int iniListSearch(const IniList *list, const void *key, IniCompareFn compare);
int iniListFind(const IniList *list, const void *key, IniCompareFn compare);
void iniListSort(IniList *list, IniCompareFn compare);
void iniListRemove(IniList *list, int position, void *out);
int iniBinarySearch(const void *base, int count, int elementSize, const void *key,
                    IniCompareFn compare);

/* ---- Document model ---------------------------------------------------- */

/* Records read from a file hold their name (and an item its value) in their
 * own block; iniItemDestroy, iniSectionDestroy, iniSetValue and the loader
 * free or replace those texts correctly. A caller that replaces a text itself
 * may free the old one with iniFree only when the record came from
 * iniItemCreate or iniSectionCreate, or the text was stored by iniSetValue or
 * by the caller; the new text must come from the library's allocator. */
typedef struct IniItem {
    char *key;     /* owned, trimmed */
    char *value;   /* owned, escapes not decoded */
    int32_t line;  /* text line it was read from; -1 when not from text */
    int32_t quote; /* 0, '"' or '\'' */
} IniItem;

typedef struct IniSection {
    char *name;      /* owned, trimmed */
    IniList *items;  /* of IniItem pointers, owned */
    int32_t sorted;
    int32_t line;    /* line of its header; -1 when not from text */
} IniSection;

typedef struct IniFile {
    IniList *sections;      /* of IniSection pointers, owned */
    IniSection *current;    /* lookup cache, borrowed */
    int32_t sorted;
    int32_t uniqueNames;
    int32_t caseSensitive;
    int32_t lastLine;
    IniBuffer *scratch;     /* text of decoded queries, owned */
    int32_t maxLineLength;
    int32_t splitChar;
    uint32_t writeFlags;
    uint32_t parseFlags;
    int32_t firstBadLine;
    char path[INI_PATH_SIZE];
    uint64_t lastWriteTime;
} IniFile;

IniFile *iniCreate(void);
void iniDestroy(IniFile *file);
IniSection *iniSectionCreate(const char *name, int sorted);
void iniSectionDestroy(IniSection *section);
IniItem *iniItemCreate(const char *key, const char *value, int quoteFlags);
void iniItemDestroy(IniItem *item);
int iniStripQuotes(IniItem *item, int flags);
char *iniTrimCopy(const char *text);
int iniCompareText(const char *a, const char *b);

int iniCompareKey(const void *key, const void *slot);
int iniCompareKeyExact(const void *key, const void *slot);
int iniCompareRecords(const void *slotA, const void *slotB);
int iniCompareRecordsExact(const void *slotA, const void *slotB);

int iniFindSectionIndex(IniFile *file, const char *name);
IniSection *iniFindSection(IniFile *file, const char *name);
int iniFindItemIndex(const IniSection *section, int caseSensitive, const char *key);
IniItem *iniFindItem(const IniSection *section, int caseSensitive, const char *key);
void iniSort(IniFile *file);
int iniSectionCount(const IniFile *file);
IniSection *iniSectionAt(IniFile *file, int n);
int iniItemCount(IniFile *file, const char *section);
const char *iniItemAt(IniFile *file, const char *section, int n);

/* ---- Reading ----------------------------------------------------------- */

typedef int (*IniFillFn)(void *source, int capacity, int *bytesRead, char *buffer);

typedef struct IniLineReader {
    void *source;            /* the input stream, not owned */
    IniFillFn fill;
    char *buffer;            /* INI_READ_BLOCK_SIZE bytes, owned */
    int32_t available;
    char *next;
    int32_t lineCount;
    int32_t lastTerminator;  /* CR, LF or NUL that ended the previous line */
    /* Progress of the current line, kept between calls that deliver a long
     * line in pieces: INI_LINE_AT_START (its first byte may still be the
     * second half of a line break), INI_LINE_STARTED (a byte was consumed),
     * INI_LINE_HAS_BYTES (a byte was delivered). 0 at creation. */
    int32_t lineProgress;
} IniLineReader;

#define INI_LINE_AT_START 0
#define INI_LINE_STARTED 1
#define INI_LINE_HAS_BYTES 2

int iniLoadFile(IniFile *file, const char *path);
int iniLoadStream(IniFile *file, FILE *stream);
int iniParse(IniFile *file, IniLineReader *reader);
IniLineReader *iniLineReaderCreate(FILE *stream);
void iniLineReaderDestroy(IniLineReader *reader);
int iniReadLine(IniLineReader *reader, char *dest, int capacity, int *atEnd, int *lineEnded);
int iniReadFileBlock(void *stream, int capacity, int *bytesRead, char *buffer);
int iniClassifyLine(int colonMode, const char *line, char *name, char *key, char *value);
int iniParseSectionHeader(const char *text, char *name);

/* ---- Continuation lines ------------------------------------------------ */

int iniMergeContinuations(IniFile *file);
int iniFindContinuationRun(IniSection *section, int from, int *start, int *end);
int iniJoinContinuationRun(IniSection *section, int start, int end);

/* ---- Typed values ------------------------------------------------------ */

int iniGetString(IniFile *file, const char *section, const char *key, const char **out);
int iniGetDecodedString(IniFile *file, const char *section, const char *key, const char **out);
int iniGetBoolean(IniFile *file, const char *section, const char *key, int32_t *out);
int iniGetInteger(IniFile *file, const char *section, const char *key, uint32_t *out);
int iniGetValueByIndex(IniFile *file, const char *section, int n, const char **out);
int iniSetValue(IniFile *file, const char *section, const char *key, const char *value,
                int32_t quote);
/* Removes the item that iniFindItem finds: 1 removed, 0 absent. */
int iniRemoveItem(IniFile *file, const char *section, const char *key);
/* Removes the named section with its items: 1 removed, 0 absent. */
int iniRemoveSection(IniFile *file, const char *section);
/* *out is released with iniFree. */
int iniDecodeEscapes(const char *text, char **out);
int iniHexDigitValue(int ch);
int iniParseUnsigned(const char *text, uint32_t *value, int32_t *negative);

/* ---- Writing ----------------------------------------------------------- */

int iniSaveFile(IniFile *file, const char *path);
int iniWriteSections(IniFile *file, FILE *stream);
int iniWriteSection(IniSection *section, FILE *stream, int maxLineLength, int splitChar,
                    uint32_t writeFlags);
int iniWriteItem(IniItem *item, FILE *stream, int maxLineLength, int splitChar,
                 uint32_t writeFlags);
int iniWriteText(FILE *stream, const char *text);
int iniCheckWritable(const char *path);
/* temp must have room for INI_TEMP_PATH_SIZE bytes. */
int iniOpenTempFile(const char *target, int unique, char *temp, FILE **stream);

#ifdef __cplusplus
}
#endif

#endif /* QXINI_INI_H */
