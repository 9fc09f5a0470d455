#pragma once
// The save device of the PC: the save file lives in a folder of the publisher and one
// of the title under the user's documents folder.
#include "core/io/CKSaveDevice.h"

class WIN32_CKSaveDevice : public CKSaveDevice {
public:
    static constexpr int kPathSize = 260;
    // Reported when the free space cannot be asked, so a failing query never blocks a save.
    static constexpr uint32_t kUnknownFreeSpace = 0xFFFFFFFu;

    explicit WIN32_CKSaveDevice(CKFileSystem* a_pFileSystem);
    ~WIN32_CKSaveDevice() override;

    bool SetFileName(const char* a_szName) override;
    bool IsFaulty() override { return false; }
    bool IsBlocked() override { return false; }
    bool IsPresent() override { return true; }
    bool IsReady() override { return true; }
    bool PrepareFile(CKStream*) override { return true; }
    bool FinishFile(CKStream*) override { return true; }
    void BeginSaveFlow() override {}
    uint32_t GetFreeSpace() override;
    bool SetupSavePath() override;
    bool Initialize() override { return true; }
    bool MediumCheck12() override { return true; }
    int MediumCheck13() override { return 1; }
    bool MediumCheck14() override { return true; }
    bool MediumCheck15() override { return true; }
    bool MediumCheck17() override { return true; }
    bool CreateSaveFolders() override;
    bool PrepareDevice() override { return true; }
    int SaveFoldersExist() override;
    bool MediumCheck21() override { return true; }
    bool MediumCheck22() override { return true; }
    // Reads open the device's own path as a disk file (name as given, no registration);
    // writes open a save-file stream that replaces the whole file when it is closed.
    CKStream* OpenFile(const char* a_szPath, int a_iMode, uint32_t a_ui32Access, int32_t a_i32Size) override;
    int CloseFile(CKStream* a_pStream) override;
    int AbandonFile(CKStream* a_pStream) override;
    EFileKind GetFileKind() override;

    const char* GetFilePath() const { return m_szPath; }

private:
    // The publisher folder, and the title folder inside it; false when they do not fit.
    bool GetFolders(char* a_szPublisher, char* a_szTitle);

    char m_szPath[kPathSize];
};
