// The quick edit of a safe layout save without the target's text in memory:
// the target is read once to find the lines to change, and once more while
// its bytes, with the new lines in their places, go into the temporary file
// and through the line-by-line check that they read as the document. A save
// holds the caller's document and a few blocks, never a second copy of the
// file. Both reads hash what they read, so a target that another program
// changed in between is never mixed into the temporary file: such a save,
// like one whose text the check cannot vouch for, is made again the whole
// way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/format.h"
#include "core/stream_hash.h"
#include "layout/layout.h"
#include "layout/text_reader.h"
#include "writing/output.h"

namespace qxini::layout {
namespace {

// A target's lines for the scan, read from its stream, hashed as they come.
class FileInput final : public ScanInput {
public:
    FileInput(std::FILE *stream, std::size_t bom, StreamHash &hash) : ScanInput(bom), stream_(stream), hash_(hash) {
        readFrom(readerOf(this, fill));
    }

    std::size_t size() const override { return bom() + delivered_; }
    int fetch(const Stretch &stretch, Text &out) override {
        out.assign(stretch.length, '\0');
        if (stretch.length == 0) return 0;
        if (std::fseek(stream_, static_cast<long>(stretch.at), SEEK_SET) != 0) return INI_ERR_READ;
        return std::fread(out.data(), 1, out.size(), stream_) == out.size() ? 0 : INI_ERR_READ;
    }

private:
    static int fill(void *source, int capacity, int *bytesRead, char *buffer) {
        auto *input = static_cast<FileInput *>(source);
        const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(capacity), input->stream_);
        *bytesRead = static_cast<int>(n);
        input->hash_.add(buffer, n);
        input->delivered_ += n;
        return std::ferror(input->stream_) ? INI_ERR_READ : 0;
    }

    std::FILE *stream_;
    StreamHash &hash_;
    std::size_t delivered_ = 0;
};

// The target's bytes with the pieces in their places, handed to a line
// reader and written to the temporary file as they go.
class Spliced {
public:
    Spliced(StreamedEdit &edit, std::FILE *out) : edit_(edit), out_(out) {}

    // Copies what comes before the first line (a UTF-8 mark), which the
    // check does not read: false when it cannot.
    bool start() {
        char mark[8];
        const std::size_t n = std::fread(mark, 1, edit_.bom, edit_.source.get());
        hash_.add(mark, n);
        position_ = n;
        return n == edit_.bom && emit(mark, n);
    }

    static int fill(void *source, int capacity, int *bytesRead, char *buffer) {
        auto *spliced = static_cast<Spliced *>(source);
        const std::size_t n = spliced->produce(buffer, static_cast<std::size_t>(capacity));
        *bytesRead = static_cast<int>(n);
        return spliced->failed() ? INI_ERR_READ : 0;
    }

    // Whether every byte of the target was read, as it was when the pieces
    // were planned, and everything went into the file.
    bool whole() {
        if (failed() || piece_ != edit_.pieces.size() || position_ != edit_.size) return false;
        char more = 0;
        return std::fread(&more, 1, 1, edit_.source.get()) == 0 && !std::ferror(edit_.source.get()) &&
               hash_.value() == edit_.hash && !beginsWithWideMark(std::string_view(head_, headLength_));
    }
    bool writeFailed() const { return writeFailed_; }

private:
    bool failed() const { return readFailed_ || writeFailed_; }

    // Up to capacity bytes of the edited text into buffer, written out too.
    std::size_t produce(char *buffer, std::size_t capacity) {
        std::size_t produced = 0;
        while (produced < capacity && !failed()) {
            const Splice *piece = piece_ < edit_.pieces.size() ? &edit_.pieces[piece_] : nullptr;
            if (piece != nullptr && position_ == piece->at) {
                const std::size_t n = std::min(capacity - produced, piece->bytes.size() - inPiece_);
                std::memcpy(buffer + produced, piece->bytes.data() + inPiece_, n);
                produced += n;
                inPiece_ += n;
                if (inPiece_ < piece->bytes.size()) break;
                if (!skip(piece->length)) break;
                ++piece_;
                inPiece_ = 0;
                continue;
            }
            const std::size_t until = piece != nullptr ? piece->at : edit_.size;
            if (position_ >= until) break;
            const std::size_t want = std::min(capacity - produced, until - position_);
            const std::size_t n = std::fread(buffer + produced, 1, want, edit_.source.get());
            hash_.add(buffer + produced, n);
            produced += n;
            position_ += n;
            if (n < want) {
                // Shorter than it was: whole() tells.
                readFailed_ = std::ferror(edit_.source.get()) != 0;
                break;
            }
        }
        if (!emit(buffer, produced)) writeFailed_ = true;
        return produced;
    }

    // Reads past the bytes a piece replaces.
    bool skip(std::size_t length) {
        char block[4096];
        while (length > 0) {
            const std::size_t n = std::fread(block, 1, std::min(length, sizeof block), edit_.source.get());
            hash_.add(block, n);
            position_ += n;
            if (n == 0) return false;
            length -= n;
        }
        return true;
    }

    bool emit(const char *bytes, std::size_t n) {
        const std::size_t room = std::min(n, sizeof head_ - headLength_);
        std::memcpy(head_ + headLength_, bytes, room);
        headLength_ += room;
        return n == 0 || writeBytes(out_, bytes, n);
    }

    StreamedEdit &edit_;
    std::FILE *out_;
    StreamHash hash_;
    std::size_t position_ = 0;  // in the target
    std::size_t piece_ = 0;     // the next piece
    std::size_t inPiece_ = 0;   // its bytes handed out so far
    bool readFailed_ = false;
    bool writeFailed_ = false;
    char head_[4] = {};  // the first bytes written
    std::size_t headLength_ = 0;
};

}  // namespace

int planStreamed(IniFile *file, std::FILE *stream, std::size_t size, StreamedEdit &out) {
    try {
        char head[4] = {};
        const std::size_t headLength = std::fread(head, 1, sizeof head, stream);
        if (std::ferror(stream) || beginsWithWideMark(std::string_view(head, headLength))) return 1;
        const std::size_t bom = markLength(std::string_view(head, headLength));
        if (std::fseek(stream, static_cast<long>(bom), SEEK_SET) != 0) return 1;
        StreamHash hash;
        hash.add(head, bom);
        FileInput input(stream, bom, hash);
        if (!input.ready()) return INI_ERR_NOMEM;
        bool sawParts = false;
        const int planned = planInPlace(file, input, out.pieces, &sawParts);
        if (planned != 0) return planned;
        if (input.size() != size || sawParts) return 1;
        out.bom = bom;
        out.size = size;
        out.hash = hash.value();
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NOMEM;
    }
}

int writeStreamed(const IniFile *want, StreamedEdit &edit, std::FILE *out) {
    if (std::fseek(edit.source.get(), 0, SEEK_SET) != 0) return 1;
    Spliced spliced(edit, out);
    if (!spliced.start()) return spliced.writeFailed() ? INI_ERR_WRITE : 1;
    Reader reader = readerOf(&spliced, Spliced::fill);
    if (!reader) return INI_ERR_NOMEM;
    const int told = readsAsWithoutDocument(want, reader.get(), textBlockBytes);
    if (spliced.writeFailed()) return INI_ERR_WRITE;
    if (told < 0) return told;
    const bool whole = told == 1 && spliced.whole();
    // The target is no longer read; a system that cannot replace a file
    // open for reading can replace it now.
    edit.source.reset();
    return whole ? 0 : 1;
}

}  // namespace qxini::layout
