// What the numbers in messages mean: the INI library's codes in "QX-INI error N"
// messages, and the result of a failed directive line.
#ifndef QXCONF_CODES_H
#define QXCONF_CODES_H

#include <optional>
#include <string>
#include <string_view>

namespace qxconf {

struct CodeReason {
    int code;
    std::string reason;
};

// The code of a "QX-INI error N ..." message, with its reason; none for other messages.
std::optional<CodeReason> iniCodeIn(std::string_view message);

// What result code means when directive's line failed with it: a QX.Conf. directive's
// own codes first, then the server's (which a module directive may pass on); "" when
// neither knows it.
std::string resultReason(std::string_view directive, int result);

}  // namespace qxconf

#endif
