/*
 * Calls automation members by name. DispatchCall gets the member's id from the target, either from
 * its type's table or by asking the server. It then packs the optional text and the numbers as
 * arguments and invokes the member. The typed getters each do an argument-free property get and
 * then check or convert the returned variant. GetItem and GetItemByName pass the index or the name
 * as the single argument. Object answers go through TakeObject, which tells an empty answer
 * (S_FALSE) from one of the wrong type.
 */
#include "library/itunes/DispatchCall.h"

#include <vector>

HRESULT TakeObject(CScopedVariant* answer, CScopedComPtr<IDispatch>* value) {
    // Resetting first means no return path leaves an object from an earlier call, whether it is
    // S_FALSE, a mismatch or a failed query.
    value->Reset();
    const VARIANT& held = answer->Get();
    if (held.vt == VT_EMPTY || held.vt == VT_NULL) return S_FALSE;
    // A dispatch or unknown variant whose pointer is null counts as empty, so the caller sees
    // S_FALSE and not a failure.
    if ((held.vt == VT_DISPATCH || held.vt == VT_UNKNOWN) && !held.punkVal) return S_FALSE;
    if (held.vt != VT_DISPATCH && held.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    // The query is made even for VT_DISPATCH, which gives the caller a reference of its own, apart
    // from the one the answer still holds.
    return held.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(value->Receive()));
}

HRESULT DispatchCall(const CDispatchTarget& object, const wchar_t* member, WORD flags, const wchar_t* text,
                     std::initializer_list<LONG> numbers, VARIANT* result) {
    if (!object.Get()) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object.IdOf(member, &id);
    if (FAILED(hr)) return hr;
    // IDispatch takes the arguments last first.
    std::vector<CScopedVariant> arguments;
    if (text) arguments.emplace_back(text);
    for (LONG number : numbers) arguments.emplace_back(number);
    // For example, text "x" and numbers {7, 1} make arguments [x, 7, 1]. Reversed, they become [1,
    // 7, x], so the last slot holds the first parameter. The entries are plain struct copies that
    // share any string with `arguments`, which must outlive Invoke.
    std::vector<VARIANT> reversed;
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) reversed.push_back(argument->Get());
    // There are no named arguments; an empty list passes a null array with a count of zero.
    DISPPARAMS parameters = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // No exception info or argument-error index is asked for, so a failure comes back only as the
    // HRESULT.
    return object.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, nullptr, nullptr);
}

HRESULT GetLongProperty(const CDispatchTarget& object, const wchar_t* member, LONG* value) {
    CScopedVariant answer;
    HRESULT hr = DispatchCall(object, member, DISPATCH_PROPERTYGET, nullptr, {}, answer.Receive());
    if (FAILED(hr)) return hr;
    CScopedVariant converted;
    // VariantChangeType takes a non-const source, hence the local copy. A VT_I2 or a numeric
    // string becomes VT_I4, and a value that cannot convert returns the conversion's failure.
    VARIANT source = answer.Get();
    hr = VariantChangeType(converted.Receive(), &source, 0, VT_I4);
    if (FAILED(hr)) return hr;
    *value = converted.Get().lVal;
    return S_OK;
}

HRESULT GetTextProperty(const CDispatchTarget& object, const wchar_t* member, std::wstring* value) {
    CScopedVariant answer;
    HRESULT hr = DispatchCall(object, member, DISPATCH_PROPERTYGET, nullptr, {}, answer.Receive());
    if (FAILED(hr)) return hr;
    if (answer.Type() != VT_BSTR) return DISP_E_TYPEMISMATCH;
    const BSTR text = answer.Get().bstrVal;
    // A null BSTR reads as the empty string, because SysStringLen gives 0 for it. Taking the
    // length keeps any embedded nulls.
    value->assign(text ? text : L"", SysStringLen(text));
    return S_OK;
}

HRESULT GetBoolProperty(const CDispatchTarget& object, const wchar_t* member, bool* value) {
    CScopedVariant answer;
    HRESULT hr = DispatchCall(object, member, DISPATCH_PROPERTYGET, nullptr, {}, answer.Receive());
    if (FAILED(hr)) return hr;
    if (answer.Type() != VT_BOOL) return DISP_E_TYPEMISMATCH;
    *value = answer.Get().boolVal == VARIANT_TRUE;
    return S_OK;
}

HRESULT GetObjectProperty(const CDispatchTarget& object, const wchar_t* member, CScopedComPtr<IDispatch>* value) {
    CScopedVariant answer;
    HRESULT hr = DispatchCall(object, member, DISPATCH_PROPERTYGET, nullptr, {}, answer.Receive());
    if (FAILED(hr)) return hr;
    // S_FALSE from an empty answer is passed on, so callers that demand S_OK treat an empty
    // property as absent.
    return TakeObject(&answer, value);
}

HRESULT GetItem(const CDispatchTarget& collection, LONG index, CScopedComPtr<IDispatch>* item) {
    CScopedVariant answer;
    // The index is the only argument. The collection counts from 1, so its first item is index 1.
    HRESULT hr = DispatchCall(collection, L"Item", DISPATCH_PROPERTYGET, nullptr, {index}, answer.Receive());
    if (FAILED(hr)) return hr;
    return TakeObject(&answer, item);
}

HRESULT GetItemByName(const CDispatchTarget& collection, const wchar_t* name, CScopedComPtr<IDispatch>* item) {
    CScopedVariant answer;
    HRESULT hr = DispatchCall(collection, L"ItemByName", DISPATCH_PROPERTYGET, name, {}, answer.Receive());
    if (FAILED(hr)) return hr;
    return TakeObject(&answer, item);
}
