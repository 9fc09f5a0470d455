#pragma once
// How the objects that saved object lists name looked before the lists were imported:
// each object's own image of the pass (what its Save writes, the same that a save file
// is made of), so that an import refused half-way can be taken back. An object's Load
// changes it as it reads, and a record that does not fit shows only while it is read.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKFileSystem;
class CKLoadingManager;
class CKMemoryBuffer;
class CKObject;
class CKSavingManager;
class CKStream;

class CKObjectImages : public CKHeapObject {
public:
    CKObjectImages(CKFileSystem* a_pFileSystem, CKLoadingManager* a_pLoading, CKSavingManager* a_pSaving);
    ~CKObjectImages();
    CKObjectImages(const CKObjectImages&) = delete;
    CKObjectImages& operator=(const CKObjectImages&) = delete;

    // Notes the objects that the object list at the stream's position names, for pass
    // a_iKind; the stream is left as it was. A list that does not hold together is
    // followed only as far as it does: an import refuses such a list before any object
    // reads from it. False when there is no memory for them. a_szSource names the list's
    // stream in messages.
    bool AddList(CKStream* a_pList, int a_iKind, const char* a_szSource = nullptr);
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
    CKLoadingManager* m_pLoading;
    CKSavingManager* m_pSaving;
    Entry* m_pEntries;
    uint32_t m_ui32Count;
    uint32_t m_ui32Capacity;
    CKMemoryBuffer* m_pImages;
};
