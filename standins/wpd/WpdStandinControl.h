#pragma once
// What a test calls on the simulated player's module besides COM: attach and detach players and
// arm faults. The module exports these by name (stdcall, undecorated).

#include <windows.h>

enum WpdStandinFault : int {
    kWpdFaultOpen = 1,      // IPortableDevice::Open fails
    kWpdFaultWrite = 2,     // the Nth IStream::Write on a new object's stream fails
    kWpdFaultCommit = 3,    // IStream::Commit of a new object fails; nothing is created
    kWpdFaultRename = 4,    // IPortableDeviceProperties::SetValues fails
    kWpdFaultDiskFull = 5,  // the storage reports no free space until the stand-in is reset
    // The Nth Commit keeps the new object with the bytes that came, as a player that makes an
    // object when it is announced does: an armed commit fault still answers its failure, and a
    // short object answers this fault's failure (S_OK: the player takes it without complaint).
    kWpdFaultKeepPartial = 6,
    // The Nth call that changes the player (a block written to a new object, a commit, a rename, a
    // delete, a new folder) finds its cable pulled: the player is detached before the call.
    kWpdFaultPull = 7,
    // The Nth such call is done, and the cable is pulled before its answer arrives: the player is
    // detached after the call and the call answers that it is gone. Counted apart from kWpdFaultPull.
    kWpdFaultPullAfterAnswer = 8,
    // From the Nth delete on, until disarmed, a delete answers done and keeps the object, as a
    // player that protects some objects without saying so does.
    kWpdFaultDeleteKept = 9,
    // The Nth delete is refused with the failure and keeps the object.
    kWpdFaultDeleteRefused = 10,
    // From the Nth delete on, until disarmed, every property read of an object a delete named
    // answers the failure, whatever became of the object: a player still busy with the delete
    // (or timed out) answers so, and one that says the object is not there while it keeps it.
    kWpdFaultLookAfterDelete = 11,
};

using WpdStandinAttachFn = HRESULT(WINAPI*)(LPCWSTR id, LPCWSTR friendlyName, LPCWSTR manufacturer,
                                            LPCWSTR description, LPCWSTR protocol, LPCWSTR folder,
                                            LPCWSTR storageName, ULONGLONG capacity);
using WpdStandinDetachFn = HRESULT(WINAPI*)(LPCWSTR id);
using WpdStandinResetFn = void(WINAPI*)();
// nthCall counts matching calls from now, 1 being the next one; failure is what that call returns.
using WpdStandinArmFaultFn = void(WINAPI*)(int fault, LONG nthCall, HRESULT failure);

// How the player answers vendor operations: its extension description, the operation codes it
// lists, and the data of Get Device Info (0x9401), which it ends with responseCode.
using WpdStandinSetVendorFn = HRESULT(WINAPI*)(LPCWSTR id, LPCWSTR extensionDescription, const WORD* opcodes,
                                               DWORD opcodeCount, const BYTE* deviceInfo, DWORD deviceInfoSize,
                                               DWORD responseCode);
// The vendor operations the player received, oldest first: each entry is the operation code and
// its first two parameters (0 where absent). Returns how many there are; fills at most capacity.
using WpdStandinOperationsFn = DWORD(WINAPI*)(LPCWSTR id, DWORD (*entries)[3], DWORD capacity);

// A player that holds a call: the Nth call of the kind from now sleeps for `milliseconds` before
// it does its work. The held-calls count tells a test that the hold has begun.
enum WpdStandinStalledCall : int {
    kWpdStallWrite = 1,   // IStream::Write on a new object's stream
    kWpdStallDelete = 2,  // IPortableDeviceContent::Delete, once per call
    kWpdStallList = 3,    // IPortableDeviceContent::EnumObjects, the listing of one folder
    kWpdStallRead = 4,    // IPortableDeviceResources::GetStream, the opening of an object's data to read it
    kWpdStallDeleted = 5,  // IPortableDeviceContent::Delete once it has done its work, before its answer
};
using WpdStandinStallFn = void(WINAPI*)(int call, LONG nthCall, DWORD milliseconds);
// With holdsPlayer set, a held call holds its player as a real driver does: every other call to that
// player (opening it, listing, reading or changing objects, vendor operations) waits until the held
// call has returned. Off by default and after a reset: the player's other calls then go on.
using WpdStandinStallHoldsPlayerFn = void(WINAPI*)(BOOL holdsPlayer);
using WpdStandinHeldCallsFn = LONG(WINAPI*)();

#define WPD_STANDIN_MODULE L"wpdstandin.dll"
