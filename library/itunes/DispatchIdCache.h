#pragma once
// Member ids by name, kept per type of automation object. Each call by name through IDispatch
// otherwise costs two cross-process round trips (the name's id, then the call). The type is the
// object's own type information, asked once per object: objects of one kind whose types differ
// (another interface, another version of the server) keep tables of their own. An object that
// gives no type information is asked each name every time.
//
// Holds the servers' type information objects: Clear it on the thread that made the calls, before
// COM is uninitialised there.

#include "library/itunes/DispatchTarget.h"

#include <memory>
#include <vector>

class CDispatchIdCache {
public:
    // The object as a call target with its type's ids.
    CDispatchTarget Of(IDispatch* object);
    void Clear() { types_.clear(); }
    size_t TypeCount() const { return types_.size(); }

private:
    struct TypeIds {
        CScopedComPtr<ITypeInfo> typeInfo;
        CDispatchTarget::IdTable ids;
    };

    // A server that hands out a new type information object with every object would otherwise
    // grow the cache with every object; past this many types names are asked every time.
    static const size_t kMostTypes = 32;

    std::vector<std::unique_ptr<TypeIds>> types_;
};
