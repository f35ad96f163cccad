/*
 * Implements IDropTarget for one registered window. The COM entry points check their arguments,
 * hold the drag's data object and remember the DragEnter effect. They then call the virtual hooks
 * that a concrete target supplies.
 */
#include "platform/ui/UiDropTarget.h"

CUiDropTarget::~CUiDropTarget() = default;

HRESULT CUiDropTarget::Register(HWND hwnd) {
    // A target is registered for one window at a time, so Revoke must come before registering
    // again.
    if (hwnd_ != nullptr) return DRAGDROP_E_ALREADYREGISTERED;
    const HRESULT result = RegisterDragDrop(hwnd, this);
    if (SUCCEEDED(result)) hwnd_ = hwnd;
    return result;
}

void CUiDropTarget::Revoke() {
    if (hwnd_ == nullptr) return;
    RevokeDragDrop(hwnd_);
    hwnd_ = nullptr;
}

HRESULT CUiDropTarget::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDropTarget)) return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
}

ULONG CUiDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CUiDropTarget::Release() {
    const LONG remaining = InterlockedDecrement(&references_);
    // Deletes the object at zero; the returned count is read from the local, not from the freed
    // object.
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
}

HRESULT CUiDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    // The extra reference is the one dragData_ keeps until DragLeave or Drop. A null data object
    // gives DROPEFFECT_NONE, which DragOver then repeats by default.
    if (data != nullptr) data->AddRef();
    dragData_.Reset(data);
    enterEffect_ = data != nullptr ? OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
    *effect = enterEffect_;
    return S_OK;
}

HRESULT CUiDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = OnDragOver(keyState, point);
    return S_OK;
}

HRESULT CUiDropTarget::DragLeave() {
    OnDragLeave();
    enterEffect_ = DROPEFFECT_NONE;
    dragData_.Reset();
    return S_OK;
}

HRESULT CUiDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    *effect = data != nullptr ? OnDrop(data, keyState, point) : DROPEFFECT_NONE;
    // Drop ends the drag as DragLeave does, so the next drag starts with no data and no effect.
    enterEffect_ = DROPEFFECT_NONE;
    dragData_.Reset();
    return S_OK;
}

DWORD CUiDropTarget::OnDragOver(DWORD, POINTL) { return enterEffect_; }
