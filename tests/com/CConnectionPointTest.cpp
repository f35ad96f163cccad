/*
 * Tests a connection point container and a listener slot against recording sinks. A test object
 * exposes two outgoing interfaces, and the tests check how points are found and enumerated, how
 * Advise and Unadvise hand out and take back cookies, and that every reference a sink lends is
 * returned. A multithreaded worker fires events while the test thread pumps its single-threaded
 * apartment, and the sinks record each value and the thread that received it. Each test runs in
 * its own apartment, and afterwards the shared application lock must have no count left.
 */
#include "platform/com/CConnectionPointContainer.h"

#include "platform/com/CListenerSlot.h"
#include "platform/com/CServerObject.h"
#include "platform/com/InterfaceTable.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include <atomic>
#include <vector>

namespace {

// Two distinct outgoing interface IDs; the container registers both, so lookups and enumerations
// see exactly two points.
const IID kEventsIid = {0x5e1f0a20, 0x7c3b, 0x4d2a, {0x91, 0x0e, 0x6b, 0x2d, 0x4f, 0x11, 0x22, 0x33}};
const IID kOtherIid = {0x5e1f0a20, 0x7c3b, 0x4d2a, {0x91, 0x0e, 0x6b, 0x2d, 0x4f, 0x11, 0x22, 0x34}};

// A function-local static shared by every test object, so TearDown can check that no object still
// holds the lock.
CApplicationLock& TestLock() {
    static CApplicationLock lock;
    return lock;
}

class CConnectable final : public CServerObject, public CConnectionPointContainer {
public:
    // Registration order is the enumeration order: the enumeration test expects kOtherIid to be
    // the second point.
    CConnectable() : CServerObject(TestLock()) {
        events = AddConnectionPoint(kEventsIid);
        AddConnectionPoint(kOtherIid);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        static const InterfaceEntry<CConnectable> kInterfaces[] = {
            {&IID_IConnectionPointContainer,
             [](CConnectable* self) -> IUnknown* { return static_cast<IConnectionPointContainer*>(self); }},
        };
        return QueryInterfaceFromTable(this, kInterfaces, iid, result);
    }
    QB_SERVER_OBJECT_REFCOUNT

    CConnectionPoint* events = nullptr;
};

// A sink of the events interface (a dispinterface): records each call's argument and thread.
class CRecordingSink final : public IDispatch {
public:
    // Starts at 1 for the stack that owns the sink, and Release never deletes it, so a count back
    // at 1 shows every reference taken was given back.
    std::atomic<LONG> references{1};
    std::vector<LONG> received;
    std::vector<DWORD> threads;
    // When false, QueryInterface refuses kEventsIid, which makes Advise reject the sink.
    bool answersEvents = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
        *result = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            (answersEvents && IsEqualIID(iid, kEventsIid))) {
            *result = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        // Only a method call with one VT_I4 argument is recorded; any other shape returns an error
        // and leaves no entry, so a malformed fire shows up as a missing value.
        if (flags != DISPATCH_METHOD || parameters->cArgs != 1 || parameters->rgvarg[0].vt != VT_I4) {
            return DISP_E_BADPARAMCOUNT;
        }
        received.push_back(parameters->rgvarg[0].lVal);
        threads.push_back(GetCurrentThreadId());
        return S_OK;
    }
};

// Shared with the worker; delivered is written only by the worker and read only after its thread
// has ended.
struct FireRun {
    CConnectionPoint* point;
    CListenerSlot* listener;
    LONG events;
    int delivered = 0;
};

DWORD WINAPI FireFromWorker(void* context) {
    // The worker joins the multithreaded apartment, so its calls to sinks living in the test's
    // single-threaded apartment have to be marshalled.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    FireRun* run = static_cast<FireRun*>(context);
    for (LONG index = 0; index < run->events; ++index) {
        VARIANT argument;
        argument.vt = VT_I4;
        argument.lVal = index;
        // FireDispatch's return is summed per event: with two advised sinks and a filled slot,
        // each event adds 2 here and 1 below, so 50 events give 150.
        if (run->point) run->delivered += run->point->FireDispatch(1, &argument, 1);
        // A slot that holds nothing does not succeed, so it adds nothing, as the second half of
        // the worker test shows.
        if (run->listener && SUCCEEDED(run->listener->Call(&argument, 1))) ++run->delivered;
    }
    CoUninitialize();
    return 0;
}

