#pragma once
// How the objects that saved object lists name looked before the lists were imported:
// each object's own image of the pass (what its Save writes, the same that a save file
// is made of), so that an import refused half-way can be taken back. An object's Load
// changes it as it reads, and a record that does not fit shows only while it is read.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKFileSystem;
class CKMemoryBuffer;
class CKObject;
class CKSavingManager;

class CKObjectImages : public CKHeapObject {
public:
    CKObjectImages(CKFileSystem* a_pFileSystem, CKSavingManager* a_pSaving);
    ~CKObjectImages();
    CKObjectImages(const CKObjectImages&) = delete;
    CKObjectImages& operator=(const CKObjectImages&) = delete;

    // Notes the objects of an object list (as CKLoadingManager::CheckObjectList gives
    // them) for pass a_iKind. False when there is no memory for them.
    bool Add(CKObject* const* a_ppObjects, uint32_t a_ui32Count, int a_iKind);
    // Takes the image of every object noted, once. False when it cannot be kept.
    bool Take();
    // Loads back, last first, every object whose image is no longer the one taken (an
    // object the import did not reach is left alone). Answers how many were loaded back.
    uint32_t Restore();

private:
    struct Entry {
        CKObject* m_pObject;
        int32_t m_i32Kind;
        int32_t m_i32Start;  // of its image in m_pImages
        int32_t m_i32End;
    };
    // Writes the image of every entry into a_pBuffer; a_pEntries receives where each lies.
    bool WriteImages(CKMemoryBuffer* a_pBuffer, Entry* a_pEntries);

    CKFileSystem* m_pFileSystem;
    CKSavingManager* m_pSaving;
    Entry* m_pEntries;
    uint32_t m_ui32Count;
    uint32_t m_ui32Capacity;
    CKMemoryBuffer* m_pImages;
};
