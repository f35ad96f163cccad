/*
 * Answers the driver commands of the MTP vendor-operation category for one connection to a
 * simulated player. Execute checks the category, makes a results bag, dispatches on the command id
 * and stores the handler's outcome in that bag. Describe and ListOpcodes only read the player's
 * vendor config. An operation with data to read needs Start, then any number of Read calls, then
 * End, all with the context string that Start returned. The pending bytes, read offset, response
 * code and context live in this object, while the player's open-data-phase flag lives in
 * CSimulatedPlayers and makes a second Start on that player answer busy.
 */
#include "standins/wpd/CStandinVendorCommands.h"

#include "platform/wpd/WpdMtpExtensions.h"
#include "standins/wpd/CSimulatedPlayers.h"
#include "standins/wpd/CStandinPropVariantCollection.h"
#include "standins/wpd/CStandinValues.h"

namespace standin {

namespace {

// Get Device Info: the operation whose data phase carries the player's identity.
constexpr DWORD kGetDeviceInfoOpcode = 0x9401;
// Operations carry at most five parameters in MTP.
constexpr DWORD kMaxOperationParams = 5;

// Collects the operation's parameters as 32-bit values, giving none when the property is missing
// and looking at the first five entries at most. An entry that GetAt fails on or that is not
// VT_UI4 is skipped rather than kept as zero, so later ones move down: entries (7, a string, 9)
// give {7, 9}.
std::vector<DWORD> OperationParams(IPortableDeviceValues* parameters) {
    std::vector<DWORD> params;
    CScopedComPtr<IPortableDevicePropVariantCollection> collection;
    if (FAILED(parameters->GetIPortableDevicePropVariantCollectionValue(WPD_PROPERTY_MTP_EXT_OPERATION_PARAMS,
                                                                        collection.Receive()))) {
        return params;
    }
    DWORD count = 0;
    // If GetCount fails, count stays 0 and the list is empty.
    collection->GetCount(&count);
    for (DWORD i = 0; i < count && i < kMaxOperationParams; ++i) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(collection->GetAt(i, &value)) && value.vt == VT_UI4) params.push_back(value.ulVal);
        PropVariantClear(&value);
    }
    return params;
}

}  // namespace

HRESULT CStandinVendorCommands::Execute(const std::wstring& device, IPortableDeviceValues* parameters,
                                        IPortableDeviceValues** results) {
    if (!parameters || !results) return E_POINTER;
    *results = nullptr;
    GUID category = GUID_NULL;
    ULONG commandId = 0;
    // Any command outside the category, or one lacking a category or id, returns E_NOTIMPL with
    // *results left null.
    if (FAILED(parameters->GetGuidValue(WPD_PROPERTY_COMMON_COMMAND_CATEGORY, &category)) ||
        FAILED(parameters->GetUnsignedIntegerValue(WPD_PROPERTY_COMMON_COMMAND_ID, &commandId)) ||
        !IsEqualGUID(category, WPD_CATEGORY_MTP_EXT_VENDOR_OPERATIONS)) {
        return E_NOTIMPL;
    }
    CScopedComPtr<IPortableDeviceValues> answer;
    HRESULT hr = CStandinValues::Create(IID_IPortableDeviceValues, reinterpret_cast<void**>(answer.Receive()));
    if (FAILED(hr)) return hr;
    // An id of the category that no case handles keeps E_NOTIMPL, but unlike the check above it is
    // reported inside the results while Execute returns S_OK.
    HRESULT outcome = E_NOTIMPL;
    switch (commandId) {
        case WPD_COMMAND_ID_MTP_EXT_GET_VENDOR_EXTENSION_DESCRIPTION: outcome = Describe(device, answer.Get()); break;
        case WPD_COMMAND_ID_MTP_EXT_GET_SUPPORTED_VENDOR_OPCODES: outcome = ListOpcodes(device, answer.Get()); break;
        case WPD_COMMAND_ID_MTP_EXT_EXECUTE_COMMAND_WITHOUT_DATA_PHASE:
        case WPD_COMMAND_ID_MTP_EXT_EXECUTE_COMMAND_WITH_DATA_TO_READ:
            outcome = Start(device, commandId, parameters, answer.Get());
            break;
        case WPD_COMMAND_ID_MTP_EXT_READ_DATA: outcome = Read(parameters, answer.Get()); break;
        case WPD_COMMAND_ID_MTP_EXT_END_DATA_TRANSFER: outcome = End(parameters, answer.Get()); break;
        default: break;
    }
    // As the platform does, the driver's outcome travels in the results; SendCommand itself succeeds.
    answer->SetErrorValue(WPD_PROPERTY_COMMON_HRESULT, outcome);
    *results = answer.Detach();
    return S_OK;
}

// A device the simulated players do not know is reported as not connected.
HRESULT CStandinVendorCommands::Describe(const std::wstring& device, IPortableDeviceValues* results) {
    SimVendorConfig vendor;
    if (!CSimulatedPlayers::Instance().Vendor(device, &vendor)) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    return results->SetStringValue(WPD_PROPERTY_MTP_EXT_VENDOR_EXTENSION_DESCRIPTION,
                                   vendor.extensionDescription.c_str());
}

