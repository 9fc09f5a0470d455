#pragma once
// core/saving: the saving manager, the save file stream, object images and the save flow.
#include "core/objects/CKBaseObject.h"

class CKObject;
class CKStream;

// Writes saved images; also the reference writer of streams opened for writing.
class CKSavingManager : public CKBaseObject {
    K_DECLARE_CLASS(CKSavingManager, CKBaseObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    CKSavingManager();
    ~CKSavingManager() override;

    // During a pass (kinds 4 to 6) appends the object once; otherwise does nothing and
    // answers the pass kind.
    virtual int RegisterObject(CKObject* a_pObject);
    virtual int32_t WriteObjectRef(CKStream* a_pStream, CKObject* a_pObject);
    virtual int32_t WriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count);
    // A 16-bit length and the name, without terminator; a null texture writes length 0.
    virtual int32_t WriteTextureRef(CKStream* a_pStream, const char* a_szTextureName);

    // Runs pass a_iKind (4 to 6): the objects that take part register while the game
    // loop and the core manager are notified with the kind, then the list is written to
    // a_pStream. Answers 1; the size is not used (the caller checks what was written).
    virtual int ExportObjects(CKStream* a_pStream, int a_iKind, int32_t a_i32Size);
    // The object list format: a count, then per object its reference, the absolute
    // stream position after its data, and what its Save wrote. An object's Save may
    // write a list of its own inside its data.
    void ExportObjectList(CKStream* a_pStream, CKObject* const* a_ppList, uint32_t a_ui32Count, int a_iKind);

    int32_t GetObjectRef(CKObject* a_pObject);
    int GetPassKind() const { return m_iPassKind; }
    // Starts and ends a pass (the export flow drives these).
    void BeginPass(int a_iKind);
    void EndPass();
    uint32_t GetRegisteredCount() const { return m_ui32Count; }
    CKObject* GetRegistered(uint32_t a_ui32Index) const { return m_ppObjects[a_ui32Index]; }

private:
    CKObject** m_ppObjects;
    uint32_t m_ui32Capacity;
    uint32_t m_ui32Count;
    int m_iPassKind;  // 4, 5 or 6 during an export, 7 otherwise
};

// The usual Notify of a savable object: code 0 registers it with the directory's saving
// manager, when there is one. Answers 1.
int RegisterForSavingOn(CKObject* a_pObject, int a_iCode);
