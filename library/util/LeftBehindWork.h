#pragma once
// The work that stops had to leave behind, one record for the whole program: a thread still inside
// a call into an outside component (a script's callback, the analysis engine, the iTunes server,
// a player that holds a write or a delete) that did not return within its stop's time-out. Such a
// call can be neither interrupted nor waited for. Each piece of work joins the record as it is
// given up and leaves it as it returns; the program's exit asks the record once, and while
// anything is left it ends its process instead of destroying the objects that work may reach.

#include <windows.h>

class CLeftBehindWork {
public:
    // Work that signals `ended` once it has returned (its thread, or a call's finished event):
    // it leaves the record by itself. The record keeps a handle of its own.
    static void Join(HANDLE ended);
    // Work that tells the record itself when it has returned, with one Leave for each Join.
    static void Join();
    static void Leave();
    static bool IsAnyLeft();
};