HRESULT CStandinVendorCommands::ListOpcodes(const std::wstring& device, IPortableDeviceValues* results) {
    SimVendorConfig vendor;
    if (!CSimulatedPlayers::Instance().Vendor(device, &vendor)) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    CScopedComPtr<IPortableDevicePropVariantCollection> codes;
    HRESULT hr = CStandinPropVariantCollection::Create(IID_IPortableDevicePropVariantCollection,
                                                       reinterpret_cast<void**>(codes.Receive()));
    if (FAILED(hr)) return hr;
    // Each 16-bit opcode is widened to VT_UI4 in the collection.
    for (WORD code : vendor.opcodes) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_UI4;
        value.ulVal = code;
        codes->Add(&value);
    }
    return results->SetIPortableDevicePropVariantCollectionValue(WPD_PROPERTY_MTP_EXT_VENDOR_OPERATION_CODES,
                                                                 codes.Get());
}

HRESULT CStandinVendorCommands::Start(const std::wstring& device, DWORD commandId, IPortableDeviceValues* parameters,
                                      IPortableDeviceValues* results) {
    ULONG opcode = 0;
    if (FAILED(parameters->GetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_OPERATION_CODE, &opcode))) return E_INVALIDARG;
    CSimulatedPlayers& players = CSimulatedPlayers::Instance();
    SimVendorConfig vendor;
    if (!players.Vendor(device, &vendor)) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    // The transaction of an earlier operation is still open: the player answers busy.
    if (players.IsDataPhaseOpen(device)) return HRESULT_FROM_WIN32(ERROR_BUSY);
    // The operation is recorded only after the busy check, so a refused start leaves no trace in
    // the player's record.
    SimOperation operation;
    operation.opcode = opcode;
    operation.params = OperationParams(parameters);
    players.RecordOperation(device, operation);

    // Every start, with or without a data phase, drops the bytes and offset of an earlier
    // transfer. Only Get Device Info fills pending_, so any other opcode with data to read opens a
    // phase of zero bytes.
    pending_.clear();
    readOffset_ = 0;
    response_ = vendor.responseCode;
    if (opcode == kGetDeviceInfoOpcode) pending_ = vendor.deviceInfo;
    // Without a data phase the response code comes back at once and no phase is opened, so no End
    // is expected.
    if (commandId == WPD_COMMAND_ID_MTP_EXT_EXECUTE_COMMAND_WITHOUT_DATA_PHASE) {
        context_.clear();
        return results->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_RESPONSE_CODE, response_);
    }
    // Read and End must pass back this exact string; opcode 0x9401 gives "transfer-37889".
    context_ = L"transfer-" + std::to_wstring(opcode);
    // Remembered because End receives no device and must still clear this player's flag.
    device_ = device;
    players.SetDataPhaseOpen(device, true);
    results->SetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, context_.c_str());
    // The total tells the caller how many bytes Read will yield in all.
    return results->SetUnsignedLargeIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_TOTAL_DATA_SIZE, pending_.size());
}

// Hands out the next bytes of pending_ from readOffset_, no more than requested. With 100 bytes
// pending, offset 60 and a request of 64, count is 40 and the offset becomes 100; a later Read
// yields 0 bytes and a null buffer.
HRESULT CStandinVendorCommands::Read(IPortableDeviceValues* parameters, IPortableDeviceValues* results) {
    LPWSTR context = nullptr;
    ULONG toRead = 0;
    if (FAILED(parameters->GetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, &context)) || !context) {
        return E_INVALIDARG;
    }
    // While no phase is open context_ is empty, so every context is refused.
    const bool matches = !context_.empty() && context_ == context;
    CoTaskMemFree(context);
    if (!matches) return E_INVALIDARG;
    // A missing count leaves toRead at 0, and the read returns no bytes.
    parameters->GetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_NUM_BYTES_TO_READ, &toRead);
    const size_t left = pending_.size() - readOffset_;
    const DWORD count = static_cast<DWORD>(toRead < left ? toRead : left);
    std::vector<BYTE> chunk(pending_.begin() + readOffset_, pending_.begin() + readOffset_ + count);
    readOffset_ += count;
    results->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_TRANSFER_NUM_BYTES_READ, count);
    return results->SetBufferValue(WPD_PROPERTY_MTP_EXT_TRANSFER_DATA, chunk.empty() ? nullptr : chunk.data(), count);
}

// Clears context_ and pending_, so later Read or End calls with that context fail. It also clears
// the player's flag so its next Start is not busy, and reports the response code saved by Start.
HRESULT CStandinVendorCommands::End(IPortableDeviceValues* parameters, IPortableDeviceValues* results) {
    LPWSTR context = nullptr;
    if (FAILED(parameters->GetStringValue(WPD_PROPERTY_MTP_EXT_TRANSFER_CONTEXT, &context)) || !context) {
        return E_INVALIDARG;
    }
    const bool matches = !context_.empty() && context_ == context;
    CoTaskMemFree(context);
    if (!matches) return E_INVALIDARG;
    context_.clear();
    pending_.clear();
    CSimulatedPlayers::Instance().SetDataPhaseOpen(device_, false);
    return results->SetUnsignedIntegerValue(WPD_PROPERTY_MTP_EXT_RESPONSE_CODE, response_);
}

}  // namespace standin