// Runs the worker while this single-threaded apartment pumps the calls it makes to our sinks.
int FireFromWorkerThread(CConnectionPoint* point, CListenerSlot* listener, LONG events) {
    FireRun run{point, listener, events};
    HANDLE thread = CreateThread(nullptr, 0, &FireFromWorker, &run, 0, nullptr);
    EXPECT_NE(nullptr, thread);
    if (!thread) return -1;
    DWORD index = 0;
    // A hang catcher only: the calls between apartments crawl under emulation on a loaded machine.
    EXPECT_EQ(S_OK, CoWaitForMultipleHandles(0, 120000, 1, &thread, &index));
    CloseHandle(thread);
    return run.delivered;
}

class ConnectionPointTest : public testing::Test {
protected:
    // Each test gets a fresh single-threaded apartment, so the sinks it creates live in it.
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override {
        CoUninitialize();
        // Checked after uninitializing, so every server object must already have released its hold
        // on the lock.
        EXPECT_EQ(0, TestLock().Count());
    }
};

}  // namespace

TEST_F(ConnectionPointTest, FindsItsPointsAndRefusesOthers) {
    CScopedComPtr<CConnectable> object(new CConnectable);
    CScopedComPtr<IConnectionPoint> point;
    ASSERT_EQ(S_OK, object->FindConnectionPoint(kEventsIid, point.Receive()));
    IID iid;
    EXPECT_EQ(S_OK, point->GetConnectionInterface(&iid));
    EXPECT_TRUE(IsEqualIID(kEventsIid, iid));
    CScopedComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(S_OK, point->GetConnectionPointContainer(container.Receive()));
    EXPECT_EQ(static_cast<IConnectionPointContainer*>(object.Get()), container.Get());

    // Preset to a non-null value so the test proves that a failed lookup clears the out pointer.
    IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(1);
    EXPECT_EQ(CONNECT_E_NOCONNECTION, object->FindConnectionPoint(IID_IDispatch, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(ConnectionPointTest, EnumeratorsFollowTheEnumerationRules) {
    CScopedComPtr<CConnectable> object(new CConnectable);
    CScopedComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(S_OK, object->EnumConnectionPoints(points.Receive()));
    IConnectionPoint* fetched[3] = {};
    ULONG count = 0;
    // Asking for three points when only two exist returns S_FALSE with the count set to 2.
    EXPECT_EQ(S_FALSE, points->Next(3, fetched, &count));
    ASSERT_EQ(2u, count);
    for (ULONG index = 0; index < count; ++index) fetched[index]->Release();
    EXPECT_EQ(S_FALSE, points->Next(1, fetched, nullptr));
    // Asking for more than one element without a count pointer is refused.
    EXPECT_EQ(E_INVALIDARG, points->Next(2, fetched, nullptr));
    EXPECT_EQ(S_OK, points->Reset());
    EXPECT_EQ(S_OK, points->Skip(1));
    CScopedComPtr<IEnumConnectionPoints> clone;
    ASSERT_EQ(S_OK, points->Clone(clone.Receive()));
    // Only one point is left after the earlier Skip(1), so skipping two returns S_FALSE.
    EXPECT_EQ(S_FALSE, points->Skip(2));
    // The clone starts where the original stood: one point left.
    ASSERT_EQ(S_OK, clone->Next(1, fetched, nullptr));
    IID iid;
    fetched[0]->GetConnectionInterface(&iid);
    fetched[0]->Release();
    EXPECT_TRUE(IsEqualIID(kOtherIid, iid));

    CRecordingSink first, second;
    DWORD firstCookie = 0, secondCookie = 0;
    ASSERT_EQ(S_OK, object->events->Advise(&first, &firstCookie));
    ASSERT_EQ(S_OK, object->events->Advise(&second, &secondCookie));
    EXPECT_NE(firstCookie, secondCookie);
    CScopedComPtr<IEnumConnections> connections;
    ASSERT_EQ(S_OK, object->events->EnumConnections(connections.Receive()));
    CONNECTDATA data[2] = {};
    ASSERT_EQ(S_OK, connections->Next(2, data, &count));
    EXPECT_EQ(firstCookie, data[0].dwCookie);
    EXPECT_EQ(secondCookie, data[1].dwCookie);
    EXPECT_EQ(static_cast<IUnknown*>(&first), data[0].pUnk);
    // Each enumerated connection carries a reference the caller must release, or the reference
    // checks below would fail.
    for (CONNECTDATA& item : data) item.pUnk->Release();
    connections.Reset();

    EXPECT_EQ(S_OK, object->events->Unadvise(firstCookie));
    // A cookie that was already removed is rejected and does not release the sink a second time.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, object->events->Unadvise(firstCookie));
    EXPECT_EQ(S_OK, object->events->Unadvise(secondCookie));
    EXPECT_EQ(1, first.references);
    EXPECT_EQ(1, second.references);
}

TEST_F(ConnectionPointTest, AdviseNeedsASinkOfTheOutgoingInterface) {
    CScopedComPtr<CConnectable> object(new CConnectable);
    CRecordingSink sink;
    sink.answersEvents = false;
    DWORD cookie = 1;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, object->events->Advise(&sink, &cookie));
    // A refused Advise resets the cookie to 0 instead of leaving the caller's value.
    EXPECT_EQ(0u, cookie);
    EXPECT_EQ(E_POINTER, object->events->Advise(nullptr, &cookie));
    EXPECT_EQ(E_POINTER, object->events->Advise(&sink, nullptr));
    // Neither the refused query nor the failed Advise calls left a reference on the sink.
    EXPECT_EQ(1, sink.references);
}

TEST_F(ConnectionPointTest, AWorkerThreadReachesEverySinkInItsOwnApartmentOncePerEvent) {
    CScopedComPtr<CConnectable> object(new CConnectable);
    CRecordingSink first, second, listener;
    DWORD firstCookie = 0, secondCookie = 0;
    ASSERT_EQ(S_OK, object->events->Advise(&first, &firstCookie));
    ASSERT_EQ(S_OK, object->events->Advise(&second, &secondCookie));
    CListenerSlot slot;
    ASSERT_EQ(S_OK, slot.Put(&listener));

    const LONG kEvents = 50;
    // Two advised sinks plus the listener slot receive each of the 50 events, 150 deliveries in
    // all.
    EXPECT_EQ(3 * kEvents, FireFromWorkerThread(object->events, &slot, kEvents));
    for (CRecordingSink* sink : {&first, &second, &listener}) {
        ASSERT_EQ(static_cast<size_t>(kEvents), sink->received.size());
        for (LONG index = 0; index < kEvents; ++index) {
            EXPECT_EQ(index, sink->received[index]);
            // The calls were marshalled into this apartment, not made on the worker.
            EXPECT_EQ(GetCurrentThreadId(), sink->threads[index]);
        }
    }

    // An empty slot and a removed sink are skipped.
    ASSERT_EQ(S_OK, slot.Put(nullptr));
    ASSERT_EQ(S_OK, object->events->Unadvise(firstCookie));
    // With the first sink removed and the slot empty, only the second sink receives events: 50
    // more, for 100 in total.
    EXPECT_EQ(kEvents, FireFromWorkerThread(object->events, &slot, kEvents));
    EXPECT_EQ(static_cast<size_t>(kEvents), first.received.size());
    EXPECT_EQ(static_cast<size_t>(2 * kEvents), second.received.size());
    // Calling the slot with a null argument array returns E_POINTER.
    EXPECT_EQ(E_POINTER, slot.Call(nullptr, 0));
    ASSERT_EQ(S_OK, object->events->Unadvise(secondCookie));
    EXPECT_EQ(1, first.references);
    EXPECT_EQ(1, listener.references);
}
