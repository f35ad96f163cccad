#include "library/itunes/DispatchIdCache.h"

CDispatchTarget CDispatchIdCache::Of(IDispatch* object) {
    if (!object) return CDispatchTarget(object);
    CScopedComPtr<ITypeInfo> typeInfo;
    if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, typeInfo.Receive())) || !typeInfo) {
        return CDispatchTarget(object);
    }
    // The same type information comes back as the same object (across processes, as the same
    // proxy while one is held here), so the pointer identifies the type.
    for (const std::unique_ptr<TypeIds>& known : types_) {
        if (known->typeInfo.Get() == typeInfo.Get()) return CDispatchTarget(object, &known->ids);
    }
    if (types_.size() >= kMostTypes) return CDispatchTarget(object);
    types_.push_back(std::make_unique<TypeIds>());
    types_.back()->typeInfo = std::move(typeInfo);
    return CDispatchTarget(object, &types_.back()->ids);
}
