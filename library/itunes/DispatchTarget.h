#pragma once
// An automation object to call by member name, with the member ids of its type when they are
// known (CDispatchIdCache): a name is then asked of the server once per type instead of before
// every call. A bare object pointer converts to a target that asks every time.

#include "library/util/ScopedCom.h"

#include <map>
#include <string>

class CDispatchTarget {
public:
    using IdTable = std::map<std::wstring, DISPID>;

    CDispatchTarget(IDispatch* object) : object_(object) {}
    CDispatchTarget(IDispatch* object, IdTable* typeIds) : object_(object), typeIds_(typeIds) {}

    IDispatch* Get() const { return object_; }

    // The member's id: from the type's table, else asked of the object (and kept for its type).
    HRESULT IdOf(const wchar_t* member, DISPID* id) const {
        if (typeIds_) {
            auto known = typeIds_->find(member);
            if (known != typeIds_->end()) {
                *id = known->second;
                return S_OK;
            }
        }
        LPOLESTR name = const_cast<LPOLESTR>(member);
        const HRESULT hr = object_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, id);
        if (SUCCEEDED(hr) && typeIds_) typeIds_->emplace(member, *id);
        return hr;
    }

private:
    IDispatch* object_;
    IdTable* typeIds_ = nullptr;
};
