/*
 * The collector's inside view for the rest of the server stand-in: typed
 * blocks whose manager runs a C++ destructor, the hook that marks the server
 * objects, and the points where a collection may run.
 */
#ifndef QXSERVER_MEMORY_H
#define QXSERVER_MEMORY_H

#include <new>
#include <utility>

#include "qxserver/runtime.h"

namespace qx {

// True when block is a live collected block.
bool isCollected(const void *block);

// Called at every collection to mark what the server objects hold.
using RootMarker = void (*)();
void setRootMarker(RootMarker marker);
// Tells whether a collection may run now; mprCollect does nothing while it says no.
using CollectGuard = bool (*)();
void setCollectGuard(CollectGuard guard);

// A collection, but only when the collected amount has grown enough since the
// last one; the parser calls it between lines.
void collectIfDue();
// Frees every block, calling managers with MPR_MANAGE_FREE first.
void freeEverything();

// A collected block holding a T built in place; its manager calls
// T::manage(flags) to mark and destroys the T when the block is freed.
template <typename T, typename... Args>
T *allocObject(Args &&...args)
{
    void *block = mprAllocMem(sizeof(T), MPR_ALLOC_MANAGER | MPR_ALLOC_ZERO);
    if (!block) {
        return nullptr;
    }
    try {
        T *object = new (block) T(std::forward<Args>(args)...);
        mprSetManager(block, [](void *self, int flags) {
            T *held = static_cast<T *>(self);
            if (flags & MPR_MANAGE_MARK) {
                held->manage();
            }
            if (flags & MPR_MANAGE_FREE) {
                held->~T();
            }
        });
        return object;
    } catch (...) {
        // The zeroed block holds nothing yet; the next collection frees it.
        return nullptr;
    }
}

}  // namespace qx

#endif
