/*
 * Speaks the player's vendor MTP operations through the WPD MTP extension commands. Each request
 * is a values object whose category and command id NewCommand sets, sent by Send, which turns the
 * driver's HRESULT in the results into the call's result. An operation with data goes in a fixed
 * order: StartOperation begins it, TransferOf reads its transfer context and data size, ReadAndEnd
 * reads the data, and EndTransfer closes the data phase. GetMtpDeviceInfo and
 * SendMtpUpdateOperation run that order for the device-info and start-update opcodes.
 */
#include "firmware/MtpVendorCommands.h"

#include <cstring>
#include <initializer_list>

#include "library/device/WpdClassCache.h"
#include "library/util/ScopedCom.h"
#include "platform/wpd/WpdMtpExtensions.h"

namespace {

// The class cache fills the smart pointer's slot through Receive.
template <class T>
HRESULT CreateInstance(REFCLSID clsid, REFIID iid, CScopedComPtr<T>* object) {
    return CWpdClassCache::Create(clsid, iid, reinterpret_cast<void**>(object->Receive()));
}

// Every command here is in the MTP vendor operations category; callers check the result before
// using parameters, which may be half filled after a failure.
HRESULT NewCommand(DWORD commandId, CScopedComPtr<IPortableDeviceValues>* parameters) {
    HRESULT hr = CreateInstance(CLSID_PortableDeviceValues, IID_IPortableDeviceValues, parameters);
    if (SUCCEEDED(hr)) {
        hr = (*parameters)->SetGuidValue(WPD_PROPERTY_COMMON_COMMAND_CATEGORY, WPD_CATEGORY_MTP_EXT_VENDOR_OPERATIONS);
    }
    if (SUCCEEDED(hr)) hr = (*parameters)->SetUnsignedIntegerValue(WPD_PROPERTY_COMMON_COMMAND_ID, commandId);
    return hr;
}

// Sends the command; the driver's own outcome travels in the results.
HRESULT Send(IPortableDevice* device, IPortableDeviceValues* parameters,
             CScopedComPtr<IPortableDeviceValues>* results) {
    // Failure comes in two ways: SendCommand itself fails, or it succeeds and the results carry a
    // failing driver HRESULT; a results object without that entry fails as well.
    HRESULT hr = device->SendCommand(0, parameters, results->Receive());
    if (FAILED(hr)) return hr;
    HRESULT outcome = S_OK;
    hr = (*results)->GetErrorValue(WPD_PROPERTY_COMMON_HRESULT, &outcome);
    return FAILED(hr) ? hr : outcome;
}

// The "execute with data to read" command expects a data phase from the device, which the caller
// must then read or end. The opcode goes in as an unsigned integer, followed by kFirstParam and
// kSecondParam as VT_UI4 values in that order.
HRESULT StartOperation(IPortableDevice* device, WORD opcode, CScopedComPtr<IPortableDeviceValues>* results) {
    CScopedComPtr<IPortableDeviceValues> parameters;
    CScopedComPtr<IPortableDevicePropVariantCollection> params;
    HRESULT hr = NewCommand(WPD_COMMAND_ID_MTP_EXT_EXECUTE_COMMAND_WITH_DATA_TO_READ, &parameters);
    if (SUCCEEDED(hr)) hr = parameters->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_OPERATION_CODE, opcode);
    if (SUCCEEDED(hr)) {
        hr = CreateInstance(CLSID_PortableDevicePropVariantCollection, IID_IPortableDevicePropVariantCollection,
                            &params);
    }
    // hr is checked first in each pass, so any failure before the loop, including a failed
    // collection, never reaches params.
    for (DWORD value : {mtpvendor::kFirstParam, mtpvendor::kSecondParam}) {
        if (FAILED(hr)) break;
        PROPVARIANT param;
        PropVariantInit(&param);
        // A VT_UI4 value holds no memory, so nothing needs clearing after Add.
        param.vt = VT_UI4;
        param.ulVal = value;
        hr = params->Add(&param);
    }
    if (SUCCEEDED(hr)) {
        hr = parameters->SetIPortableDevicePropVariantCollectionValue(WPD_PROPERTY_MTP_EXT_OPERATION_PARAMS,
                                                                     params.Get());
    }
    if (FAILED(hr)) return hr;
    return Send(device, parameters.Get(), results);
}

