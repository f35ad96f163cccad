/*
 * Drives DoDragDrop without a mouse. DoDragDrop passes the target's effect to GiveFeedback, which
 * counts consecutive feedbacks that include DROPEFFECT_COPY and resets the count on any that does
 * not. QueryContinueDrag then drops once the count reaches stepsBeforeDrop_. Escape cancels at
 * once, and timeoutMs_, measured from construction, cancels a drag the target never accepted long
 * enough.
 */
#include "tests/tools/dropfiles/ScriptedDropSource.h"

CScriptedDropSource::CScriptedDropSource(int acceptedSteps, DWORD timeoutMs)
    : stepsBeforeDrop_(acceptedSteps), timeoutMs_(timeoutMs), start_(GetTickCount()) {}

HRESULT STDMETHODCALLTYPE CScriptedDropSource::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDropSource) {
        return E_NOINTERFACE;
    }
    *object = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CScriptedDropSource::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE CScriptedDropSource::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE CScriptedDropSource::QueryContinueDrag(BOOL escapePressed, DWORD) {
    if (escapePressed) {
        return DRAGDROP_S_CANCEL;
    }
    // With acceptedSteps 3, three copy feedbacks in a row are needed; with 0 the first poll drops.
    if (acceptedSteps_ >= stepsBeforeDrop_) {
        return DRAGDROP_S_DROP;
    }
    // Unsigned subtraction survives GetTickCount wrapping: a start of 4294967000 and a now of 200
    // give 496 ms.
    return GetTickCount() - start_ > timeoutMs_ ? DRAGDROP_S_CANCEL : S_OK;
}

HRESULT STDMETHODCALLTYPE CScriptedDropSource::GiveFeedback(DWORD effect) {
    // A target that stops accepting on the way starts the count again.
    acceptedSteps_ = (effect & DROPEFFECT_COPY) ? acceptedSteps_ + 1 : 0;
    // everAccepted_ latches, while acceptedSteps_ can fall back to 0.
    if (acceptedSteps_ > 0) everAccepted_ = true;
    return DRAGDROP_S_USEDEFAULTCURSORS;
}
