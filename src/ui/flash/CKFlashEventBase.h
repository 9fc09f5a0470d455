#pragma once
// What a movie message does on the game side besides telling the movie's listeners: the
// base of the events a message-in element fires.
#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CKFlashMessageIn;

class CKFlashEventBase : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKFlashEventBase, CKObject)
public:
    // Kind 0: the owning message as a reference; the classes read their own fields after it.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Every kind: nothing of its own.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override {}

    virtual void Fire() = 0;

    CKFlashMessageIn* m_pOwner = nullptr;

protected:
    // The owner reference; false (the stream marked) when it names something else.
    static bool ReadOwner(CKStream* a_pStream, CKFlashMessageIn** a_ppOwner);
};
