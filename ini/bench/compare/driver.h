// The frame shared by the comparison's drivers: one small program per library
// that loads a file, looks up the same keys, prints a digest of the answers
// and its own load and save times, so the runner can time it as a process.
#ifndef QXINI_COMPARE_DRIVER_H
#define QXINI_COMPARE_DRIVER_H

#include <optional>
#include <string>

namespace compare {

// One library as the comparison sees it. load and save return false on failure.
class Library {
public:
    virtual ~Library() = default;
    virtual bool load(const char *path) = 0;
    // The value of key in section, or none when the library has no such item.
    virtual std::optional<std::string> find(const std::string &section, const std::string &key) = 0;
    // False when the library does not answer lookups (the copy floor).
    virtual bool answersLookups() const { return true; }
    virtual bool save(const char *path) = 0;
    // Sets one value (false when the library does not edit, or fails).
    virtual bool set(const std::string & /*section*/, const std::string & /*key*/, const std::string & /*value*/) {
        return false;
    }
};

// Runs the driver's command line:
//   DRIVER load FILE KEYS        load, look up every key of KEYS, free
//   DRIVER save FILE KEYS OUT    the same, then save the document to OUT
//   DRIVER edit-plain FILE SECTION KEY VALUE
//                                load, set one value, save over FILE with the
//                                library's own save (not keeping the layout)
// and prints "load_ns N", "answers HEX" (not in edit-plain mode) and in the
// saving modes "save_ns N".
int driverMain(int argc, char **argv, Library &library);

}  // namespace compare

#endif
