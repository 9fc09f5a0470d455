#pragma once
// A movie in an active sector, loaded from its record with elements loaded from theirs,
// listed by the flash manager, and given a scripted player over a hand-built scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loading/CKSector.h"
#include "FlashTestKit.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/flash/CKFlashAnimation.h"
#include "ui/flash/CKFlashManager.h"
#include "ui/flash/CKFlashMessageIn.h"
#include "ui/flash/CKFlashMessageOut.h"
#include "ui/flash/CKFlashText.h"
#include "ui/flash/CKFlashUI.h"

namespace flashtest {

// Records every message it is sent, in order, into the shared log.
class Listener : public CKObject {
    K_DECLARE_CLASS_WITH(Listener, CKObject, CKClassIdentity::Concrete(13, 2003, "Listener"))
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Messages.emplace_back(a_ui16Message, a_pParam);
        if (m_pLog) m_pLog->push_back("listener " + std::to_string(a_ui16Message));
        return 0;
    }
    std::vector<std::pair<uint16_t, void*>> m_Messages;
    std::vector<std::string>* m_pLog = nullptr;
};

class FlashFixture : public testing::Test {
protected:
    void SetUp() override {
        m_Sector.SetActive(true);
        m_Resolver.m_Objects[REF_SECTOR] = &m_Sector;
        m_Resolver.m_Objects[REF_MOVIE] = &m_Movie;
        m_Resolver.m_Objects[REF_LISTENER] = &m_Listener;
        m_Listener.m_pLog = &m_Log;
        m_pManager = new CKFlashManager();
        ByteWriter list;
        list.U32(1).Ref(REF_MOVIE);
        ASSERT_EQ(LoadFrom(m_pManager, list.bytes, &m_Resolver), 1);
    }
    void TearDown() override {
        m_Movie.Release();
        for (CKObject* pObject : m_Owned) {
            pObject->Release();
            delete pObject;
        }
        m_pManager->Release();
        delete m_pManager;
    }

    // An object of class T loaded from its record and mapped to REF_ELEMENT + a_iIndex.
    template <class T>
    T* Element(int a_iIndex, const std::vector<uint8_t>& a_Record) {
        T* pObject = new T();
        m_Owned.push_back(pObject);
        m_Resolver.m_Objects[REF_ELEMENT + a_iIndex] = pObject;
        EXPECT_EQ(LoadFrom(pObject, a_Record, &m_Resolver), 1);
        return pObject;
    }
    template <class T>
    T* Owned(int32_t a_i32Ref) {
        T* pObject = new T();
        m_Owned.push_back(pObject);
        m_Resolver.m_Objects[a_i32Ref] = pObject;
        return pObject;
    }

    // The movie from its record (without an animation chunk), past its after-load, then
    // given the player: bound as after a load.
    void LoadMovie(const MovieSpec& a_Spec, ScriptedPlayer* a_pPlayer, float a_fWidth = 640.0f, float a_fHeight = 480.0f) {
        ASSERT_EQ(LoadFrom(&m_Movie, MovieRecord(a_Spec), &m_Resolver), 1);
        m_Movie.m_afBox[2] = a_fWidth;
        m_Movie.m_afBox[3] = a_fHeight;
        ASSERT_EQ(m_Movie.AfterLoad(0), 1);
        m_Movie.SetPlayer(a_pPlayer);
        m_pPlayer = a_pPlayer;
    }
    // A player over a root scene of a_ui32Children visible children.
    ScriptedPlayer* Player(uint32_t a_ui32Children) { return new ScriptedPlayer(MakeScene(a_ui32Children), &m_Log); }

    std::vector<std::string> m_Log;
    CKSector m_Sector;
    CKFlashUI m_Movie;
    Listener m_Listener;
    CKFlashManager* m_pManager = nullptr;
    ScriptedPlayer* m_pPlayer = nullptr;
    testdata::MapResolver m_Resolver;
    std::vector<CKObject*> m_Owned;
};

}  // namespace flashtest
