/*
 * Runs movie conversion as a stage of the content pipeline, on a worker thread of its own. Items
 * posted with skip set to 1 are queued for the worker, which converts each into a WMV working copy
 * in the user data folder and then forwards it; every other item goes to AddContent without
 * conversion. The converter's start, progress and end callbacks reach the listener only while the
 * stage accepts work. Sources that fail are kept in a failed list and an unsupported list, both
 * guarded by listLock_ and handed out as copies.
 */
#include "library/media/convert/MovieConvertManager.h"

#include <cwchar>

#include "library/content/GuidString.h"
#include "library/media/convert/MovieOutputName.h"
#include "library/media/convert/QBCONVMovie.h"
#include "library/util/DataFolders.h"
#include "library/util/FileSystem.h"
#include "library/util/SettingNames.h"
#include "library/util/Settings.h"
#include "platform/dshow/DShow.h"

namespace {

// The file type of ".wmv" files.
constexpr uint32_t kWmvFileType = 18;
constexpr uint32_t kSmallBoxWidth = 320;
constexpr uint32_t kSmallBoxHeight = 240;
constexpr uint32_t kAudioBitrate = 128000;
constexpr uint32_t kSmallVideoBitrate = 768000;
constexpr uint32_t kLargeVideoBitrate = 1536000;

// Graph results that mean the player-side format cannot be made from this movie.
bool IsUnsupportedFormat(HRESULT hr) {
    // Two of these are success codes. ConvertContent takes any result other than S_OK as a
    // failure, so a movie rendered without its video or audio is listed as unsupported when it is
    // recorded.
    switch (hr) {
    case VFW_E_UNSUPPORTED_STREAM:
    case VFW_S_VIDEO_NOT_RENDERED:
    case VFW_S_AUDIO_NOT_RENDERED:
    case VFW_E_CANNOT_CONNECT:
    case VFW_E_UNSUPPORTED_AUDIO:
    case VFW_E_UNSUPPORTED_VIDEO:
        return true;
    default:
        return false;
    }
}

}  // namespace

CMovieConvertManager::CMovieConvertManager() : CMovieConvertManager(nullptr) {}

// An injected converter is used as given and is not given this object as its listener; only the
// default platform converter reports its callbacks here.
CMovieConvertManager::CMovieConvertManager(std::unique_ptr<IQBCONVMovie> converter) {
    if (converter) {
        converter_ = std::move(converter);
    } else {
        std::unique_ptr<CQBCONVMovie> platform(new CQBCONVMovie());
        platform->SetListener(this);
        converter_.reset(platform.release());
    }
    // A failure shows in every conversion, which is then listed as failed.
    converter_->Initialize();
}

CMovieConvertManager::~CMovieConvertManager() {
    // The worker may be inside a conversion: end it before the converter goes.
    converter_->Abort();
    Stop();
    converter_.reset();
}

// Only items marked skip == 1 enter the worker's queue; a null item or any other item is handed to
// AddContent unconverted.
void CMovieConvertManager::PostContent(CTNContent* content) {
    if (content != nullptr && content->skip == 1) {
        CRunnableTNContentHandler::PostContent(content);
    } else {
        AddContent(content);
    }
}

// Aborting the converter ends a conversion already running on the worker; its Start returns, and
// ConvertContent then drops the output.
void CMovieConvertManager::Cancel() {
    CRunnableTNContentHandler::Cancel();
    converter_->Abort();
}

void CMovieConvertManager::SetOutputSize(uint32_t width, uint32_t height) {
    converter_->SetAudioBitrate(kAudioBitrate);
    DWORD smallSize = 0;
    uint32_t boxWidth = width;
    uint32_t boxHeight = height;
    // For example, 640 by 480 exceeds the small box, so the box stays 640 by 480 and the video
    // rate is 1536000, while 320 by 240 keeps 768000. When the size setting reads 1, the box and
    // rate become 320 by 240 and 768000 whatever was asked. Audio is always 128000.
    uint32_t videoBitrate = width > kSmallBoxWidth || height > kSmallBoxHeight ? kLargeVideoBitrate : kSmallVideoBitrate;
    if (ReadSetting(settings::kMovieConvertSize, &smallSize) && smallSize == 1) {
        boxWidth = kSmallBoxWidth;
        boxHeight = kSmallBoxHeight;
        videoBitrate = kSmallVideoBitrate;
    }
    converter_->SetOutputSize(boxWidth, boxHeight);
    converter_->SetVideoBitrate(videoBitrate);
}

