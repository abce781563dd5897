// A small line diff: common head and tail set aside, the longest common
// subsequence of the rest (a whole replacement when the rest is too large for
// it), grouped into hunks. Lines are printed byte for byte, so patch applied
// to the file gives exactly what the command would write.
#include "diff.h"

#include <algorithm>
#include <vector>

namespace qxini_tool {
namespace {

constexpr std::size_t context = 3;
constexpr std::size_t largestTable = 4'000'000;

// Lines as patch reads them: each up to and with its LF, so that a CR before
// the LF, or a CR alone, is a byte of the line; the last may have no LF.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

// "start,count" of a hunk's range; an empty range names the line before it.
std::string range(std::size_t start, std::size_t count) {
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

enum class Op { keep, remove, add };
struct Step {
    Op op;
    std::size_t index;  // into before for keep and remove, into after for add
};

std::vector<Step> script(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;
    std::vector<Step> steps;
    for (std::size_t i = 0; i < head; ++i) steps.push_back({Op::keep, i});
    if ((n + 1) * (m + 1) <= largestTable) {
        std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                common[i][j] = a[head + i] == b[head + j] ? common[i + 1][j + 1] + 1
                                                          : std::max(common[i + 1][j], common[i][j + 1]);
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                steps.push_back({Op::keep, head + i++});
                ++j;
            } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
                steps.push_back({Op::remove, head + i++});
            } else {
                steps.push_back({Op::add, head + j++});
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) steps.push_back({Op::remove, head + i});
        for (std::size_t j = 0; j < m; ++j) steps.push_back({Op::add, head + j});
    }
    for (std::size_t i = 0; i < tail; ++i) steps.push_back({Op::keep, a.size() - tail + i});
    return steps;
}

}  // namespace

void printDiff(std::ostream &out, const std::string &name, const std::string &before, const std::string &after) {
    if (before == after) return;
    const std::vector<std::string> a = splitLines(before);
    const std::vector<std::string> b = splitLines(after);
    const std::vector<Step> steps = script(a, b);
    out << "--- " << name << "\n+++ " << name << "\n";
    // Line numbers (0-based) in before and after at the start of each step.
    std::vector<std::size_t> atA(steps.size() + 1), atB(steps.size() + 1);
    for (std::size_t s = 0; s < steps.size(); ++s) {
        atA[s + 1] = atA[s] + (steps[s].op != Op::add ? 1 : 0);
        atB[s + 1] = atB[s] + (steps[s].op != Op::remove ? 1 : 0);
    }
    std::size_t s = 0;
    while (s < steps.size()) {
        if (steps[s].op == Op::keep) {
            ++s;
            continue;
        }
        // A hunk: from context lines before the change to context lines after
        // the last change that lies within twice the context of the previous.
        const std::size_t first = s >= context ? s - context : 0;
        std::size_t last = s;
        for (std::size_t k = s; k < steps.size(); ++k) {
            if (steps[k].op != Op::keep)
                last = k;
            else if (k - last > 2 * context)
                break;
        }
        const std::size_t end = std::min(steps.size(), last + 1 + context);
        out << "@@ -" << range(atA[first], atA[end] - atA[first]) << " +" << range(atB[first], atB[end] - atB[first])
            << " @@\n";
        for (std::size_t k = first; k < end; ++k) {
            const Step &step = steps[k];
            const char mark = step.op == Op::keep ? ' ' : step.op == Op::remove ? '-' : '+';
            const std::string &line = step.op == Op::add ? b[step.index] : a[step.index];
            out << mark << line;
            if (line.back() != '\n') out << "\n\\ No newline at end of file\n";
        }
        s = end;
    }
}

}  // namespace qxini_tool
