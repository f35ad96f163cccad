/*
 * Tests CDownloadProgress against in-process download and user interface components. The
 * components follow a script set with SetScript, and their calls are read back from a text
 * journal. The fixture creates both objects and starts the download itself, then hands control to
 * StartDownload, which returns once the display has ended. Each test then checks Result, Cancelled
 * and the order or count of journal entries. A fast clock keeps the worker's waits short.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "FennicTestSupport.h"
#include "library/util/ScopedCom.h"
#include "platform/fennic/FennicInterfaces.h"
#include "updater/ostrim/DownloadProgress.h"
#include "updater/ostrim/UpdateClock.h"

namespace {

class CFastClock : public IUpdateClock {
public:
    // Each requested wait lasts a thousandth as long, with a minimum of 1 ms, so polling keeps its
    // order but runs a thousand times faster.
    void Sleep(DWORD milliseconds) override { ::Sleep(std::max<DWORD>(1, milliseconds / 1000)); }
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Searching again from at + 1 counts overlapping matches; for "aaa" and "aa" the count is 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class DownloadProgressTest : public CFennicSuite {
protected:
    // Starts a download of the scripted components and runs the display until it closes.
    HRESULT Download(CDownloadProgress** progress = nullptr) {
        EXPECT_EQ(S_OK, CoCreateInstance(kClsidFennicUserInterface, nullptr, CLSCTX_INPROC_SERVER,
                                         kIidFennicUserInterface, reinterpret_cast<void**>(m_ui.Receive())));
        EXPECT_EQ(S_OK, CoCreateInstance(kClsidFennicDownload, nullptr, CLSCTX_INPROC_SERVER, kIidFennicDownload,
                                         reinterpret_cast<void**>(m_download.Receive())));
        // Without both objects there is nothing to drive; the creation failures have already been
        // reported, and E_FAIL ends the step.
        if (!m_ui || !m_download) return E_FAIL;
        // The progress object receives raw pointers, so the fixture's smart pointers keep both
        // objects alive for as long as it needs them.
        m_progress.reset(new CDownloadProgress(m_ui.Get(), m_download.Get(), m_clock));
        // The test starts the download before StartDownload does; this is the one extra dl.2 entry
        // that the hold test counts.
        EXPECT_EQ(S_OK, m_download->Start(m_fileId.Get(), m_service.Get()));
        if (progress) *progress = m_progress.get();
        return m_progress->StartDownload(m_service.Get(), m_fileId.Get());
    }
    void TearDown() override {
        // The progress object is destroyed first, while the objects it was given are still held;
        // the suite's own teardown runs last.
        m_progress.reset();
        m_download.Reset();
        m_ui.Reset();
        CFennicSuite::TearDown();
    }

    CFastClock m_clock;
    CScopedBstr m_service{L"DownloadTest"};
    CScopedBstr m_fileId{L"file1"};
    CScopedComPtr<IFennicUserInterface> m_ui;
    CScopedComPtr<IFennicDownload> m_download;
    std::unique_ptr<CDownloadProgress> m_progress;
};

TEST_F(DownloadProgressTest, ProgressIsShownUntilTheDownloadEndsAndTheWorkerClosesTheDisplay) {
    SetScript(L"offer=1;step=25");
    CDownloadProgress* progress = nullptr;
    EXPECT_EQ(S_OK, Download(&progress));
    EXPECT_EQ(S_OK, progress->Result());
    EXPECT_FALSE(progress->Cancelled());
    const std::string journal = Journal();
    const size_t shown = journal.find("ui.11 25 DownloadTest");
    ASSERT_NE(std::string::npos, shown) << journal;
    // Each percentage must appear after the one before it, up to 100.
    EXPECT_LT(shown, journal.find("ui.11 50 DownloadTest")) << journal;
    EXPECT_LT(journal.find("ui.11 75 DownloadTest"), journal.find("ui.11 100 DownloadTest")) << journal;
    // Exactly one ui.6 entry, and no dl.3, for a download that ends normally.
    EXPECT_EQ(1u, Count(journal, "ui.6 DownloadTest")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("dl.3")) << journal;
}

TEST_F(DownloadProgressTest, FailedStatusEndsTheWorkerWithIt) {
    SetScript(L"offer=1;status=0x80044207");
    CDownloadProgress* progress = nullptr;
    EXPECT_EQ(S_OK, Download(&progress));
    // The failing status from the script becomes the result unchanged.
    EXPECT_EQ(static_cast<HRESULT>(0x80044207), progress->Result());
    const std::string journal = Journal();
    EXPECT_EQ(std::string::npos, journal.find("ui.11")) << journal;
    // The display is still closed exactly once, even though no progress was ever shown.
    EXPECT_EQ(1u, Count(journal, "ui.6 ")) << journal;
}

TEST_F(DownloadProgressTest, HeldDownloadRestartsAndItsOldCancelledStatusIsNoFailure) {
    struct Case {
        const wchar_t* script;
        HRESULT result;
        size_t restarts;
    };
    // Without a hold a cancelled status ends the download; after a resume it only echoes the hold.
    const Case cases[] = {
        {L"offer=1;hold=3;status=0x80042202", S_OK, 1},
        {L"offer=1;status=0x80042202", kDownloadCancelled, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(test.script)));
        SetScript(test.script);
        // The journal keeps entries from earlier cases, so the counts are compared with those
        // taken before this case.
        const size_t before = Count(Journal(), "dl.2 ");
        const size_t holdsBefore = Count(Journal(), "dl.3 ");
        CDownloadProgress* progress = nullptr;
        EXPECT_EQ(S_OK, Download(&progress));
        EXPECT_EQ(test.result, progress->Result());
        // The test's own start, then the worker's restarts.
        EXPECT_EQ(before + 1 + test.restarts, Count(Journal(), "dl.2 "));
        // There is one dl.3 entry for each restart, and none when nothing was held.
        EXPECT_EQ(holdsBefore + test.restarts, Count(Journal(), "dl.3 "));
    }
}

TEST_F(DownloadProgressTest, CancelledDisplayStopsTheWorkerWithoutClosingIt) {
    SetScript(L"offer=1;cancel=1;step=1");
    CDownloadProgress* progress = nullptr;
    EXPECT_EQ(kDownloadCancelled, Download(&progress));
    EXPECT_TRUE(progress->Cancelled());
    const std::string journal = Journal();
    // A cancel from the display makes the worker stop the download, which records dl.3.
    EXPECT_NE(std::string::npos, journal.find("dl.3 DownloadTest")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("ui.6")) << journal;
}

TEST_F(DownloadProgressTest, ADisplayThatReturnsWhileTheDownloadStallsStopsTheWorker) {
    // The download never moves on; the display returns on its own.
    SetScript(L"offer=1;step=0;displayReturnsMs=300");
    // A worker that went on feeding the returned display would hold this for good.
    EXPECT_EQ(S_OK, Download());
    const std::string journal = Journal();
    // The display's own return is recorded, and the worker closes nothing after it.
    EXPECT_NE(std::string::npos, journal.find("ui.5 DownloadTest returned")) << journal;
    EXPECT_EQ(std::string::npos, journal.find("ui.6")) << journal;
}

}  // namespace
