/*
 * Tests the drop-target base class in a real OLE session, through a small concrete target that
 * counts its enter, leave and drop callbacks and offers a copy only for text. The fixture starts
 * OLE, makes a popup window that is never shown, and creates a target holding one reference.
 * Tear-down revokes the target, releases it and destroys the window. The tests cover registration
 * and the reference it holds, which interfaces a query answers, effects taken from the concrete
 * target, and the data object being held from the drag's enter until its leave or drop.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include "platform/ui/UiDropTarget.h"
#include "platform/ui/UiOleSession.h"
#include "library/util/ScopedCom.h"

namespace {

// Accepts a copy when the data offers text; records what it was told.
class CTextDropTarget : public CUiDropTarget {
public:
    int enters = 0, leaves = 0, drops = 0;

protected:
    DWORD OnDragEnter(IDataObject* data, DWORD, POINTL) override {
        ++enters;
        FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // QueryGetData answers S_OK only when Unicode text in a global handle is on offer; any
        // other answer means no effect.
        return data->QueryGetData(&format) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave() override { ++leaves; }
    DWORD OnDrop(IDataObject*, DWORD, POINTL) override {
        ++drops;
        return DROPEFFECT_COPY;
    }
};

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ole_.Initialize());
        window_ = CreateWindowW(L"STATIC", L"Drop here", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // A new target holds one reference, which the Release in tear-down gives back.
        target_ = new CTextDropTarget;
    }
    void TearDown() override {
        // Revoke first drops the registration's reference, so the Release after it is the last
        // one.
        target_->Revoke();
        target_->Release();
        DestroyWindow(window_);
    }

    CUiOleSession ole_;
    HWND window_ = nullptr;
    CTextDropTarget* target_ = nullptr;
};

// Text data made the way the clipboard makes it, so the target sees a real data object.
CScopedComPtr<IDataObject> TextDataObject() {
    CScopedComPtr<IDataObject> data;
    // sizeof a wide string literal counts its terminating null, so the copy carries the null too.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof(L"song.mp3"));
    memcpy(GlobalLock(text), L"song.mp3", sizeof(L"song.mp3"));
    GlobalUnlock(text);
    // If the clipboard cannot be opened, the handle is freed and the returned pointer stays empty,
    // which the tests' ASSERT_TRUE catches.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, text);
        CloseClipboard();
        OleGetClipboard(data.Receive());
    } else {
        GlobalFree(text);
    }
    return data;
}

}  // namespace

TEST_F(DropTargetTest, RegistersOnceForAWindowAndRevokes) {
    EXPECT_EQ(target_->Register(window_), S_OK);
    EXPECT_EQ(target_->RegisteredWindow(), window_);
    // A second Register on the same window is refused.
    EXPECT_EQ(target_->Register(window_), DRAGDROP_E_ALREADYREGISTERED);
    // The registration holds a reference of its own.
    EXPECT_EQ(target_->AddRef(), 3u);
    // Count trace: 1 from creation plus 1 from registration gives 3 after this AddRef, and 2 again
    // after the Release.
    EXPECT_EQ(target_->Release(), 2u);
    target_->Revoke();
    EXPECT_EQ(target_->RegisteredWindow(), nullptr);
    EXPECT_EQ(target_->AddRef(), 2u);
    EXPECT_EQ(target_->Release(), 1u);
    // After Revoke, the window has no registration left to revoke.
    EXPECT_EQ(RevokeDragDrop(window_), DRAGDROP_E_NOTREGISTERED);
}

TEST_F(DropTargetTest, ExposesOnlyIUnknownAndIDropTarget) {
    // Starts nonzero so the test can see a failed query clear it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(target_->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(target_->QueryInterface(IID_IDropTarget, &object), S_OK);
    EXPECT_EQ(object, static_cast<IDropTarget*>(target_));
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(target_->QueryInterface(IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(target_->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(DropTargetTest, EffectsComeFromTheConcreteTarget) {
    CScopedComPtr<IDataObject> data = TextDataObject();
    ASSERT_TRUE(data);
    DWORD effect = DROPEFFECT_MOVE;
    const POINTL point{10, 10};
    EXPECT_EQ(target_->DragEnter(data.Get(), MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target_->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // With the drag left, the target holds no data, so the DragOver below answers no effect.
    EXPECT_EQ(target_->DragLeave(), S_OK);
    effect = DROPEFFECT_MOVE;
    EXPECT_EQ(target_->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(target_->Drop(data.Get(), 0, point, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // With no data, Drop answers no effect without calling OnDrop, and with no effect pointer it
    // fails the same way; drops stays at 1.
    EXPECT_EQ(target_->Drop(nullptr, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(target_->Drop(data.Get(), 0, point, nullptr), E_INVALIDARG);
    EXPECT_EQ(target_->enters, 1);
    EXPECT_EQ(target_->leaves, 1);
    EXPECT_EQ(target_->drops, 1);
}

TEST_F(DropTargetTest, HoldsTheDataOfADragUntilItEnds) {
    CScopedComPtr<IDataObject> data = TextDataObject();
    ASSERT_TRUE(data);
    // AddRef answers the count; the pair leaves it as it was.
    auto references = [&] {
        // AddRef answers the new count, so one less is the count before the call.
        const ULONG count = data->AddRef() - 1;
        data->Release();
        return count;
    };
    const ULONG before = references();
    const POINTL point{10, 10};
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "left");
        DWORD effect = DROPEFFECT_COPY;
        ASSERT_EQ(target_->DragEnter(data.Get(), MK_LBUTTON, point, &effect), S_OK);
        // DragEnter takes one reference and DragOver takes none; a leave or a drop gives it back,
        // and both ways are checked.
        EXPECT_EQ(references(), before + 1);
        EXPECT_EQ(target_->DragOver(MK_LBUTTON, point, &effect), S_OK);
        EXPECT_EQ(references(), before + 1);
        if (dropped) {
            EXPECT_EQ(target_->Drop(data.Get(), 0, point, &effect), S_OK);
        } else {
            EXPECT_EQ(target_->DragLeave(), S_OK);
        }
        EXPECT_EQ(references(), before);
    }
}