// Ends the data phase of a started operation: until then the player takes no other operation.
HRESULT EndTransfer(IPortableDevice* device, const wchar_t* context, ULONG* response) {
    *response = 0;
    // response stays 0 unless every step succeeds; callers compare it with kMtpResponseOk.
    CScopedComPtr<IPortableDeviceValues> parameters;
    CScopedComPtr<IPortableDeviceValues> results;
    HRESULT hr = NewCommand(WPD_COMMAND_ID_MTP_EXT_END_DATA_TRANSFER, &parameters);
    if (SUCCEEDED(hr)) hr = parameters->SetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, context);
    if (SUCCEEDED(hr)) hr = Send(device, parameters.Get(), &results);
    if (SUCCEEDED(hr)) hr = results->GetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_RESPONSE_CODE, response);
    return hr;
}

// The transfer context of a started operation and how much data it has for the caller.
HRESULT TransferOf(IPortableDeviceValues* results, LPWSTR* context, ULONGLONG* totalSize) {
    *context = nullptr;
    *totalSize = 0;
    // context is task memory that the caller frees with CoTaskMemFree, also when the size read
    // after it fails.
    HRESULT hr = results->GetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, context);
    if (SUCCEEDED(hr)) hr = results->GetUnsignedLargeIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_TOTAL_DATA_SIZE,
                                                                  totalSize);
    return hr;
}

// Runs the data phase of a started operation and ends it; data gets what the device sent.
HRESULT ReadAndEnd(IPortableDevice* device, const wchar_t* context, ULONGLONG totalSize, BYTE** data,
                   DWORD* dataSize) {
    CScopedComPtr<IPortableDeviceValues> parameters;
    CScopedComPtr<IPortableDeviceValues> results;
    HRESULT hr = NewCommand(WPD_COMMAND_ID_MTP_EXT_READ_DATA, &parameters);
    if (FAILED(hr)) return hr;
    // The device says how much it sends; only the part the reply can hold is asked for.
    const DWORD toRead = static_cast<DWORD>(totalSize < mtpvendor::kDeviceInfoSize ? totalSize
                                                                                   : mtpvendor::kDeviceInfoSize);
    // The zeroed buffer only gives the size of the read; the values object keeps its own copy, so
    // the buffer is freed at once.
    BYTE* buffer = static_cast<BYTE*>(CoTaskMemAlloc(toRead));
    if (!buffer) return E_OUTOFMEMORY;
    memset(buffer, 0, toRead);
    hr = parameters->SetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, context);
    if (SUCCEEDED(hr)) hr = parameters->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_NUM_BYTES_TO_READ, toRead);
    if (SUCCEEDED(hr)) hr = parameters->SetBufferValue(WPD_PROPERTY_MTP_EXT_TRANSFER_DATA, buffer, toRead);
    CoTaskMemFree(buffer);
    if (SUCCEEDED(hr)) hr = Send(device, parameters.Get(), &results);
    // A missing data entry is not an error here: data comes back null with size 0, which
    // GetMtpDeviceInfo turns into E_UNEXPECTED.
    if (SUCCEEDED(hr) && FAILED(results->GetBufferValue(WPD_PROPERTY_MTP_EXT_TRANSFER_DATA, data, dataSize))) {
        *data = nullptr;
        *dataSize = 0;
    }

    // The data phase is ended even when the read failed. The read's error wins over the end's, and
    // a completed read still fails when the response code is not kMtpResponseOk.
    ULONG response = 0;
    const HRESULT ended = EndTransfer(device, context, &response);
    if (FAILED(hr)) return hr;
    if (FAILED(ended)) return ended;
    return response == kMtpResponseOk ? S_OK : E_FAIL;
}

}  // namespace

// description must hold kDescriptionChars wide characters. It is empty on any failure, and also
// when the device gives no text though the result is S_OK.
HRESULT GetVendorExtensionDescription(IPortableDevice* device, wchar_t* description) {
    description[0] = L'\0';
    CScopedComPtr<IPortableDeviceValues> parameters;
    CScopedComPtr<IPortableDeviceValues> results;
    HRESULT hr = NewCommand(WPD_COMMAND_ID_MTP_EXT_GET_VENDOR_EXTENSION_DESCRIPTION, &parameters);
    if (SUCCEEDED(hr)) hr = Send(device, parameters.Get(), &results);
    LPWSTR text = nullptr;
    if (SUCCEEDED(hr)) hr = results->GetStringValue(WPD_PROPERTY_MTP_EXT_VENDOR_EXTENSION_DESCRIPTION, &text);
    if (FAILED(hr)) return hr;
    if (text) {
        // wcsncpy leaves a string that fills the limit unterminated, hence the explicit
        // terminator.
        wcsncpy(description, text, mtpvendor::kDescriptionChars - 1);
        description[mtpvendor::kDescriptionChars - 1] = L'\0';
    }
    CoTaskMemFree(text);
    return S_OK;
}

