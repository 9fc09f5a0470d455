// Music detectors, run by the music service: while a movable is inside, each plays a play
// list or stops a priority, and the first one that acts ends the service's checks of the
// frame, also when the list it names is not there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "scripting/detectors/CKDetectorMusic.h"
#include "scripting/detectors/DetectorFixture.h"

namespace musicdetectortest {

using detectortest::DetectorWorld;

// Runs music detectors through a music service built by hand, with two priority levels and one
// play list. AddMusicDetector loads a detector from a record, RunBy makes it one of those the
// service asks, and Update does the asking. The outcome is read from m_bDetectorActed and from
// m_ppStored, where a list waits in the slot of its priority. Since the service never becomes
// ready, nothing starts playing and the waiting slots show what each detector did.
class MusicDetector : public DetectorWorld {
protected:
    void SetUp() override {
        DetectorWorld::SetUp();
        // Read before the new service is constructed, so that TearDown can put back whatever was
        // registered earlier.
        m_pSavedMusic = CKYellowPages::GetSrvMusic();
        m_pMusic = std::make_unique<CKSrvMusic>();
        // Not ready: a resumable list asked to play waits at its priority.
        m_pMusic->m_ui8PriorityLevels = 2;
        // The trailing parentheses zero both slots, one for each priority level. Both lists use
        // priority 1, so slot 1 is the one to watch.
        m_pMusic->m_ppStored = new CKMusicPlayList*[2]();
        m_List.m_ui8Priority = 1;
        m_List.m_bResumable = 1;
        m_Waiting.m_ui8Priority = 1;
        // A single list, so 0 is the only number that names one.
        m_pMusic->m_ppPlayLists = new CKMusicPlayList*[1]{&m_List};
        m_pMusic->m_ui32PlayListCount = 1;
        m_pNode = AddNode({0, 0, 0});
        m_pList = AddList({m_pNode});
        m_pGeometry = AddGeometry(testdata::BoxShape({1, 1, 1}, {-1, -1, -1}));
        BuildLevel({}, {m_pList});
    }
    void TearDown() override {
        // The service goes before the saved pointer is put back, so nothing its destructor does to
        // the slot can undo the restore. It also goes while the lists it points to, members of
        // this fixture, still exist.
        m_pMusic.reset();
        CKYellowPages::SetSrvMusic(m_pSavedMusic);
        DetectorWorld::TearDown();
    }

    CKDetectorMusic* AddMusicDetector(uint32_t a_ui32Action, uint32_t a_ui32Number, uint8_t a_ui8Flag = 0) {
        testdata::MusicDetectorSpec spec;
        spec.detector.geometry = Ref(m_pGeometry);
        spec.detector.movables = Ref(m_pList);
        spec.action = a_ui32Action;
        spec.number = a_ui32Number;
        spec.flag = a_ui8Flag;
        return Load<CKDetectorMusic>(testdata::MusicDetectorRecord(spec));
    }
    // Replaces the previous set: the old array is freed, but not the detectors in it, which came
    // from Load. The count has to match the new array, as the service walks it by that count.
    void RunBy(std::initializer_list<CKDetectorMusic*> a_Detectors) {
        delete[] m_pMusic->m_ppDetectors;
        m_pMusic->m_ppDetectors = new CKObject*[a_Detectors.size()];
        uint32_t i = 0;
        for (CKDetectorMusic* p : a_Detectors) m_pMusic->m_ppDetectors[i++] = p;
        m_pMusic->m_ui32DetectorCount = i;
    }

    std::unique_ptr<CKSrvMusic> m_pMusic;
    CKService* m_pSavedMusic = nullptr;
    CKMusicPlayList m_List, m_Waiting;
    CSGMovable* m_pNode = nullptr;
    CKDetectedMovable* m_pList = nullptr;
    CMultiGeometry* m_pGeometry = nullptr;
};

TEST_F(MusicDetector, ActsWhileAMovableIsInside) {
    // For example, number 0 puts m_List in slot 1 in place of m_Waiting, while number 1 equals the
    // list count, so the slot keeps m_Waiting although the detector counts as having acted.
    struct Case {
        const char* name;
        uint32_t action, number;
        CVector3 at;
        bool acted;
        const CKMusicPlayList* stored1;  // what waits at priority 1 after the frame
    };
    const CKMusicPlayList* const pList = &m_List;
    const CKMusicPlayList* const pWaiting = &m_Waiting;
    for (const Case& c : {Case{"plays the list of its number", 0, 0, {0, 0, 0}, true, pList},
                          Case{"a number past the lists plays nothing", 0, 1, {0, 0, 0}, true, pWaiting},
                          Case{"a number far past them", 0, 0xFFFFFFFF, {0, 0, 0}, true, pWaiting},
                          Case{"stops its priority", 1, 1, {0, 0, 0}, true, nullptr},
                          Case{"stops another priority", 1, 0, {0, 0, 0}, true, pWaiting},
                          Case{"another action does nothing", 7, 1, {0, 0, 0}, true, pWaiting},
                          Case{"nobody inside", 1, 1, {3, 0, 0}, false, pWaiting}}) {
        // Both slots are set again for each case, because the one before may have replaced or
        // cleared them.
        m_pMusic->m_ppStored[0] = nullptr;
        m_pMusic->m_ppStored[1] = &m_Waiting;
        Move(m_pNode, c.at);
        RunBy({AddMusicDetector(c.action, c.number)});
        m_pMusic->Update(&m_Timer);
        EXPECT_EQ(m_pMusic->m_bDetectorActed != 0, c.acted) << c.name;
        EXPECT_EQ(m_pMusic->m_ppStored[1], c.stored1) << c.name;
        EXPECT_EQ(m_pMusic->m_pCurrent, nullptr) << c.name;
    }
}

TEST_F(MusicDetector, TheFirstThatActsEndsTheChecksOfTheFrame) {
    // Number 9 is past the single list, so this detector acts without storing anything.
    CKDetectorMusic* pOutOfRange = AddMusicDetector(0, 9);
    CKDetectorMusic* pSecond = AddMusicDetector(0, 0);
    RunBy({pOutOfRange, pSecond});
    m_pMusic->Update(&m_Timer);
    EXPECT_TRUE(pOutOfRange->IsPresent(1));
    EXPECT_FALSE(pSecond->IsPresent(1)) << "not checked";
    // Still null as SetUp left it; had the second detector been asked, m_List would wait here.
    EXPECT_EQ(m_pMusic->m_ppStored[1], nullptr);

    // Another sector's detector is not asked; the next one is.
    pOutOfRange->m_ui32Sector = 4;
    m_pMusic->Update(&m_Timer);
    EXPECT_TRUE(pSecond->IsPresent(1));
    EXPECT_EQ(m_pMusic->m_ppStored[1], &m_List);
}

TEST_F(MusicDetector, TheDetectServiceLeavesItToTheMusicService) {
    CKDetectorMusic* pDetector = AddMusicDetector(0, 0);
    // The node stands inside the box and the detector is listed in the sector, so only its being
    // left to the music service keeps the inside bit clear.
    m_Sectors[0]->m_pRef1 = AddSectorDetector({pDetector});
    Frame();
    EXPECT_FALSE(pDetector->IsPresent(1));
    EXPECT_EQ(pDetector->GetMusicSector(), 0);
}

}  // namespace musicdetectortest
