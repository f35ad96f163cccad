// The iTunes client's objects live in the apartment of the thread its calls run on, so they must be
// let go of there. A walk given up after a Cancel is the hard case: its call may return at any
// moment while the manager's worker lets go of its own references.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "library/content/TNContent.h"
#include "library/contents/DetachedITunesClient.h"
#include "library/util/ScopedWin.h"

namespace {

// Far beyond the client's grace after a Cancel (a fraction of a second): the worker has given the
// walk up by then and waits to close its gate.
constexpr DWORD kPastTheGraceMs = 1500;
constexpr DWORD kReturnMs = 20000;

// Where a client was connected (its objects made) and where it went.
struct Apartments {
    std::atomic<DWORD> connected{0};
    std::atomic<DWORD> destroyed{0};
    CScopedHandle gone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

class CApartmentClient : public IITunesLibraryClient {
public:
    explicit CApartmentClient(std::shared_ptr<Apartments> apartments) : apartments_(std::move(apartments)) {}
    ~CApartmentClient() override {
        apartments_->destroyed = GetCurrentThreadId();
        SetEvent(apartments_->gone.Get());
    }
    bool Connect() override {
        apartments_->connected = GetCurrentThreadId();
        return true;
    }
    void Release() override {}
    // One record, then the walk ends.
    bool Enumerate(const std::vector<std::wstring>&, const ItemSink& sink, const std::wstring&) override {
        sink(new CTNContent(1, 0));
        return true;
    }
    int32_t CountTracks(const std::wstring&) override { return 0; }
    bool ReadTracks(const std::wstring&, const ItemSink&) override { return false; }
    int32_t CountPodcasts() override { return 0; }
    bool ReadPodcasts(int32_t, const ItemSink&) override { return false; }
    void Cancel() override {}
    void ClearCancel() override {}

private:
    std::shared_ptr<Apartments> apartments_;
};

}  // namespace

// The walk's record reaches the manager's sink, which is slow to take it: meanwhile the user
// cancels, the worker gives the walk up and waits to close the gate the record passes. The walk
// then returns at once, as the worker lets go. Whichever goes last, the client goes on the
// thread its calls ran on. Several rounds, as which goes last is up to the scheduler.
TEST(DetachedITunesClientTest, AWalkGivenUpAsItReturnsLetsGoOfItsClientOnTheCallsThread) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto apartments = std::make_shared<Apartments>();
        ASSERT_TRUE(apartments->gone.IsValid());
        std::unique_ptr<CDetachedITunesClient> client = CDetachedITunesClient::Create(
            [apartments](const std::wstring&) { return std::unique_ptr<IITunesLibraryClient>(new CApartmentClient(apartments)); },
            L"C:\\data");
        ASSERT_NE(nullptr, client);
        ASSERT_TRUE(client->Connect());
        ASSERT_NE(0u, apartments->connected.load());

        CScopedHandle inSink(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        CScopedHandle sinkLetGo(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(inSink.IsValid() && sinkLetGo.IsValid());
        const HANDLE entered = inSink.Get();
        const HANDLE letGo = sinkLetGo.Get();
        std::atomic<int> walked{-1};
        std::thread worker([&client, &walked, entered, letGo] {
            const bool found = client->Enumerate({L"C:\\iTunes\\a.m4a"}, [entered, letGo](CTNContent* content) {
                delete content;
                SetEvent(entered);
                WaitForSingleObject(letGo, kReturnMs);
            }, L"");
            walked = found ? 1 : 0;
        });
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inSink.Get(), kReturnMs));
        client->Cancel();
        Sleep(kPastTheGraceMs);
        SetEvent(sinkLetGo.Get());
        worker.join();
        EXPECT_EQ(0, walked.load()) << "the walk was not given up";

        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(apartments->gone.Get(), kReturnMs)) << "the client never went";
        EXPECT_EQ(apartments->connected.load(), apartments->destroyed.load())
            << "the client went on thread " << apartments->destroyed.load() << ", its calls ran on thread "
            << apartments->connected.load();
        client.reset();
    }
}
