#pragma once

#include <windows.h>

#include <string>

namespace standin {

// A player that holds a call: the Nth call of a kind, counted from the moment it is armed, sleeps
// for the armed time before it does its work, outside every lock of the stand-in. By default the
// player's other calls go on meanwhile; with holds that hold the player, they wait until the held
// call has returned, as the calls to a real player's driver, which does one at a time, do.
class CCallStall {
public:
    enum Call : int { kWrite = 1, kDelete = 2, kList = 3, kRead = 4, kDeleted = 5, kCount = 6 };

    // One call of a kind to a player, from its start to its return: counted, and held when it is
    // the armed one.
    class CPass {
    public:
        CPass(Call call, const std::wstring& device);
        ~CPass();
        CPass(const CPass&) = delete;
        CPass& operator=(const CPass&) = delete;

    private:
        bool holdsPlayer_ = false;
    };

    static CCallStall& Instance();

    void Arm(Call call, LONG nthCall, DWORD milliseconds);
    // Disarms every hold; holds no longer hold the player.
    void Reset();
    // Whether a held call holds its player until it returns (off until switched on).
    void SetHoldsPlayer(bool holdsPlayer);
    // From now on every hold, as it begins, sets the named event (manual reset), so that another
    // process can tell; the event is made when no one has made it yet. Only the first name counts.
    void SignalHoldsTo(const std::wstring& eventName);
    // A call to the player: returns once no held call of another thread holds that player.
    void WaitForPlayer(const std::wstring& device);
    // How many calls have begun to be held since the module was loaded.
    LONG HeldCount() const { return held_; }

private:
    CCallStall();
    ~CCallStall();
    // Counts one call of the kind and holds it when it is the armed one; true when the player stays
    // held by this thread until Release.
    bool Pass(Call call, const std::wstring& device);
    void Release();

    struct Armed {
        volatile LONG remaining = 0;
        volatile LONG milliseconds = 0;
    };
    Armed armed_[kCount];
    volatile LONG held_ = 0;
    volatile LONG holdsPlayer_ = 0;
    HANDLE volatile heldEvent_ = nullptr;
    // The player a held call holds and its thread (0 while none), under lock_; playerFree_ is set
    // while none is held.
    CRITICAL_SECTION lock_;
    std::wstring heldPlayer_;
    DWORD holdingThread_ = 0;
    HANDLE playerFree_ = nullptr;
};

}  // namespace standin
