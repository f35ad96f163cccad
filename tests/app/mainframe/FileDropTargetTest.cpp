/*
 * Checks how CFileDropTarget judges drags: the data's formats decide first, and only then does the
 * listener rule on the point. A refused drop never reaches OnFileDrop, and the target holds its
 * own reference to the data from DragEnter until the drag ends. Each test gets a fresh target with
 * a recording listener attached and drops enabled. A fake data object stands in for the source,
 * and its reference count shows whether the target let go.
 */
#include "app/mainframe/FileDropTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A data object that offers the formats it is built with and nothing else. Once its last
// reference is gone it answers as a released proxy of another process's object does.
class CFormatsDataObject : public IDataObject {
public:
    // The count starts at 1 for the creator's reference; the objects live on the stack.
    explicit CFormatsDataObject(std::vector<CLIPFORMAT> formats) : formats_(std::move(formats)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Never deletes: a count of zero only marks the object as disconnected.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        ++queries;
        // Once every reference is gone, each probe fails. A target that asks again after the
        // caller let go, without holding a reference of its own, would therefore refuse.
        if (references_ == 0) return CO_E_OBJNOTCONNECTED;
        for (CLIPFORMAT offered : formats_) {
            if (format && format->cfFormat == offered) return S_OK;
        }
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // Clears the out-pointer before failing, so a caller never reads garbage from it.
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    ULONG References() const { return references_; }
    int queries = 0;

private:
    std::vector<CLIPFORMAT> formats_;
    ULONG references_ = 1;
};

// The main window's drop area rule, recorded.
class CAreaListener : public IFileDropTargetListener {
public:
    void OnFileDrop(IDataObject* data) override { dropped = data; }
    int OnDragEnter(int x, int y) override { return Answer(x, y); }
    int OnDragOver(int x, int y) override { return Answer(x, y); }
    void OnDragLeave() override { ++leaves; }
    int Answer(int x, int y) {
        ++asked;
        lastX = x;
        lastY = y;
        // Accepts x from 0 to 200 and y from 29 to 181, both ends inclusive, answering 1 or 0.
        return x >= 0 && x <= 200 && y >= 29 && y <= 181;
    }
    IDataObject* dropped = nullptr;
    int asked = 0, leaves = 0, lastX = -1, lastY = -1;
};

// RegisterClipboardFormatW returns the same identifier for the same name, so these match the
// formats the target registers.
CLIPFORMAT Named(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

class FileDropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture owns this reference and gives it up in TearDown.
        target_ = new CFileDropTarget();
        target_->SetListener(&listener_);
        target_->SetEnabled(true);
    }
    void TearDown() override { target_->Release(); }

    DWORD Enter(CFormatsDataObject& data, LONG x, LONG y) {
        // Copy and move are both offered; getting copy back shows the target narrows the effect
        // itself.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(S_OK, target_->DragEnter(&data, MK_LBUTTON, POINTL{x, y}, &effect));
        return effect;
    }

    CFileDropTarget* target_ = nullptr;
    CAreaListener listener_;
};

// Every case drops at (50, 100), inside the area, so only the formats decide. The shell's files, a
// web link and the iTunes names are accepted, and an iTunes list only counts alongside Unicode
// text.
TEST_F(FileDropTargetTest, FormatTableDecidesBeforeTheArea) {
    struct Case {
        const char* what;
        std::vector<CLIPFORMAT> formats;
        DWORD effect;
    };
    const Case cases[] = {
        {"files from the shell", {CF_HDROP}, DROPEFFECT_COPY},
        {"web link", {Named(L"UniformResourceLocator")}, DROPEFFECT_COPY},
        {"iTunes names", {Named(L"iTunesObjectListName")}, DROPEFFECT_COPY},
        {"iTunes list with text", {CF_UNICODETEXT, Named(L"iTunesObjectList")}, DROPEFFECT_COPY},
        {"plain text", {CF_UNICODETEXT}, DROPEFFECT_NONE},
        {"iTunes list alone", {Named(L"iTunesObjectList")}, DROPEFFECT_NONE},
        {"ANSI text", {CF_TEXT}, DROPEFFECT_NONE},
        {"nothing", {}, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFormatsDataObject data(c.formats);
        EXPECT_EQ(c.effect, Enter(data, 50, 100));
        DWORD effect = DROPEFFECT_COPY;
        // DragOver must repeat DragEnter's verdict for the same data.
        EXPECT_EQ(S_OK, target_->DragOver(MK_LBUTTON, POINTL{50, 100}, &effect));
        EXPECT_EQ(c.effect, effect);
        // Ending each case with DragLeave lets the next case start a new drag.
        target_->DragLeave();
    }
}

TEST_F(FileDropTargetTest, FilesAreAcceptedInsideTheAreaAndRefusedAboveAndBelow) {
    CFormatsDataObject files({CF_HDROP});
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), Enter(files, 50, 100));
    EXPECT_EQ(50, listener_.lastX);
    EXPECT_EQ(100, listener_.lastY);
    DWORD effect = DROPEFFECT_COPY;
    // 20 lies above the area's top at 29, and the next call's 182 lies below its bottom.
    target_->DragOver(MK_LBUTTON, POINTL{50, 20}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    target_->DragOver(MK_LBUTTON, POINTL{50, 182}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    // The effect comes in as NONE and leaves as COPY, so the target writes the answer itself
    // rather than keeping the caller's value.
    target_->DragOver(MK_LBUTTON, POINTL{50, 181}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, target_->Drop(&files, 0, POINTL{50, 100}, &effect));
    EXPECT_EQ(&files, listener_.dropped);
}

TEST_F(FileDropTargetTest, DisabledTargetRefusesAndOnlyTheLeaveReachesTheListener) {
    target_->SetEnabled(false);
    CFormatsDataObject files({CF_HDROP});
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), Enter(files, 50, 100));
    DWORD effect = DROPEFFECT_COPY;
    target_->DragOver(MK_LBUTTON, POINTL{50, 100}, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    target_->DragLeave();
    // A disabled target refuses without consulting the listener, yet still reports the leave.
    EXPECT_EQ(0, listener_.asked);
    EXPECT_EQ(1, listener_.leaves);
}

