/*
 * Sends SCSI commands that take data in from the device to a volume opened by drive letter,
 * through the direct pass-through control code. BuildPassThroughRequest lays out one request
 * buffer; ExecuteScsiPassThrough sends it and picks the sense key, additional code and qualifier
 * out of the returned sense data. CWin32ScsiPort owns the volume handle and forwards to those
 * functions.
 */
#include "firmware/Win32ScsiPort.h"

#include <winioctl.h>

#include "library/device/UsbTopology.h"

#include <cstring>

namespace {

constexpr UCHAR kTargetId = 1;
// Covers byte 13, the last sense byte read below.
constexpr UCHAR kSenseInfoLength = 18;
constexpr ULONG kTimeoutSeconds = 10;
constexpr UCHAR kDataIn = 1;  // SCSI_IOCTL_DATA_IN
constexpr size_t kSenseKeyByte = 2;
constexpr size_t kAdditionalCodeByte = 12;
constexpr size_t kQualifierByte = 13;

#if defined(__i386__)
// The layout the shipped 32-bit library sends: 44-byte header, sense data at 48, 80 bytes in all.
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "32-bit pass-through header");
static_assert(offsetof(ScsiPassThroughRequest, sense) == 48, "sense data at 48");
static_assert(sizeof(ScsiPassThroughRequest) == 80, "80-byte request");
#endif

}  // namespace

void BuildPassThroughRequest(const BYTE* cdb, BYTE cdbLength, BYTE* data, DWORD dataLength,
                             ScsiPassThroughRequest* request) {
    memset(request, 0, sizeof(*request));
    SCSI_PASS_THROUGH_DIRECT& header = request->header;
    header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    header.PathId = 0;
    header.TargetId = kTargetId;
    header.Lun = 0;
    // A CDB longer than the header's 16-byte field is cut, so memcpy never writes past Cdb.
    if (cdbLength > sizeof(header.Cdb)) cdbLength = sizeof(header.Cdb);
    header.CdbLength = cdbLength;
    header.SenseInfoLength = kSenseInfoLength;
    header.DataIn = kDataIn;
    header.DataTransferLength = dataLength;
    header.DataBuffer = data;
    header.TimeOutValue = kTimeoutSeconds;
    // The offset counts from the start of the whole request, which is why header and sense share
    // one buffer sent both in and out.
    header.SenseInfoOffset = offsetof(ScsiPassThroughRequest, sense);
    memcpy(header.Cdb, cdb, cdbLength);
}

HRESULT ExecuteScsiPassThrough(HANDLE volume, const BYTE* cdb, BYTE cdbLength, BYTE* data, DWORD dataLength,
                               ScsiSense* sense, DWORD* transferred) {
    if (transferred) *transferred = 0;
    // transferred is already 0 and sense is left unwritten when there is no volume.
    if (volume == nullptr || volume == INVALID_HANDLE_VALUE) return E_INVALIDARG;
    ScsiPassThroughRequest request;
    BuildPassThroughRequest(cdb, cdbLength, data, dataLength, &request);
    DWORD returned = 0;
    const BOOL sent = DeviceIoControl(volume, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof(request), &request,
                                      sizeof(request), &returned, nullptr);
    // The request was zeroed when built, so a call that wrote no sense reports zeros; sent being
    // false still makes the result E_FAIL.
    ScsiSense answer;
    answer.senseKey = request.sense[kSenseKeyByte];
    answer.additionalCode = request.sense[kAdditionalCodeByte];
    answer.qualifier = request.sense[kQualifierByte];
    if (sense) *sense = answer;
    // The driver writes back how much came in; it may not claim more than the buffer holds.
    if (transferred && sent) {
        const DWORD count = request.header.DataTransferLength;
        *transferred = count < dataLength ? count : dataLength;
    }
    // Any sense key other than 0 gives E_FAIL, even when data came in.
    return sent && answer.senseKey == 0 ? S_OK : E_FAIL;
}

CWin32ScsiPort::CWin32ScsiPort(wchar_t driveLetter) {
    // A failed open leaves INVALID_HANDLE_VALUE, which IsOpen and ExecuteScsiPassThrough both
    // check.
    const wchar_t path[] = {L'\\', L'\\', L'.', L'\\', driveLetter, L':', L'\0'};
    volume_ = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
}

CWin32ScsiPort::~CWin32ScsiPort() {
    if (IsOpen()) CloseHandle(volume_);
}

bool CWin32ScsiPort::IsOpen() const { return volume_ != INVALID_HANDLE_VALUE && volume_ != nullptr; }

HRESULT CWin32ScsiPort::Execute(const BYTE* cdb, BYTE cdbLength, BYTE* data, DWORD dataLength, ScsiSense* sense,
                                DWORD* transferred) {
    return ExecuteScsiPassThrough(volume_, cdb, cdbLength, data, dataLength, sense, transferred);
}

bool CWin32ScsiPort::GetDeviceNumber(DWORD* number) {
    CWin32UsbTopology topology;
    return topology.GetDeviceNumber(volume_, number);
}

bool CWin32ScsiPort::Flush() { return FlushFileBuffers(volume_) != FALSE; }
