#pragma once
// The root of every page: a page shows one interface movie, opens and closes it, and
// holds it in transition while something else (the menu video, a suspended game loop)
// has the screen.
#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CKFlashUI;

class CKMenuRoot : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKMenuRoot, CKObject)
public:
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }

    virtual void Open() {}
    // a_bStopVideo also stops the menu video (remembering its segment).
    virtual void BeginTransition(bool a_bStopVideo) { (void)a_bStopVideo; }
    virtual void EndTransition() {}
    virtual void Close() {}
    virtual CKFlashUI* GetFlashUI() = 0;
    virtual void SetVisible(bool a_bVisible) = 0;
};
