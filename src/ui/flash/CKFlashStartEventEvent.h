#pragma once
// Signals an event list, so the triggers listening to it are evaluated.
#include "core/objects/CKEventList.h"
#include "ui/flash/CKFlashEventBase.h"

class CKFlashStartEventEvent : public CKFlashEventBase {
    K_DECLARE_CLASS(CKFlashStartEventEvent, CKFlashEventBase)
public:
    // The owner, then the event list's record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Fire() override;

    CKEventList m_Events;
};
