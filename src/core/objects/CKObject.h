#pragma once
#include "core/objects/CKBaseObject.h"

class CKStream;
class CUniqueId;
struct CKQueryBinding;

class CKObject : public CKBaseObject {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKObject;
    static constexpr uint32_t kClassId = kIdentity.Id();
    bool IsKindOf(uint32_t a_ui32ClassId) const override { return a_ui32ClassId == kClassId; }

    // Codes 4, 5 and 6 are the saving manager's passes.
    virtual int Notify(int a_iCode);
    virtual int Save(CKStream* a_pStream, int a_iKind);
    // Kinds: 0 level and sector files, 1 the game file, 2 and 3 localisation files,
    // 4 to 6 the saving manager's passes, 7 the definition record of an identified object.
    virtual int Load(CKStream* a_pStream, int a_iKind);
    virtual int AfterLoad(int a_iKind);
    // True: the level unload destroys the object.
    virtual bool IsOwnedByLevel() const;
    virtual void Restart(int a_iArgument);
    virtual int OnCommand(void* a_pCommand);
    virtual int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag);
    virtual CUniqueId* GetIdentifier();
    virtual int SetIdentifier(const CUniqueId* a_pId);
    virtual const char* GetDebugName();
};

// Calls the root default Notify or AfterLoad and answers 1.
int ForwardAndAccept(CKObject* a_pObject, int a_iArgument);
