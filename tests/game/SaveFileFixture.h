#pragma once
// The loader's directory with a save file of its own: the application record names the
// game's save folder under a temporary documents folder, with a saving manager and a game
// loop installed for the save flow. Whatever the test changes of the directory goes back.
#include <cstring>
#include <filesystem>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/saving/CKSavingManager.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "support/platform/TestFiles.h"

class SaveFileFixture : public testdata::LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        m_SavedRecord = *GetApplicationRecord();
        std::strcpy(GetApplicationRecord()->m_szPublisher, "Movra");
        std::strcpy(GetApplicationRecord()->m_szTitle, "Brelune at the Certamic Games");
        std::strcpy(GetApplicationRecord()->m_szShortName, "BreluneQS");
        m_SavedDocuments = platform::NullPlatform::Get().system.m_DocumentsFolder;
        platform::NullPlatform::Get().system.m_DocumentsFolder = m_Documents.Path().string();
        CKYellowPages::GetFileSystem()->InitSaveDevice();
        m_pSavedSaving = CKYellowPages::GetSavingManager();
        m_pSavedLoop = CKYellowPages::GetGameLoop();
        m_pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
        CKYellowPages::SetSavingManager(m_pSaving);
        m_pLoop = new CKGameLoop();
        CKYellowPages::SetGameLoop(m_pLoop);
    }
    void TearDown() override {
        m_pLoop->SetGameManager(nullptr);
        CKYellowPages::SetGameLoop(m_pSavedLoop);
        delete m_pLoop;
        CKYellowPages::SetSavingManager(m_pSavedSaving);
        DestroyObject(m_pSaving);
        platform::NullPlatform::Get().system.m_DocumentsFolder = m_SavedDocuments;
        *GetApplicationRecord() = m_SavedRecord;
        LoaderFixture::TearDown();
    }

    std::filesystem::path SaveFile() const {
        return m_Documents.Path() / "Movra" / "Brelune at the Certamic Games" / "BreluneQS.sav";
    }

    testdata::TempFolder m_Documents;
    std::string m_SavedDocuments;
    CApplicationRecord m_SavedRecord;
    CKSavingManager* m_pSaving = nullptr;
    CKSavingManager* m_pSavedSaving = nullptr;
    CKGameLoop* m_pLoop = nullptr;
    CKGameLoop* m_pSavedLoop = nullptr;
};
