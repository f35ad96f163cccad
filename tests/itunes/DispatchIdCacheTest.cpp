#include "library/itunes/DispatchIdCache.h"

#include "library/itunes/DispatchCall.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

namespace {

// An automation object of a server: text properties by member id, the ids by name, and the type
// information it names (none for an object without). It counts the names it is asked.
class CFakeObject final : public IDispatch {
public:
    CFakeObject(std::map<std::wstring, DISPID> ids, ITypeInfo* typeInfo) : ids_(std::move(ids)), typeInfo_(typeInfo) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
        *result = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = typeInfo_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** result) override {
        *result = nullptr;
        if (!typeInfo_) return E_NOTIMPL;
        typeInfo_->AddRef();
        *result = typeInfo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ++lookups;
        if (count != 1) return E_INVALIDARG;
        auto found = ids_.find(names[0]);
        if (found == ids_.end()) return DISP_E_UNKNOWNNAME;
        ids[0] = found->second;
        return S_OK;
    }
    // A property's text is the name that has its id on this object.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        for (const auto& member : ids_) {
            if (member.second != id) continue;
            VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(member.first.c_str());
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    int lookups = 0;

private:
    std::map<std::wstring, DISPID> ids_;
    ITypeInfo* typeInfo_;
};

class DispatchIdCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Two distinct, real type information objects stand for two types of a server.
        ASSERT_EQ(S_OK, LoadTypeLib(L"stdole2.tlb", library_.Receive()));
        ASSERT_EQ(S_OK, library_->GetTypeInfo(0, first_.Receive()));
        ASSERT_EQ(S_OK, library_->GetTypeInfo(1, second_.Receive()));
        ASSERT_NE(first_.Get(), second_.Get());
    }
    void TearDown() override {
        first_.Reset();
        second_.Reset();
        library_.Reset();
        CoUninitialize();
    }

    static std::wstring Text(const CDispatchTarget& object, const wchar_t* member) {
        std::wstring text;
        const HRESULT hr = GetTextProperty(object, member, &text);
        return SUCCEEDED(hr) ? text : L"<failed>";
    }

    CScopedComPtr<ITypeLib> library_;
    CScopedComPtr<ITypeInfo> first_;
    CScopedComPtr<ITypeInfo> second_;
};

const std::map<std::wstring, DISPID> kIds = {{L"Name", 1}, {L"Artist", 2}};
const std::map<std::wstring, DISPID> kSwappedIds = {{L"Name", 2}, {L"Artist", 1}};

TEST_F(DispatchIdCacheTest, ObjectsOfOneTypeAskEachNameOnce) {
    CDispatchIdCache cache;
    CFakeObject one(kIds, first_.Get()), two(kIds, first_.Get());
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(L"Name", Text(cache.Of(&one), L"Name"));
        EXPECT_EQ(L"Artist", Text(cache.Of(&two), L"Artist"));
        EXPECT_EQ(L"Name", Text(cache.Of(&two), L"Name"));
    }
    EXPECT_EQ(1, one.lookups);
    EXPECT_EQ(1, two.lookups);
    EXPECT_EQ(1u, cache.TypeCount());
    // A name the type lacks is asked again each time, and fails each time.
    EXPECT_EQ(L"<failed>", Text(cache.Of(&one), L"Album"));
    EXPECT_EQ(L"<failed>", Text(cache.Of(&one), L"Album"));
    EXPECT_EQ(3, one.lookups);
    // Once cleared, the names are asked anew.
    cache.Clear();
    EXPECT_EQ(L"Name", Text(cache.Of(&two), L"Name"));
    EXPECT_EQ(2, two.lookups);
}

TEST_F(DispatchIdCacheTest, ObjectsOfOneKindWhoseTypesDifferKeepTheirOwnIds) {
    CDispatchIdCache cache;
    // Two tracks whose types give the same names other ids, met in turns.
    CFakeObject plain(kIds, first_.Get()), swapped(kSwappedIds, second_.Get());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(L"Name", Text(cache.Of(&plain), L"Name"));
        EXPECT_EQ(L"Name", Text(cache.Of(&swapped), L"Name"));
        EXPECT_EQ(L"Artist", Text(cache.Of(&swapped), L"Artist"));
        EXPECT_EQ(L"Artist", Text(cache.Of(&plain), L"Artist"));
    }
    EXPECT_EQ(2, plain.lookups);
    EXPECT_EQ(2, swapped.lookups);
    EXPECT_EQ(2u, cache.TypeCount());
}

TEST_F(DispatchIdCacheTest, AnObjectWithoutTypeInformationIsAskedEveryName) {
    CDispatchIdCache cache;
    CFakeObject typed(kIds, first_.Get()), untyped(kSwappedIds, nullptr);
    EXPECT_EQ(L"Name", Text(cache.Of(&typed), L"Name"));
    for (int round = 0; round < 3; ++round) EXPECT_EQ(L"Name", Text(cache.Of(&untyped), L"Name"));
    EXPECT_EQ(3, untyped.lookups);
    EXPECT_EQ(1u, cache.TypeCount());
    // A bare object is asked every time too.
    EXPECT_EQ(L"Artist", Text(&typed, L"Artist"));
    EXPECT_EQ(L"Artist", Text(&typed, L"Artist"));
    EXPECT_EQ(3, typed.lookups);
    // No object: no call.
    EXPECT_EQ(L"<failed>", Text(cache.Of(nullptr), L"Name"));
}

}  // namespace
