#pragma once

#include <windows.h>

#include <string>

namespace standin {

// A player that holds a call: the Nth call of a kind, counted from the moment it is armed, sleeps
// for the armed time before it does its work, outside every lock of the stand-in (a real player
// holds the one operation it is busy with, not the computer's other calls to it).
class CCallStall {
public:
    enum Call : int { kWrite = 1, kDelete = 2, kList = 3, kCount = 4 };

    static CCallStall& Instance();

    void Arm(Call call, LONG nthCall, DWORD milliseconds);
    void Reset();
    // From now on every hold, as it begins, sets the named event (manual reset), so that another
    // process can tell; the event is made when no one has made it yet. Only the first name counts.
    void SignalHoldsTo(const std::wstring& eventName);
    // Counts one call of the kind and holds it when it is the armed one.
    void Pass(Call call);
    // How many calls have begun to be held since the module was loaded.
    LONG HeldCount() const { return held_; }

private:
    struct Armed {
        volatile LONG remaining = 0;
        volatile LONG milliseconds = 0;
    };
    Armed armed_[kCount];
    volatile LONG held_ = 0;
    HANDLE volatile heldEvent_ = nullptr;
};

}  // namespace standin