// count receives the number the device reports, which may exceed kMaxOpcodes; only the first
// kMaxOpcodes entries are written, and an entry that cannot be read or is not VT_UI4 stays 0.
HRESULT GetSupportedVendorOpcodes(IPortableDevice* device, WORD* opcodes, DWORD* count) {
    *count = 0;
    CScopedComPtr<IPortableDeviceValues> parameters;
    CScopedComPtr<IPortableDeviceValues> results;
    CScopedComPtr<IPortableDevicePropVariantCollection> codes;
    HRESULT hr = NewCommand(WPD_COMMAND_ID_MTP_EXT_GET_SUPPORTED_VENDOR_OPCODES, &parameters);
    if (SUCCEEDED(hr)) hr = Send(device, parameters.Get(), &results);
    if (SUCCEEDED(hr)) {
        hr = results->GetIPortableDevicePropVariantCollectionValue(WPD_PROPERTY_MTP_EXT_VENDOR_OPERATION_CODES,
                                                                   codes.Receive());
    }
    if (SUCCEEDED(hr)) hr = codes->GetCount(count);
    if (FAILED(hr)) return hr;
    for (DWORD i = 0; i < *count && i < mtpvendor::kMaxOpcodes; ++i) {
        PROPVARIANT code;
        PropVariantInit(&code);
        opcodes[i] = 0;
        if (SUCCEEDED(codes->GetAt(i, &code)) && code.vt == VT_UI4) opcodes[i] = static_cast<WORD>(code.ulVal);
        PropVariantClear(&code);
    }
    return S_OK;
}

// reply must hold kDeviceInfoSize bytes; replyLength gets the bytes received, capped at that size.
// The result is S_OK with data, 1 when the device has none, or a failure.
HRESULT GetMtpDeviceInfo(IPortableDevice* device, BYTE* reply, size_t* replyLength) {
    *replyLength = 0;
    CScopedComPtr<IPortableDeviceValues> results;
    HRESULT hr = StartOperation(device, mtpvendor::kGetDeviceInfo, &results);
    if (FAILED(hr)) return hr;
    LPWSTR context = nullptr;
    ULONGLONG totalSize = 0;
    hr = TransferOf(results.Get(), &context, &totalSize);
    BYTE* data = nullptr;
    DWORD dataSize = 0;
    // An empty data phase is ended too, and hr becomes 1: a success, but not S_OK, so ReadAndEnd
    // is skipped and IsPlayer treats the device as no player.
    if (SUCCEEDED(hr) && totalSize == 0) {
        ULONG response = 0;
        EndTransfer(device, context ? context : L"", &response);
        hr = 1;
    }
    if (hr == S_OK) hr = ReadAndEnd(device, context ? context : L"", totalSize, &data, &dataSize);
    CoTaskMemFree(context);
    if (hr == S_OK && !data) hr = E_UNEXPECTED;
    if (hr == S_OK) {
        *replyLength = dataSize < mtpvendor::kDeviceInfoSize ? dataSize : mtpvendor::kDeviceInfoSize;
        memcpy(reply, data, *replyLength);
    }
    CoTaskMemFree(data);
    return hr;
}

// The result is StartOperation's alone.
HRESULT SendMtpUpdateOperation(IPortableDevice* device) {
    CScopedComPtr<IPortableDeviceValues> results;
    const HRESULT hr = StartOperation(device, mtpvendor::kStartUpdate, &results);
    if (FAILED(hr)) return hr;
    // Nothing is read, but the data phase is closed: the rescans that follow send operations of
    // their own. The player may be restarting already, so the end's outcome tells nothing.
    LPWSTR context = nullptr;
    ULONGLONG totalSize = 0;
    // Without a context there is no data phase to end.
    if (SUCCEEDED(TransferOf(results.Get(), &context, &totalSize)) && context) {
        ULONG response = 0;
        EndTransfer(device, context, &response);
    }
    CoTaskMemFree(context);
    return hr;
}
