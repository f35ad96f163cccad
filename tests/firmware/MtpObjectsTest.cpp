/*
 * Exercises the MTP object-writing helpers directly on one simulated player. They are fed a stream
 * whose seek-reported size can exceed the bytes it really yields. WriteImage opens the player,
 * finds the root storage, fills object properties from the stream and creates the object with its
 * data, going no further after the first failure. Faults armed on standin_ decide whether the
 * simulated player keeps an incomplete object, so a test can see whether the writer itself leaves
 * none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "firmware/MtpObjects.h"
#include "library/device/WpdClassCache.h"
#include "platform/wpd/PortableDevice.h"
#include "tests/firmware/FirmwareTestSupport.h"

namespace {

// A source whose end, as a seek finds it, lies past the bytes it gives: an image file cut short
// while it is copied.
class CShortStream final : public IStream {
public:
    // claimedSize_ is the end that a seek from STREAM_SEEK_END reports; data_ holds the bytes Read
    // actually gives.
    CShortStream(std::string data, ULONGLONG claimedSize) : data_(std::move(data)), claimedSize_(claimedSize) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        // Clears the out pointer before refusing, and answers only for IUnknown, ISequentialStream
        // and IStream.
        if (!result) return E_POINTER;
        *result = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ISequentialStream) && !IsEqualIID(iid, IID_IStream)) {
            return E_NOINTERFACE;
        }
        *result = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    // Lives on the test's stack; the count only has to stay sane.
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&references_); }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        // Copies what remains of data_, at most size bytes, and still returns S_OK when it runs
        // out, so a reader sees the end only as a short or zero count.
        const size_t count = std::min<size_t>(size, data_.size() - position_);
        memcpy(buffer, data_.data() + position_, count);
        position_ += count;
        if (read) *read = static_cast<ULONG>(count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        // The base is claimedSize_ for an end seek. Seeking 0 from the end of a 300000-byte stream
        // that claims 4096 more reports 304096, while the read position is clamped to 300000.
        const ULONGLONG base = origin == STREAM_SEEK_END ? claimedSize_ : (origin == STREAM_SEEK_CUR ? position_ : 0);
        const ULONGLONG target = base + move.QuadPart;
        position_ = static_cast<size_t>(std::min<ULONGLONG>(target, data_.size()));
        // Reports the unclamped target, which is how the stream claims more bytes than it has.
        if (position) position->QuadPart = target;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::string data_;
    ULONGLONG claimedSize_;
    size_t position_ = 0;
    // Starts at one for the owning stack object; Release never deletes.
    LONG references_ = 1;
};

class MtpObjectsTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        id_ = MtpDeviceId(kMtpProduct, L"USB0001");
        AddMtpPlayer(id_, "MTPSERIAL0000001");
    }

    // Writes the stream as "\fw.bin" through one connection to the player.
    HRESULT WriteImage(IStream* source) {
        CScopedComPtr<IPortableDevice> device;
        HRESULT hr = OpenMtpDevice(id_.c_str(), &device);
        if (FAILED(hr)) return hr;
        // The content access object shares this lock. It lives in the inner block so it is
        // destroyed before the device is closed.
        CCriticalSection lock;
        {
            CWpdContentAccess access(device.Get(), lock);
            std::wstring storage;
            CScopedComPtr<IPortableDeviceValues> values;
            hr = FindDeviceRootObject(access, &storage);
            if (SUCCEEDED(hr)) {
                hr = CWpdClassCache::Create(CLSID_PortableDeviceValues, IID_IPortableDeviceValues,
                                            reinterpret_cast<void**>(values.Receive()));
            }
            // Each step runs only if every earlier one succeeded, so hr keeps the first failure.
            if (SUCCEEDED(hr)) hr = WriteObjectProperties(values.Get(), storage, source, L"fw.bin");
            if (SUCCEEDED(hr)) hr = CreateObjectWithData(access, values.Get(), source);
        }
        // Close runs on every path once the device has opened, whether or not the writing failed.
        device->Close();
        return hr;
    }

    std::wstring id_;
};

TEST_F(MtpObjectsTest, SourceEndingBeforeItsSizeLeavesNoObject) {
    const std::string bytes(300000, 'q');
    // The player takes whatever arrives: only the copy's own count can tell.
    standin_.ArmFault(kWpdFaultKeepPartial, 1, S_OK);
    CShortStream cut(bytes, bytes.size() + 4096);
    // With the player keeping partial data, the writer itself must report the short copy and leave
    // no object behind.
    EXPECT_EQ(E_FAIL, WriteImage(&cut));
    EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));

    // The same bytes with an honest size go through, so the failure above came from the shortfall
    // alone.
    CShortStream whole(bytes, bytes.size());
    EXPECT_EQ(S_OK, WriteImage(&whole));
    EXPECT_EQ(bytes, MtpObjectData(id_, L"\\fw.bin"));
}

TEST_F(MtpObjectsTest, ShortObjectThatThePlayerRefusesIsReported) {
    const std::string bytes(1000, 'r');
    // Without the keep-partial fault, the player refuses an object one byte short, and that
    // refusal is also reported as E_FAIL.
    CShortStream cut(bytes, bytes.size() + 1);
    EXPECT_EQ(E_FAIL, WriteImage(&cut));
    EXPECT_FALSE(MtpObjectExists(id_, L"\\fw.bin"));
}

}  // namespace
