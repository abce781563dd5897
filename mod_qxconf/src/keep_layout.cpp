/*
 * QX.Conf.KeepLayout: the choice is an attribute of the state, inherited by
 * the blocks inside it like QX.Conf.DefaultsStore; Off stores no value, so it
 * reads as absent, which is the default.
 */
#include "keep_layout.h"

#include <cctype>
#include <string_view>

#include "attributes.h"

namespace {

// The value stored for On; only its presence is ever read.
constexpr char keepLayoutOn[] = "On";

bool sameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int keepLayoutDirective(MaState *state, const char *, const char *value)
{
    char *word = nullptr;
    const bool read = maTokenize(state, value, "%S", &word);
    const bool on = read && sameWord(word, "on");
    if (!on && !(read && sameWord(word, "off"))) {
        mprError("QX.Conf.KeepLayout takes On or Off, not \"%s\"", value ? value : "");
        return confErrBadArgument;
    }
    return setStateAttribute(state, confKeyKeepLayout, on ? keepLayoutOn : nullptr);
}

uint32_t keepLayoutWriteFlag(const ConfStateView &view)
{
    return view.keepLayout ? INI_WRITE_KEEP_LAYOUT : 0;
}