TEST_F(FileDropTargetTest, DropThatWouldBeRefusedNeverReachesTheListener) {
    struct Case {
        const char* what;
        std::vector<CLIPFORMAT> formats;
        bool enabled;
        LONG y;
    };
    const Case cases[] = {
        {"drops disabled", {CF_HDROP}, false, 100},
        {"above the drop area", {CF_HDROP}, true, 20},
        {"plain text", {CF_UNICODETEXT}, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target_->SetEnabled(c.enabled);
        listener_.dropped = nullptr;
        const int leaves = listener_.leaves;
        CFormatsDataObject data(c.formats);
        // Dropped without asking first, as a source may.
        DWORD effect = DROPEFFECT_COPY;
        // Drop arrives without any DragEnter, so the target must judge the data and point on its
        // own.
        EXPECT_EQ(S_OK, target_->Drop(&data, 0, POINTL{50, c.y}, &effect));
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
        EXPECT_EQ(nullptr, listener_.dropped);
        // Each refused drop ends the drag as a leave, exactly once.
        EXPECT_EQ(leaves + 1, listener_.leaves);
    }
}

// A source in another process hands a proxy, which COM releases when DragEnter returns: the drag
// must still be judged on its data, and the data let go of at its end.
TEST_F(FileDropTargetTest, DragKeepsItsDataAfterTheCallerLetsGo) {
    struct Case {
        const char* end;
        bool dropped;
    };
    const Case cases[] = {{"left", false}, {"dropped", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        listener_.dropped = nullptr;
        CFormatsDataObject files({CF_HDROP});
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), Enter(files, 50, 100));
        // This takes the count to the target's reference alone, as happens when COM releases the
        // proxy after DragEnter.
        files.Release();
        DWORD effect = DROPEFFECT_COPY;
        // Still accepted at a new point, so the target is judging with the reference it took.
        EXPECT_EQ(S_OK, target_->DragOver(MK_LBUTTON, POINTL{60, 110}, &effect));
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
        EXPECT_EQ(60, listener_.lastX);
        if (c.dropped) {
            // The drop hands its own reference for the length of the call.
            files.AddRef();
            EXPECT_EQ(S_OK, target_->Drop(&files, 0, POINTL{60, 110}, &effect));
            EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
            EXPECT_EQ(&files, listener_.dropped);
            files.Release();
        } else {
            EXPECT_EQ(S_OK, target_->DragLeave());
        }
        // Zero means the target released its reference when the drag ended, by either path.
        EXPECT_EQ(0u, files.References()) << "the target still holds the data after the drag";
        effect = DROPEFFECT_COPY;
        // After the drag has ended, a DragOver with no DragEnter before it has no data and is
        // refused.
        target_->DragOver(MK_LBUTTON, POINTL{60, 110}, &effect);
        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    }
}

TEST_F(FileDropTargetTest, WithoutListenerEverythingIsRefused) {
    // Without a listener, both the drag and a direct drop are refused, even for files inside the
    // area.
    target_->SetListener(nullptr);
    CFormatsDataObject files({CF_HDROP});
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), Enter(files, 50, 100));
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, target_->Drop(&files, 0, POINTL{50, 100}, &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
}

}  // namespace
