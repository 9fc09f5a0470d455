#pragma once
// A message from a movie to the game: bound to a URL label. When the movie raises it, the
// movie's listeners get message 0x2300 with the element, then its events fire in order.
#include <cstdint>

#include "ui/flash/CKFlashMessageBase.h"

class CKFlashEventBase;

class CKFlashMessageIn : public CKFlashMessageBase {
    K_DECLARE_CLASS(CKFlashMessageIn, CKFlashMessageBase)
public:
    ~CKFlashMessageIn() override;
    // The base record, then a 32-bit count and that many event references.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    // Fires every event in its stored order.
    void Fire();

    CKFlashEventBase** m_ppEvents = nullptr;
    uint32_t m_ui32EventCount = 0;

private:
    void FreeEvents();
};
