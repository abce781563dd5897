// qxini: reads and edits INI files from the shell with the library's rules
// (get, set, del, list, lint, fmt), in the manner of crudini or git config.
// Edits keep the file's comments and layout. Exit status: 0 done, 1 absent
// (or lint findings), 2 an error.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"

namespace {

using namespace qxini_tool;

// Ties one sub-command to the function that carries it out. CLI11's parent app owns what app
// points to, so a Command may be used only while the app in main lives.
struct Command {
    CLI::App *app;
    int (*run)(const Request &);
};

}  // namespace

// Fills one Request in three stages: options are bound to its fields, parse writes the fields, and
// what CLI11 cannot store directly is derived afterwards. The handler of the chosen sub-command
// then gets the Request, and its result is the exit status.
int main(int argc, char **argv) {
    CLI::App app{"Reads and edits INI files with the rules of the qxini library; edits keep comments and layout.",
                 "qxini"};
    // At least one and at most one sub-command: otherwise parse throws, and the dispatch at the
    // end can count on a single match.
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("qxini ") + QXINI_TOOL_VERSION, "print the version and exit");
    app.footer("Exit status: 0 done, 1 when the key or section is absent (lint: when it found something), "
               "2 for an error (a file that cannot be read or written, an invalid value, a value that would not read "
               "back as given, a file that looks binary, bad usage).\n"
               "JSON: a text that is not UTF-8 (a value, a name, a path) shows each byte that is not part of a valid "
               "UTF-8 sequence as U+FFFD, and the document's object \"not_utf8\" maps the JSON Pointer of each such "
               "text (\"/value\", \"/keys/2\") to its exact bytes in lower-case hexadecimal.");

    // Options keep references to these fields, so the object must stay in place until parse has
    // run. Several sub-commands bind the same field, which works because only one of them is
    // parsed in a run.
    Request request;
    // Also adds FILE. CLI11 fills positionals in the order they were added, so this must be called
    // before SECTION, KEY or VALUE are added: "get site.ini Server Port" would otherwise take
    // site.ini as the section.
    const auto readerOptions = [&](CLI::App *command) {
        command->add_flag("--colon", request.reader.colon, "\":\" separates keys from values too");
        command->add_flag("--case-sensitive", request.reader.caseSensitive, "names differ by letter case");
        command->add_flag("--single-quotes", request.reader.singleQuotes, "strip single quotes around values too");
        command->add_flag("--empty-values", request.reader.emptyValues, "keep keys that have no value");
        command->add_flag("--hash-comments", request.reader.hashComments,
                          "lines beginning with \"#\" are comments too (else such a line is a key when it holds "
                          "a separator, and ignored when not)");
        command->add_option("FILE", request.file, "the INI file")->required();
    };
    // set and del do not get this flag, so "--json" given to them is a usage error.
    const auto json = [&](CLI::App *command) {
        command->add_flag("--json", request.json, "print one JSON document on stdout");
    };
    const auto dryRun = [&](CLI::App *command) {
        command->add_flag("--dry-run", request.dryRun,
                          "change nothing; print the diff the command would make, which patch applies exactly");
    };
    const auto force = [&](CLI::App *command) {
        command->add_flag("--force", request.force,
                          "edit the file even when it looks binary (a NUL byte, or many control bytes in its first "
                          "8 KiB)");
    };
    const auto rewrite = [&](CLI::App *command) {
        command->add_flag("--rewrite", request.rewrite,
                          "write the file anew (sorted, no comments, no ignored lines) rather than edit its lines");
    };

    CLI::App *get = app.add_subcommand("get", "print a value as it is stored (escapes as written)");
    readerOptions(get);
    get->add_option("SECTION", request.section, "section name")->required();
    get->add_option("KEY", request.key, "key")->required();
    // Kept outside the Request because they are three views of one choice, which becomes a single
    // ValueType after parsing. For the other sub-commands they stay false, which gives plain text.
    bool asBool = false;
    bool asUint = false;
    bool asDecoded = false;
    // The pointers are kept so that the later flags can name the earlier ones in excludes. CLI11
    // applies an exclusion in both directions, so three calls cover the three pairs.
    auto *boolFlag = get->add_flag("--bool", asBool, "the value as True or False");
    auto *uintFlag = get->add_flag("--uint", asUint, "the value as an unsigned number")->excludes(boolFlag);
    get->add_flag("--decoded", asDecoded, "the value with its escapes decoded, as the module reads it")
        ->excludes(boolFlag)
        ->excludes(uintFlag);
    json(get);

    CLI::App *set = app.add_subcommand("set", "set a value (creating the section or the file), keeping the layout");
    readerOptions(set);
    set->add_option("SECTION", request.section, "section name")->required();
    set->add_option("KEY", request.key, "key")->required();
    set->add_option("VALUE", request.value, "value, stored as given (refused when it would read back otherwise)")
        ->required();
    dryRun(set);
    rewrite(set);
    force(set);

    CLI::App *del = app.add_subcommand("del", "delete a key, or a whole section, keeping the layout");
    readerOptions(del);
    del->add_option("SECTION", request.section, "section name")->required();
    // The option is kept for its count: the text in request.key alone could not tell an empty KEY
    // from one that was left out, and leaving it out deletes the whole section.
    auto *keyOption = del->add_option("KEY", request.key, "key; without it the whole section goes");
    dryRun(del);
    rewrite(del);
    force(del);

    CLI::App *list = app.add_subcommand("list", "print the section names, or the keys of one section");
    readerOptions(list);
    auto *sectionOption = list->add_option("SECTION", request.section, "section whose keys to list");
    json(list);

    CLI::App *lint = app.add_subcommand("lint", "report ignored lines, repeated names and oddly split keys");
    readerOptions(lint);
    lint->add_option("--against", request.defaults, "defaults file: report host keys its AllHosts_ lacks");
    json(lint);

    CLI::App *fmt = app.add_subcommand(
        "fmt", "rewrite the file in the canonical form (sorted, no comments), saying on stderr what it drops");
    readerOptions(fmt);
    dryRun(fmt);
    force(fmt);
    json(fmt);

    // Each sub-command added above needs a row here, or it would parse well and then run nothing.
    const Command commands[] = {{get, getCommand},   {set, setCommand},   {del, delCommand},
                                {list, listCommand}, {lint, lintCommand}, {fmt, fmtCommand}};
    try {
        // The help and version requests are exceptions derived from ParseError, so their handlers
        // must come first. Caught as ParseError, "--help" would print an error and exit with 2
        // instead of printing the help and exiting with 0.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion &version) {
        return app.exit(version);
    } catch (const CLI::ParseError &error) {
        // Written here rather than through app.exit, which would return CLI11's own error codes
        // instead of the 2 that the footer promises.
        std::cerr << "qxini: error: " << error.what() << "\n"
                  << "Run \"qxini --help\" (or \"qxini COMMAND --help\") for usage.\n";
        return exitError;
    }
    // The exclusions leave at most one of the three flags true, so the order of these tests
    // decides nothing.
    request.type = asBool      ? ValueType::boolean
                   : asUint    ? ValueType::unsignedNumber
                   : asDecoded ? ValueType::decodedText
                               : ValueType::text;
    // These two follow the options of del and list only. After "get" or "set" both are false
    // although a section and a key were given, so the handlers of those two cannot rely on them.
    request.hasKey = keyOption->count() > 0;
    request.hasSection = sectionOption->count() > 0;
    for (const Command &command : commands)
        if (command.app->parsed()) return command.run(request);
    // Reached only when a parsed sub-command has no row in the table.
    return exitError;
}
