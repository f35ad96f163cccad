#pragma once
// The records of the frame's message queue, on the shared queued-message base: its id is the
// record's type code. The queue owns a record until the frame pops it; the frame deletes it
// through the virtual destructor.

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "library/content/ThreadMessage.h"

class CUiControl;

namespace SetupMessageType {
enum : uint32_t { kUIMessage = 0, kProcMessage = 1, kDeviceChange = 2, kDeviceWorkDone = 3 };
}  // namespace SetupMessageType

// OnThreadEvent's record: the caller's type and its two parameters.
class CThreadEventMessage : public CThreadMessage {
public:
    CThreadEventMessage(int type, int param1, int param2)
        : CThreadMessage(static_cast<uint32_t>(type), static_cast<uintptr_t>(static_cast<unsigned>(param1))),
          param2(param2) {}

    int param2;
};

class CUIMessage : public CThreadMessage {
public:
    CUIMessage(CUiControl* control1, CUiControl* control2, unsigned screen, int event, int error)
        : CThreadMessage(SetupMessageType::kUIMessage, 0), control1(control1), control2(control2), screen(screen),
          event(event), error(error) {}

    CUiControl* control1;
    CUiControl* control2;
    unsigned screen;
    int event;
    int error;
};

class CPROCMessage : public CThreadMessage {
public:
    CPROCMessage(int value, int value2, int kind, int subtype, const wchar_t* text, int error)
        : CThreadMessage(SetupMessageType::kProcMessage, 0), value(value), value2(value2), kind(kind),
          subtype(subtype), error(error), text(text ? text : L"") {}

    int value;
    int value2;
    int kind;
    int subtype;
    int error;
    std::wstring text;
};

// What one run of the frame's device worker did, for the requests up to `answered`.
struct DeviceWorkResult {
    uint32_t answered = 0;
    // The registration toggle ran.
    bool toggled = false;
    HRESULT toggleResult = S_OK;
    // A newly connected player was looked for; when found it was taken.
    bool arrivalChecked = false;
    bool found = false;
    std::wstring modelName;
    uint64_t capacity = 0;
    bool registered = false;
    bool ownBrand = false;
    // The player taken was looked for.
    bool presenceChecked = false;
    bool stillConnected = true;
    // The player's music folder was looked into.
    bool songsLooked = false;
    bool songsPresent = false;
};

class CDeviceWorkMessage : public CThreadMessage {
public:
    explicit CDeviceWorkMessage(DeviceWorkResult result)
        : CThreadMessage(SetupMessageType::kDeviceWorkDone, 0), result(std::move(result)) {}

    DeviceWorkResult result;
};
