// The reasons behind bare numbers. The INI library and the server stand-in
// name their own codes; the module's handler results are named here, since the
// module exports nothing but its entry.
#include "codes.h"

#include <charconv>

#include <qxini/ini.h>
#include <qxserver/runner.h>

namespace qxconf {
namespace {

struct ModuleResult {
    int code;
    const char *reason;
};

// The results of the QX.Conf. directives' handlers.
constexpr ModuleResult moduleResults[] = {
    {-1, "the position in the configuration file cannot be read, so the host loop cannot repeat its body"},
    {-7, "a configuration or INI condition: no INI file loaded above, no enabled host, SSL not enabled, an "
         "unreadable key, a nested host loop or a failed upgrade (the messages above say which)"},
    {-8, "an argument that is not a path, or a server directive that the module calls is not defined"},
    {-16, "out of memory, or a value cannot be stored for the block"},
    {-20, "the INI file cannot be loaded, or it lists no host in its [Hosts] section"},
    {-23, "a default value cannot be written into the INI document"},
};

bool isModuleDirective(std::string_view directive)
{
    size_t skip = directive.substr(0, 2) == "</" ? 2 : directive.substr(0, 1) == "<" ? 1 : 0;
    return directive.substr(skip, 8) == "QX.Conf.";
}

}  // namespace

std::optional<CodeReason> iniCodeIn(std::string_view message)
{
    constexpr std::string_view prefix = "QX-INI error ";
    size_t at = message.find(prefix);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view digits = message.substr(at + prefix.size());
    int code = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (error != std::errc()) {
        return std::nullopt;
    }
    // A query reports 0 for a key it did not find; the message quotes that 0 as an error.
    if (code == 0) {
        return CodeReason{0, "the key (or its section) is not in the file, or it has no value"};
    }
    return CodeReason{code, iniErrorText(code)};
}

std::string resultReason(std::string_view directive, int result)
{
    if (isModuleDirective(directive)) {
        for (const ModuleResult &entry : moduleResults) {
            if (entry.code == result) {
                return entry.reason;
            }
        }
    }
    // A module's own code that the server does not know gets no reason.
    std::string reason = maErrorText(result);
    return reason == maErrorText(1) ? std::string() : reason;
}

}  // namespace qxconf
