/*
 * Feeds values of the INI document into the server's own directives, exactly as
 * if those lines stood in the configuration file: Listen for every enabled host,
 * and the current host's SSL certificate and key.
 */
#include "server_calls.h"

#include "arguments.h"
#include "state_view.h"

namespace {

// The server's directives that take what the host's keys of the same names hold.
constexpr const char *certificateDirective = "SSLCertificateFile";
constexpr const char *keyFileDirective = "SSLCertificateKeyFile";

// A collected copy of a path key of the section; none after logging when unreadable.
char *readPathToken(IniFile *ini, const char *section, const char *key, int *result)
{
    const char *value = nullptr;
    *result = iniGetDecodedString(ini, section, key, &value);
    if (*result <= 0) {
        mprError("QX-INI error %d when reading token [%s]/%s", *result, section, key);
        *result = confErrCondition;
        return nullptr;
    }
    // The scratch buffer that holds value is overwritten by the next decoded read.
    char *copy = sclone(value);
    *result = copy ? confOk : confErrMemory;
    return copy;
}

int callListen(MaState **state, uint16_t port)
{
    char *text = itos(port);
    return text ? callServerDirective(state, "Listen", text) : confErrMemory;
}

int callSslCertificates(MaState **state, const char *certificate, const char *key)
{
    // Quoted whole so that blanks stay in the path; nothing inside is escaped.
    char *quotedCertificate = sfmt("\"%s\"", certificate);
    char *quotedKey = sfmt("\"%s\"", key);
    if (!quotedCertificate || !quotedKey) {
        return confErrMemory;
    }
    int result = callServerDirective(state, certificateDirective, quotedCertificate);
    if (result != 0) {
        return result;
    }
    return callServerDirective(state, keyFileDirective, quotedKey);
}

}  // namespace

int callServerDirective(MaState **state, const char *name, const char *value)
{
    MaState *target = *state;
    // The server keeps its handlers in the table as plain pointers.
    auto handler = reinterpret_cast<MaDirective>(mprLookupKey(target->server->directives, name));
    if (!handler) {
        mprError("Cannot call undefined directive \"%s\"", name);
        return confErrBadArgument;
    }
    target->key = sclone(name);
    int result = handler(target, name, value);
    *state = target->top->current;
    return result;
}

int callVirtualHost(MaState **state, const char *endpoint)
{
    return callServerDirective(state, "<VirtualHost", endpoint);
}

// One server Listen per enabled host, in list order. confOk, confErrCondition, or
// the failing result.
int listenDirective(MaState *state, const char *, const char *value)
{
    warnIgnoredArgument("QX.Conf.Listen", value);
    ConfStateView view;
    if (!requireLoadedIni(state, &view)) {
        return confErrCondition;
    }
    MprList *hosts = view.hosts;
    if (!hosts || mprGetListLength(hosts) < 1) {
        mprError("Could not listen on hosts' ports; no enabled hosts were found");
        return confErrCondition;
    }
    MaState *current = state;
    int next = 0;
    while (auto *host = static_cast<ConfHost *>(mprGetNextItem(hosts, &next))) {
        int result = callListen(&current, host->port);
        if (result < 0) {
            mprError("Could not listen on port %hu for host \"%s\" (section \"%s\")",
                     static_cast<unsigned short>(host->port), host->name, host->sectionId);
            return result;
        }
    }
    return confOk;
}

// Hands the current host's certificate and key paths to the server.
// confOk, confErrCondition, confErrBadArgument or a server SSL directive's result.
int configureSslCertsDirective(MaState *state, const char *, const char *value)
{
    warnIgnoredArgument("QX.Conf.ConfigureSSLCerts", value);
    ConfStateView view;
    IniFile *ini = requireLoadedIni(state, &view);
    if (!ini) {
        return confErrCondition;
    }
    const char *section = view.hostSection;
    int32_t enabled = 0;
    int result = iniGetBoolean(ini, section, confSslEnabledKey, &enabled);
    if (result < 0) {
        mprError("QX-INI error %d when querying SSL enabled state for host %s", result, section);
        return confErrCondition;
    }
    if (result == 0 || !enabled) {
        mprError("Current host %s does not have SSL enabled; QX.Conf.ConfigureSSLCerts directive cannot be applied",
                 section);
        return confErrCondition;
    }
    char *certificate = readPathToken(ini, section, confSslCertificateFileKey, &result);
    if (!certificate) {
        return result;
    }
    char *key = readPathToken(ini, section, confSslCertificateKeyFileKey, &result);
    if (!key) {
        return result;
    }
    if (!*certificate || !*key) {
        mprWarn("The current host (in section %s) has either a blank certificate path or a blank keyfile "
                "path. The host will be allowed to start, but SSL will not function properly.",
                section);
        return confOk;
    }
    MaState *current = state;
    return callSslCertificates(&current, certificate, key);
}
