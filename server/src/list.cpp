/*
 * Lists of pointers. A list is a collected block that marks its items unless
 * its flags say they are not collected blocks.
 */
#include <vector>

#include "memory.h"

// Keeps pointers in insertion order, adding and popping at the end, while walks use an index held
// by the caller. Functions taking a list accept null, and failed vector growth becomes null or -1,
// not an exception.
struct MprList {
    explicit MprList(int listFlags) : flags(listFlags) {}

    void manage()
    {
        if (!(flags & MPR_LIST_STATIC_VALUES)) {
            for (const void *item : items) {
                mprMarkBlock(item);
            }
        }
    }

    int flags;
    std::vector<void *> items;
};

MprList *mprCreateList(int size, int flags)
{
    // A positive size only reserves room: the list still starts with length 0.
    MprList *list = qx::allocObject<MprList>(flags);
    if (list && size > 0) {
        try {
            list->items.reserve(static_cast<size_t>(size));
        } catch (...) {
            return nullptr;
        }
    }
    return list;
}

int mprAddItem(MprList *list, const void *item)
{
    if (!list) {
        return -1;
    }
    try {
        list->items.push_back(const_cast<void *>(item));
    } catch (...) {
        return -1;
    }
    return static_cast<int>(list->items.size() - 1);
}

// Start *next at 0: with two items, two calls leave it at 2 and the third returns null. A stored
// null looks like the end.
void *mprGetNextItem(MprList *list, int *next)
{
    if (!list || !next || *next < 0 || static_cast<size_t>(*next) >= list->items.size()) {
        return nullptr;
    }
    return list->items[static_cast<size_t>((*next)++)];
}

void *mprPopItem(MprList *list)
{
    if (!list || list->items.empty()) {
        return nullptr;
    }
    void *item = list->items.back();
    list->items.pop_back();
    return item;
}

int mprGetListLength(MprList *list)
{
    return list ? static_cast<int>(list->items.size()) : 0;
}
