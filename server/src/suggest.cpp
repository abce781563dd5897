/*
 * "Did you mean": the defined directive nearest to a name that nothing
 * defines, by letter case first, then by edit distance on lower-case names.
 */
#include "suggest.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace qx {
namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits (insert, delete, replace, swap of neighbours) between a and b.
size_t distance(const std::string &a, const std::string &b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); i++)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); j++)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        for (size_t j = 1; j <= b.size(); j++) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// 0 plain, 1 opening, 2 closing.
int kindOf(std::string_view key)
{
    return key.substr(0, 2) == "</" ? 2 : key.substr(0, 1) == "<" ? 1 : 0;
}

}  // namespace

bool hasDirectivePrefix(std::string_view key, std::string_view prefix)
{
    std::string_view name = key.substr(static_cast<size_t>(kindOf(key)));
    return !prefix.empty() && name.size() >= prefix.size() && lower(name.substr(0, prefix.size())) == lower(prefix);
}

std::string closestDirective(MprHash *directives, std::string_view key)
{
    int kind = kindOf(key);
    std::string name = lower(key.substr(static_cast<size_t>(kind)));
    size_t limit = name.size() >= 6 ? 2 : 1;
    std::string best;
    size_t bestDistance = limit + 1;
    for (MprKey *entry = mprGetNextKey(directives, nullptr); entry; entry = mprGetNextKey(directives, entry)) {
        std::string_view defined(entry->key);
        if (kindOf(defined) != kind) {
            continue;
        }
        // Every line that no module defines comes here, so names whose length alone puts them
        // out of reach are passed over before their distance is worked out.
        std::string_view candidate = defined.substr(static_cast<size_t>(kind));
        size_t apart = candidate.size() > name.size() ? candidate.size() - name.size() : name.size() - candidate.size();
        if (apart >= bestDistance) {
            continue;
        }
        size_t d = distance(name, lower(candidate));
        if (d < bestDistance) {
            bestDistance = d;
            best = defined;
        }
    }
    return best;
}

}  // namespace qx
