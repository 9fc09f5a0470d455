#pragma once
// The medium that holds the one save file: where it lives, its folders, its free space,
// and the opening and closing of the file as a stream. The questions about the state
// of the medium only mean something for a removable medium.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKFileSystem;
class CKStream;
class CUniqueId;

class CKSaveDevice : public CKHeapObject {
public:
    // What holds the save file's place on the medium.
    enum EFileKind { FILE_KIND_NONE = 0, FILE_KIND_REGULAR = 1, FILE_KIND_OTHER = 2 };
    // Answers of ReadSaveHeader.
    enum EHeader { HEADER_UNREADABLE = -1, HEADER_NONE = 0, HEADER_READ = 1 };

    explicit CKSaveDevice(CKFileSystem* a_pFileSystem) : m_pFileSystem(a_pFileSystem) {}

    // Full path = the file system's save path followed by a_szName.
    virtual bool SetFileName(const char* a_szName) = 0;
    virtual bool IsFaulty() = 0;
    virtual bool IsBlocked() = 0;
    virtual bool IsPresent() = 0;
    virtual bool IsReady() = 0;
    // On a save file just opened for writing, before anything is written.
    virtual bool PrepareFile(CKStream* a_pStream) = 0;
    // On the save file just before it is closed.
    virtual bool FinishFile(CKStream* a_pStream) = 0;
    virtual void BeginSaveFlow() = 0;
    // Kilobytes free for the save file.
    virtual uint32_t GetFreeSpace() = 0;
    // Finds the save folder; sets the file system's save path and the file name.
    virtual bool SetupSavePath() = 0;
    virtual bool Initialize() = 0;
    virtual bool MediumCheck12() = 0;
    virtual int MediumCheck13() = 0;
    virtual bool MediumCheck14() = 0;
    virtual bool MediumCheck15() = 0;
    // True when a_ui32Kilobytes is at least the free space.
    virtual bool LacksSpace(uint32_t a_ui32Kilobytes) { return a_ui32Kilobytes >= GetFreeSpace(); }
    virtual bool MediumCheck17() = 0;
    virtual bool CreateSaveFolders() = 0;
    // Makes the medium usable before a damaged save file is created again.
    virtual bool PrepareDevice() = 0;
    // 1 when the folders exist, else 0.
    virtual int SaveFoldersExist() = 0;
    virtual bool MediumCheck21() = 0;
    virtual bool MediumCheck22() = 0;
    virtual ~CKSaveDevice() {}
    // Opens the device's own file (a_szPath names it); access and size are hints.
    virtual CKStream* OpenFile(const char* a_szPath, int a_iMode, uint32_t a_ui32Access, int32_t a_i32Size) = 0;
    // 0 on success. Closing a file opened for writing puts its new contents on the
    // medium; a non-zero answer means the old contents are still there.
    virtual int CloseFile(CKStream* a_pStream) = 0;
    // Closes a file opened for writing without putting anything on the medium (a save
    // that failed half-way keeps the old file). 0 on success.
    virtual int AbandonFile(CKStream* a_pStream) = 0;
    // What is at the save file's path: nothing, a regular file, or anything else (a pipe,
    // a device, a folder, or what cannot be looked at).
    virtual EFileKind GetFileKind() = 0;

    // The file system routes opens of kind 2 here; a_szName is not used. A write-only
    // open reserves the whole file (a_i32Size zero bytes) and stands at 0 again; when
    // that fails the file is closed and the answer is null.
    CKStream* OpenSaveFile(const char* a_szName, int a_iMode, uint32_t a_ui32Access, int32_t a_i32Size);
    // Reads the file identifier at the start of the save file into *a_pIdentifier:
    // HEADER_READ when the file opened, gave its 16 bytes and closed; HEADER_NONE when
    // there is no save file (no folders, nothing at the path, or a file too short to hold
    // anything); HEADER_UNREADABLE when something is there that cannot be read (not a
    // regular file, refused to open, a failed read): it is not a missing file. Only a
    // regular file is opened. *a_pIdentifier changes only with HEADER_READ.
    int ReadSaveHeader(CUniqueId* a_pIdentifier);

    bool DoSetupSavePath() { return SetupSavePath(); }
    bool DoInitialize() { return Initialize(); }
    bool DoPrepareDevice() { return PrepareDevice(); }
    bool DoCreateSaveFolders() { return CreateSaveFolders(); }

    CKFileSystem* GetFileSystem() const { return m_pFileSystem; }

protected:
    CKFileSystem* m_pFileSystem;  // the owner
};