std::vector<std::wstring> CMovieConvertManager::GetFailedList() {
    CScopedLock lock(listLock_);
    return failed_;
}

std::vector<std::wstring> CMovieConvertManager::GetUnsupportedList() {
    CScopedLock lock(listLock_);
    return unsupported_;
}

void CMovieConvertManager::ClearFailedList() {
    CScopedLock lock(listLock_);
    failed_.clear();
}

void CMovieConvertManager::ClearUnsupportedList() {
    CScopedLock lock(listLock_);
    unsupported_.clear();
}

CMovieConvertManager::IListener* CMovieConvertManager::ReportTarget() const {
    if (listener_ == nullptr || !IsAccepting()) return nullptr;
    return listener_;
}

void CMovieConvertManager::OnStart(const wchar_t* source) {
    if (IListener* target = ReportTarget()) target->OnConvertStart(GetFileNameFromPath(source));
}

void CMovieConvertManager::OnProgress(const wchar_t* source, int32_t percent) {
    // A cancel whose abort reached the converter before the run reset it would be lost: the run
    // itself, once it reports, is stopped while the stage is cancelled.
    if (!IsAccepting()) converter_->Abort();
    if (IListener* target = ReportTarget()) target->OnConvertProgress(GetFileNameFromPath(source), percent);
}

void CMovieConvertManager::OnComplete(const wchar_t* source) {
    if (IListener* target = ReportTarget()) target->OnConvertEnd(GetFileNameFromPath(source));
}

void CMovieConvertManager::OnError(const wchar_t* source) {
    if (IListener* target = ReportTarget()) target->OnConvertEnd(GetFileNameFromPath(source));
}

void CMovieConvertManager::OnNotify(int32_t) {}

void CMovieConvertManager::ProcessContent(CTNContent* content) { ConvertContent(content); }

void CMovieConvertManager::OnThreadStart() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void CMovieConvertManager::OnThreadEnd() { CoUninitialize(); }

void CMovieConvertManager::ConvertContent(CTNContent* content) {
    if (content != nullptr) {
        const std::wstring source = content->tempPath.empty() ? content->sourcePath : content->tempPath;
        std::wstring output;
        std::wstring guid;
        // When no GUID can be made, the output stays empty and the item is forwarded with its
        // fields untouched.
        if (CreateGuidString(&guid)) output = GetUserDataFolder() + guid + L".wmv";
        if (!source.empty() && !output.empty() && IsAccepting()) {
            HRESULT hr = converter_->Start(source.c_str(), output.c_str());
            // Cancelled while it converted: the movie is dropped, so is its output.
            if (hr == S_OK && !IsAccepting()) hr = S_FALSE;
            if (hr == S_OK) {
                content->SetWorkingCopy(output);
                content->fileType = kWmvFileType;
                content->relativePath = ConvertedRelativePath(content->relativePath);
                content->skip = 0;
            } else {
                // An aborted or failed conversion leaves a partial file nobody will transfer.
                DeleteFileW(output.c_str());
                // S_FALSE, an aborted run, is neither listed nor passed on. Any other failure
                // either lets the item go on unconverted, when passUnconverted is 1, or is
                // recorded.
                if (hr != S_FALSE) {
                    if (content->passUnconverted == 1) {
                        content->skip = 0;
                    } else {
                        RecordFailure(*content, hr);
                    }
                }
            }
        }
    }
    // Reached on every path, including a null or unconverted item, so the worker always moves on
    // from its current item.
    ForwardCurrent();
}

void CMovieConvertManager::RecordFailure(const CTNContent& content, HRESULT hr) {
    std::wstring entry = content.sourcePath;
    DWORD logging = 0;
    if (ReadSetting(settings::kMovieConvertLogging, &logging) && logging == 1) {
        wchar_t code[16];
        // With logging set to 1 the code is appended, so E_FAIL gives "path : 0x80004005". That is
        // at most 13 characters plus the terminator, which fits the 16-character buffer.
        swprintf(code, 16, L" : 0x%x", static_cast<unsigned>(hr));
        entry += code;
    }
    CScopedLock lock(listLock_);
    (IsUnsupportedFormat(hr) ? unsupported_ : failed_).push_back(entry);
}
