#pragma once
// core/structure: the game structure, game levels, modules, spawn points, game states,
// videos, sequences, the group root and players.
//
// The game as the player progresses through it: its game levels, its game states
// (starting situations and saved progress), the links of its modules and the current
// spawn point. The game file defines it; each level file adds what lives with the level.
// The game derives its own class from it.
#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"

class CKGameLevel;
class CKGameSpawnPoint;
class CKGameState;

class CKGameStructure : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKGameStructure, CKObject)
public:
    CKGameStructure();
    ~CKGameStructure() override;

    void PreUnload() override;
    void Release() override;
    int Notify(int a_iCode) override;
    // Kind 1: game manager, starting game state, game levels, game states. Kind 0: levels
    // and states the level adds, then the module links (replacing the previous ones).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // Owned like every created object of the game file, so that releasing the game file
    // destroys it with the levels and states it lists.

    virtual void CompleteAll();
    virtual void ApplyCurrentLevelProgress();
    virtual uint32_t CountGameStates(const uint8_t* a_pFilter) const;
    // Copies the spawn point's "defined by the game file" bit beside it.
    virtual void SetCurrentSpawnPoint(CKGameSpawnPoint* a_pSpawnPoint);
    virtual void SetGameManager(CKObject* a_pGameManager) { m_pGameManager = a_pGameManager; }

    uint32_t CountGameLevels(const uint8_t* a_pFilter) const;
    CKGameLevel* GetCurrentGameLevel() const;
    void RefreshModuleMarkers();
    uint32_t CountScoredModules() const;
    uint32_t CountCompletedModules() const;
    void MarkVideoSeen(CKObject* a_pVideo);
    // True when no level lists the video, or some level's entry for it is seen.
    bool IsVideoAvailable(CKObject* a_pVideo) const;
    bool ListsVideo(CKObject* a_pVideo) const;
    void MarkSequencePlayed(CKObject* a_pSequence);
    // A sequence was heard: its record in the current game level, when one refers to it.
    void MarkSekensHeard(CKObject* a_pSekens) { MarkSequencePlayed(a_pSekens); }

    CKGameSpawnPoint* GetCurrentSpawnPoint() const { return m_pCurrentSpawnPoint; }
    CKGameState* GetStartingGameState() const { return m_pStartingState; }
    const CKArray<CKGameLevel*, 8>& GetGameLevels() const { return m_GameLevels; }
    const CKArray<CKGameState*, 8>& GetGameStates() const { return m_GameStates; }
    const CKArray<CKObject*, 8>& GetModuleLinks() const { return m_ModuleLinks; }

protected:
    CKObject* m_pGameManager;
    CKGameSpawnPoint* m_pCurrentSpawnPoint;
    CKArray<CKGameLevel*, 8> m_GameLevels;
    CKArray<CKGameState*, 8> m_GameStates;
    CKArray<CKObject*, 8> m_ModuleLinks;
    uint32_t m_ui32GameLevelCount;
    uint32_t m_ui32LevelLevelCount;
    uint32_t m_ui32GameStateCount;
    uint32_t m_ui32LevelStateCount;
    CKGameState* m_pStartingState;
    uint8_t m_bSpawnPointDefinedByGame;

private:
    // Chooses the starting state of the application record, applies it and tells the
    // game manager where to start.
    void ChooseStartingState();
};
