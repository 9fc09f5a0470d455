#pragma once
// The loader's directory with a game loop that holds the game's manager.
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "game/manager/CKY6GameManager.h"
#include "support/core/EngineFixture.h"

class GameLoopFixture : public testdata::LoaderFixture {
protected:
    // After LoaderFixture::SetUp and whatever the game manager needs beside it.
    void StartGame() {
        m_pSavedLoop = CKYellowPages::GetGameLoop();
        m_pLoop = new CKGameLoop();
        CKYellowPages::SetGameLoop(m_pLoop);
        m_pGame = static_cast<CKY6GameManager*>(CreateObjectById(CKY6GameManager::kClassId));
        m_pLoop->SetGameManager(m_pGame);
        m_pGame->Init();
    }
    void EndGame() {
        m_pLoop->SetGameManager(nullptr);
        DestroyObject(m_pGame);
        m_pGame = nullptr;
        CKYellowPages::SetGameLoop(m_pSavedLoop);
        delete m_pLoop;
        m_pLoop = nullptr;
    }

    CKGameLoop* m_pLoop = nullptr;
    CKGameLoop* m_pSavedLoop = nullptr;
    CKY6GameManager* m_pGame = nullptr;
};
