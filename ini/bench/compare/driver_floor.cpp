// The copy floor: the least a loader can do. It reads the file in 64 KiB
// blocks, finds each line's key and value and copies every section name, key
// and value into a heap string of its own; it builds no index and answers no
// lookups. Its save writes the same lines through a 64 KiB buffer into a
// temporary file, forces it to the disk and renames it over the target.
#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t blockBytes = 64 * 1024;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

char *heapCopy(std::string_view text) {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

class Floor final : public compare::Library {
public:
    ~Floor() override {
        for (const Entry &entry : entries_) {
            std::free(entry.key);
            std::free(entry.value);
        }
    }
    bool load(const char *path) override {
        std::FILE *in = std::fopen(path, "rb");
        if (in == nullptr) return false;
        std::vector<char> block(blockBytes);
        std::string carry;  // a line that runs across two blocks
        for (;;) {
            const std::size_t n = std::fread(block.data(), 1, block.size(), in);
            if (n == 0) break;
            std::string_view rest(block.data(), n);
            for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
                if (carry.empty()) {
                    line(rest.substr(0, end));
                } else {
                    carry.append(rest.data(), end);
                    line(carry);
                    carry.clear();
                }
                rest.remove_prefix(end + 1);
            }
            carry.append(rest.data(), rest.size());
        }
        if (!carry.empty()) line(carry);
        const bool ok = std::ferror(in) == 0;
        std::fclose(in);
        return ok;
    }
    std::optional<std::string> find(const std::string &, const std::string &) override { return std::nullopt; }
    bool answersLookups() const override { return false; }
    bool save(const char *path) override {
        const std::string temp = std::string(path) + ".floor-tmp";
        std::FILE *out = std::fopen(temp.c_str(), "wb");
        if (out == nullptr) return false;
        std::vector<char> buffer(blockBytes);
        std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
        for (const Entry &entry : entries_) {
            if (entry.value == nullptr) {
                std::fputs("\r\n[", out);
                std::fputs(entry.key, out);
                std::fputs("]\r\n", out);
            } else {
                std::fputs(entry.key, out);
                std::fputs(" = ", out);
                std::fputs(entry.value, out);
                std::fputs("\r\n", out);
            }
        }
        bool ok = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
        ok = std::fclose(out) == 0 && ok;
        return ok && std::rename(temp.c_str(), path) == 0;
    }

private:
    // A section header is an entry without a value.
    struct Entry {
        char *key;
        char *value;
    };

    void line(std::string_view text) {
        text = trimmed(text);
        if (text.empty() || text.front() == ';') return;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            if (close != std::string_view::npos)
                entries_.push_back({heapCopy(trimmed(text.substr(1, close - 1))), nullptr});
            return;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) return;
        entries_.push_back({heapCopy(trimmed(text.substr(0, equals))), heapCopy(trimmed(text.substr(equals + 1)))});
    }

    std::vector<Entry> entries_;
};

}  // namespace

int main(int argc, char **argv) {
    Floor library;
    return compare::driverMain(argc, argv, library);
}
