/*
 * Allocates an owned byte buffer in two steps, the malloc'd block first and then the object, so
 * that either failure returns null with nothing leaked; the destructor frees the block.
 */
#include "library/content/TNByteArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

CTNByteArray* CTNByteArray::Create(uint32_t capacity) {
    // A zero capacity still allocates one byte so data is never null, but capacity stays 0, so
    // every SetData fails and a CreateCopy of zero bytes returns null.
    void* block = std::malloc(capacity == 0 ? 1 : capacity);
    if (block == nullptr) return nullptr;
    CTNByteArray* array = new (std::nothrow) CTNByteArray();
    if (array == nullptr) {
        std::free(block);
        return nullptr;
    }
    array->data = static_cast<uint8_t*>(block);
    array->capacity = capacity;
    return array;
}

CTNByteArray* CTNByteArray::CreateCopy(const void* bytes, uint32_t count) {
    CTNByteArray* copy = Create(count);
    if (copy != nullptr && FAILED(copy->SetData(bytes, count))) {
        delete copy;
        copy = nullptr;
    }
    return copy;
}

CTNByteArray::~CTNByteArray() {
    std::free(data);
}

HRESULT CTNByteArray::SetData(const void* bytes, uint32_t count) {
    if (bytes == nullptr || count == 0) return E_INVALIDARG;
    if (count > capacity) return E_FAIL;
    std::memcpy(data, bytes, count);
    length = count;
    return S_OK;
}
