/*
 * Tests the built-in default capability document in two stages. The first test checks the
 * size-query-then-copy contract of LoadDefaultCapabilityXml and the raw bytes it returns. A
 * fixture then parses that document before each later test, and those tests check the
 * CTNDevCapability answers for extensions, MIME types, folders, depths, the Ravelin entry, the
 * namespace and playback records. Because SetUp uses ASSERT, a failed parse skips the test body
 * before capability_ is used. Lists come back in document order, and results are appended to the
 * caller's list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/capability/CapabilityNamespace.h"
#include "library/capability/DefaultCapabilityXml.h"
#include "library/capability/DevCapabilityImpl.h"
#include "tests/capability/CapabilityTestSupport.h"

namespace {

using Strings = std::vector<std::wstring>;

TEST(DefaultCapabilityXmlTest, SizeQueryThenCopy) {
    DWORD size = 0;
    // A null buffer asks only for the size, which comes back as S_OK with the byte count written
    // to size.
    ASSERT_EQ(S_OK, LoadDefaultCapabilityXml(nullptr, &size));
    ASSERT_GT(size, 2000u);

    // The buffer is one byte larger than needed, so the copy below also shows that the size is
    // rewritten to the bytes copied rather than left at the capacity.
    std::string bytes(size + 1, '\0');
    DWORD tooSmall = size - 1;
    // A buffer one byte short must fail outright with E_FAIL.
    EXPECT_EQ(E_FAIL, LoadDefaultCapabilityXml(&bytes[0], &tooSmall));

    DWORD bufferSize = size + 1;
    ASSERT_EQ(S_OK, LoadDefaultCapabilityXml(&bytes[0], &bufferSize));
    // bufferSize drops from size + 1 back to size.
    EXPECT_EQ(size, bufferSize);
    // Dropping the spare byte keeps find and the scan below inside the document bytes.
    bytes.resize(size);
    // A result of 0 means the declaration, with its CR LF, starts at the very first byte.
    EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // CR LF line ends throughout, and the namespace the parser accepts.
    size_t lineFeeds = 0;
    size_t crLfs = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        ++lineFeeds;
        // The i > 0 check avoids reading before the start if the document opens with a line feed.
        if (i > 0 && bytes[i - 1] == '\r') ++crLfs;
    }
    EXPECT_GT(lineFeeds, 50u);
    // Equal counts mean every line feed follows a carriage return; for example, 60 and 60 pass but
    // 60 and 59 fail.
    EXPECT_EQ(lineFeeds, crLfs);
    EXPECT_NE(std::string::npos,
              bytes.find("xmlns=\"" + std::string(QB_CAPABILITY_NAMESPACE_URI) + "\""));
    // The tt prefix is bound to the capability namespace URI plus the application path.
    EXPECT_NE(std::string::npos,
              bytes.find("xmlns:tt=\"" + std::string(QB_CAPABILITY_NAMESPACE_URI) +
                         "/Applications/Ravelin\""));

    // With no size pointer there is nowhere to report the size, so the call fails.
    EXPECT_EQ(E_FAIL, LoadDefaultCapabilityXml(nullptr, nullptr));
}

class DefaultCapabilityTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        // ParseDocument returns an HRESULT together with an owning capability pointer.
        ParseResult result = ParseDocument(LoadDefaultDocument());
        ASSERT_EQ(S_OK, result.hr);
        ASSERT_TRUE(result.capability);
        capability_ = std::move(result.capability);
    }
    // The EXPECT records a failure but still returns whatever was collected, so a bad return code
    // does not hide the list comparison.
    Strings Extensions(int type, int filter = CTNDevCapability::kDeviceFormats) {
        Strings extensions;
        EXPECT_EQ(0, capability_->GetExtensions(extensions, type, filter));
        return extensions;
    }
    Strings MimeTypes(int type) {
        Strings mimeTypes;
        EXPECT_EQ(0, capability_->GetMimeTypes(mimeTypes, type, CTNDevCapability::kDeviceFormats));
        return mimeTypes;
    }

    std::unique_ptr<CTNDevCapability> capability_;
};

TEST_F(DefaultCapabilityTest, ExtensionsAndMimeTypesInDocumentOrder) {
    EXPECT_EQ((Strings{L"jpg"}), Extensions(CTNDevCapability::kImage));
    EXPECT_EQ((Strings{L"mp3", L"mp4", L"m4a", L"wma"}), Extensions(CTNDevCapability::kAudio));
    EXPECT_EQ((Strings{L"mp4", L"wmv", L"avi"}), Extensions(CTNDevCapability::kVideo));
    EXPECT_EQ(Strings{}, Extensions(CTNDevCapability::kFile));
    // The audio formats exist only as device formats, so the feed filter yields nothing.
    EXPECT_EQ(Strings{}, Extensions(CTNDevCapability::kAudio, CTNDevCapability::kFeedFormats));
    // There are five MIME types against four extensions because wma maps to both audio/wma and
    // audio/x-ms-wma.
    EXPECT_EQ((Strings{L"audio/mp3", L"audio/mp4", L"audio/m4a", L"audio/wma", L"audio/x-ms-wma"}),
              MimeTypes(CTNDevCapability::kAudio));
    EXPECT_EQ((Strings{L"video/mp4", L"video/x-ms-wmv", L"video/avi"}),
              MimeTypes(CTNDevCapability::kVideo));
    EXPECT_EQ((Strings{L"image/jpeg"}), MimeTypes(CTNDevCapability::kImage));

    // Results are appended to what the list holds.
    Strings extensions{L"keep"};
    EXPECT_EQ(0, capability_->GetExtensions(extensions, CTNDevCapability::kImage,
                                            CTNDevCapability::kDeviceFormats));
    // The existing entry stays first and the result follows it.
    EXPECT_EQ((Strings{L"keep", L"jpg"}), extensions);
}

TEST_F(DefaultCapabilityTest, FormatQueries) {
    EXPECT_FALSE(capability_->HasAnyFeedFormat());
    EXPECT_TRUE(capability_->HasFormats(CTNDevCapability::kVideo, CTNDevCapability::kDeviceFormats));
    EXPECT_FALSE(capability_->HasFormats(CTNDevCapability::kFile, CTNDevCapability::kDeviceFormats));
    // Uppercase MP3 matches the lowercase document entry, so the extension check ignores case.
    EXPECT_TRUE(capability_->IsExtensionPlayable(L"MP3", CTNDevCapability::kAudio,
                                                 CTNDevCapability::kDeviceFormats));
    EXPECT_FALSE(capability_->IsExtensionPlayable(L"jpg", CTNDevCapability::kAudio,
                                                  CTNDevCapability::kDeviceFormats));
    // The same extension is not playable under the feed filter.
    EXPECT_FALSE(capability_->IsExtensionPlayable(L"mp3", CTNDevCapability::kAudio,
                                                  CTNDevCapability::kFeedFormats));
}

TEST_F(DefaultCapabilityTest, FoldersAndDepths) {
    struct FolderCase {
        int folderType;
        int pathResult;
        const wchar_t* path;
        int depth;
    };
    // A pathResult of -1 means the type has no path and the output must stay unchanged, while the
    // depth is still reported, as 1 for the feed types.
    const FolderCase cases[] = {
        {CTNDevCapability::kFolderCamera, 0, L"\\DCIM\\", 1},
        {CTNDevCapability::kFolderImage, 0, L"\\PICTURE\\", 7},
        {CTNDevCapability::kFolderVideo, 0, L"\\VIDEO\\", 7},
        {CTNDevCapability::kFolderSound, 0, L"\\MUSIC\\", 7},
        {CTNDevCapability::kFolderFeeds, -1, L"", 1},
        {CTNDevCapability::kFolderFeedSound, -1, L"", 1},
        {CTNDevCapability::kFolderFeedVideo, -1, L"", 1},
        {CTNDevCapability::kFolderFeedImage, -1, L"", 1},
    };
    for (const FolderCase& testCase : cases) {
        // Each failure is labelled with the folder type it came from.
        SCOPED_TRACE(testCase.folderType);
        // The sentinel shows whether a failing call wrote to the output.
        std::wstring path = L"untouched";
        EXPECT_EQ(testCase.pathResult, capability_->GetFolderPath(path, testCase.folderType));
        EXPECT_EQ(testCase.pathResult == 0 ? testCase.path : L"untouched", path);
        // A sentinel of -5 proves that the depth is actually written.
        int depth = -5;
        EXPECT_EQ(0, capability_->GetFolderDepth(depth, testCase.folderType));
        EXPECT_EQ(testCase.depth, depth);
    }
    std::wstring path;
    int depth = 0;
    // Folder types 8 and -1 are rejected by both getters.
    EXPECT_EQ(-1, capability_->GetFolderPath(path, 8));
    EXPECT_EQ(-1, capability_->GetFolderPath(path, -1));
    EXPECT_EQ(-1, capability_->GetFolderDepth(depth, 8));
    EXPECT_EQ(-1, capability_->GetFolderDepth(depth, -1));

    // No PlaybackCapabilities names a target, so no extension has a target folder.
    int folderType = 99;
    EXPECT_EQ(-1, capability_->GetTargetFolder(folderType, L"mp3", CTNDevCapability::kAudio,
                                               CTNDevCapability::kDeviceFormats));
    // A failed lookup leaves the output value as it was.
    EXPECT_EQ(99, folderType);
    EXPECT_EQ(-1, capability_->GetFolderPathFor(path, L"mp3", CTNDevCapability::kAudio,
                                                CTNDevCapability::kDeviceFormats));
    EXPECT_EQ(-1, capability_->GetFolderDepthFor(depth, L"mp3", CTNDevCapability::kAudio,
                                                 CTNDevCapability::kDeviceFormats));
}

TEST_F(DefaultCapabilityTest, AnalysisFeatureAndNamespace) {
    EXPECT_TRUE(capability_->HasRavelinEntry());
    EXPECT_TRUE(capability_->IsRavelinEnabled());
    std::wstring version;
    EXPECT_EQ(0, capability_->GetRavelinVersion(version));
    EXPECT_EQ(L"1.0", version);
    EXPECT_TRUE(capability_->IsKnownNamespace());
    EXPECT_EQ(kCapabilityNamespaceUri,
              capability_->GetProperty(CTNDevCapability::kPropNamespace, L""));
    // The loop relies on the property ids from kPropModel to kPropBrand being contiguous.
    for (int id = CTNDevCapability::kPropModel; id <= CTNDevCapability::kPropBrand; ++id) {
        EXPECT_FALSE(capability_->HasProperty(id)) << id;
    }
}

TEST_F(DefaultCapabilityTest, PlaybackRecordOfAnExtension) {
    // The record starts non-null so the second call can show it being reset.
    auto record = std::make_unique<CTNDevCapability::CPlaybackCapability>();
    // The uppercase M4A finds one record that covers both m4a and mp4, with the matching MIME
    // types.
    ASSERT_EQ(0, capability_->GetPlaybackCapabilityFor(record, L"M4A", CTNDevCapability::kAudio,
                                                       CTNDevCapability::kDeviceFormats));
    ASSERT_TRUE(record);
    EXPECT_EQ((std::set<std::wstring>{L"m4a", L"mp4"}), record->extensions);
    EXPECT_EQ((std::set<std::wstring>{L"audio/m4a", L"audio/mp4"}), record->mimeTypes);
    EXPECT_TRUE(record->codecs.empty());
    EXPECT_FALSE(record->audio);
    EXPECT_FALSE(record->video);
    EXPECT_FALSE(record->image);

    // With the extra argument 1, the lookup fails and clears the record pointer.
    EXPECT_EQ(-1, capability_->GetPlaybackCapability(record, L"m4a", CTNDevCapability::kAudio, 1,
                                                      CTNDevCapability::kDeviceFormats));
    EXPECT_FALSE(record);
}

TEST_F(DefaultCapabilityTest, ParserBuildsOneRecordPerPlaybackElement) {
    // The static_cast assumes the parser builds a CTNDevCapabilityImpl, which exposes the per-type
    // record lists.
    auto& impl = static_cast<CTNDevCapabilityImpl&>(*capability_);
    EXPECT_EQ(1u, impl.GetPlaybackCapabilities(CTNDevCapability::kImage).size());
    // The size is ASSERTed because index 2 is read below.
    ASSERT_EQ(3u, impl.GetPlaybackCapabilities(CTNDevCapability::kAudio).size());
    ASSERT_EQ(3u, impl.GetPlaybackCapabilities(CTNDevCapability::kVideo).size());
    EXPECT_TRUE(impl.GetPlaybackCapabilities(CTNDevCapability::kFile).empty());
    // The third audio record holds only wma, showing that records keep the document order.
    EXPECT_EQ((std::set<std::wstring>{L"wma"}),
              impl.GetPlaybackCapabilities(CTNDevCapability::kAudio)[2]->extensions);
    EXPECT_EQ((std::set<std::wstring>{L"video/avi"}),
              impl.GetPlaybackCapabilities(CTNDevCapability::kVideo)[2]->mimeTypes);
}

}  // namespace
