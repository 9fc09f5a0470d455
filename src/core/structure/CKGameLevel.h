#pragma once
// One level of the game structure: what counts for progress in it (modules, spawn points,
// videos and sequences) and its intro cinematic. The game file defines it with its
// lasting entries; the level file of the level adds the entries that live with it.
#include "core/memory/CKArray.h"
#include "core/objects/CKIdentifiedObject.h"

class CKGameModule;
class CKGameSekens;
class CKGameSpawnPoint;
class CKGameStructure;
class CKGameVideo;

class CKGameLevel : public CKIdentifiedObject {
    K_DECLARE_CLASS(CKGameLevel, CKIdentifiedObject)
public:
    CKGameLevel();
    ~CKGameLevel() override;

    int Notify(int a_iCode) override;
    // Kind 7: game structure, level number, level identifier, the four lists and the
    // linked object. Kind 0: the entries the level file adds, then the intro cinematic.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Whether the loaded level is this one.
    bool IsCurrent() const override;
    void ResetGlobalPart() override;
    void ResetLevelPart() override;
    void DropLevelEntries() override;
    void Clear() override;
    void ApplyProgress() override;
    virtual void CompleteAll();

    void StartIntroCinematic();
    uint32_t CountModules(const uint8_t* a_pFilter) const;
    bool MarkVideoSeen(CKObject* a_pVideo);
    bool IsVideoSeen(CKObject* a_pVideo) const;
    bool ListsVideo(CKObject* a_pVideo) const;
    bool MarkSequencePlayed(CKObject* a_pSequence);
    uint32_t CountScoredModules() const;
    uint32_t CountCompletedModules() const;
    // The video the game manager plays while this level's file is imported: the object
    // the definition links the level to.
    CKObject* GetLoadingVideo() const { return m_pLinkedObject; }

    CKGameStructure* m_pGameStructure;
    int32_t m_i32LevelNumber;
    CUniqueId m_LevelId;
    CKArray<CKGameModule*, 8> m_Modules;
    CKArray<CKGameSpawnPoint*, 8> m_SpawnPoints;
    CKArray<CKGameVideo*, 8> m_Videos;
    CKArray<CKGameSekens*, 8> m_Sequences;
    // Per list, the entries defined by the game file and those added by the level file.
    uint32_t m_ui32GameModuleCount, m_ui32LevelModuleCount;
    uint32_t m_ui32GameSpawnPointCount, m_ui32LevelSpawnPointCount;
    uint32_t m_ui32GameVideoCount, m_ui32LevelVideoCount;
    uint32_t m_ui32GameSequenceCount, m_ui32LevelSequenceCount;
    CKObject* m_pIntroCinematic;
    CKObject* m_pLinkedObject;  // the loading video
};
