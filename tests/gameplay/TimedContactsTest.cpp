// Timed-contact lists over frames: which entries an update keeps, in which order, and
// that removed entries go back to the shared pool.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory/CBlockPool.h"
#include "gameplay/TimedContacts.h"
#include "graphics/SceneTestSupport.h"

namespace timedcontacts {

// Runs a singly linked list of contacts through adds and updates and compares the objects left,
// head first. Adding an object again only renews its entry, and each update clears the renewed
// flag, so a test must add again before the next update to keep a contact renewed. Frame passes a
// timer with the given step; passing no timer instead takes the path that ignores the time left.
class TimedContacts : public testing::Test {
protected:
    // The entries' pool gets its first chunk here and gives it back at the end.
    void SetUp() override { InitBlockPools(); }
    void TearDown() override {
        // The entries live in the pool, so the list has to be emptied before the pools are freed.
        ClearTimedContacts(&m_pList);
        FreeBlockPools();
    }
    void Frame(float a_fDelta) {
        m_Timer.Set(0.0f, a_fDelta);
        UpdateTimedContacts(&m_pList, &m_Timer);
    }
    std::vector<void*> Objects() const {
        std::vector<void*> objects;
        for (CKTimedContact* p = m_pList; p; p = p->m_pNext) objects.push_back(p->m_pObject);
        return objects;
    }
    // Distinct addresses to stand for game objects.
    void* Object(int a_i) { return &m_aObjects[a_i]; }

    CKTimedContact* m_pList = nullptr;
    scenetest::TestTimer m_Timer;
    int m_aObjects[8] = {};
};

TEST_F(TimedContacts, AnObjectHasOneEntryAndAPartnerAlreadyUsedAnswersFalse) {
    EXPECT_TRUE(AddTimedContact(&m_pList, Object(0), Object(4), 1.0f, kTimedContactUnset));
    // The object is already listed, so this only renews its entry: the answer is false and
    // Object(4) stays the partner.
    EXPECT_FALSE(AddTimedContact(&m_pList, Object(0), Object(5), 1.0f, kTimedContactUnset));
    EXPECT_EQ(Objects(), (std::vector<void*>{Object(0)}));
    EXPECT_EQ(m_pList->m_pPartner, Object(4));

    // False does not mean that nothing was added: Object(1) gets its entry, and the answer only
    // tells that partner Object(4) was already in use.
    EXPECT_FALSE(AddTimedContact(&m_pList, Object(1), Object(4), 1.0f, kTimedContactUnset));
    // True here shows that Object(5), passed in the second call above, was never stored as a
    // partner. New entries go to the head of the list.
    EXPECT_TRUE(AddTimedContact(&m_pList, Object(2), Object(5), 0.5f, 2.0f));
    EXPECT_EQ(Objects(), (std::vector<void*>{Object(2), Object(1), Object(0)}));
    EXPECT_EQ(m_pList->m_fLinger, 0.5f);
    EXPECT_EQ(m_pList->m_fDuration, 2.0f);
    EXPECT_EQ(m_pList->m_ui32Renewed, 1u);
}

TEST_F(TimedContacts, ARenewedContactGoesWhenItsDurationRunsOut) {
    ASSERT_TRUE(AddTimedContact(&m_pList, Object(0), nullptr, kTimedContactUnset, 1.0f));
    int iFrames = 0;
    while (iFrames < 100) {
        Frame(0.125f);
        ++iFrames;
        if (!m_pList) break;
        // Passing the duration again does not restart it: 1.0 s in steps of 0.125 s still ends at
        // update 8.
        EXPECT_FALSE(AddTimedContact(&m_pList, Object(0), nullptr, kTimedContactUnset, 1.0f));
    }
    // Gone at the update that brought the duration to 0; a renewal after it is a new entry.
    EXPECT_EQ(iFrames, 8);
    EXPECT_TRUE(AddTimedContact(&m_pList, Object(0), nullptr, kTimedContactUnset, 1.0f));
}

TEST_F(TimedContacts, AContactNoLongerRenewedLingers) {
    struct Case {
        const char* name;
        float linger, duration;
        int renewedUpdates;  // updates that find the entry renewed
        int lastUpdate;      // the update that removes it
    };
    // The linger counts down from the first update even while the entry is renewed, so 0.5 s at
    // 0.125 s a step ends at update 4 in the first two cases. An entry still renewed by then stays
    // until the first update that finds it not renewed, which is update 7 when six were renewed.
    // Without any linger that update removes it at once.
    for (const Case& c : {Case{"linger half a second", 0.5f, kTimedContactUnset, 1, 4},
                          Case{"renewal does not restart the linger", 0.5f, kTimedContactUnset, 3, 4},
                          Case{"renewed past the linger", 0.5f, kTimedContactUnset, 6, 7},
                          Case{"no linger", kTimedContactUnset, kTimedContactUnset, 2, 3},
                          Case{"zero linger", 0.0f, kTimedContactUnset, 1, 2}}) {
        ClearTimedContacts(&m_pList);
        AddTimedContact(&m_pList, Object(0), nullptr, c.linger, c.duration);
        int iUpdate = 0;
        while (m_pList && iUpdate < 100) {
            // The add before the loop already counts as the renewal for the first update, so the
            // loop renews only from the second on.
            if (iUpdate > 0 && iUpdate < c.renewedUpdates)
                AddTimedContact(&m_pList, Object(0), nullptr, c.linger, c.duration);
            Frame(0.125f);
            ++iUpdate;
        }
        EXPECT_EQ(iUpdate, c.lastUpdate) << c.name;
    }
}

TEST_F(TimedContacts, AnUpdateWithoutAFrameKeepsOnlyRenewedEntriesWithTimersUnset) {
    AddTimedContact(&m_pList, Object(0), nullptr, 5.0f, 5.0f);
    AddTimedContact(&m_pList, Object(1), nullptr, 5.0f, 5.0f);
    AddTimedContact(&m_pList, Object(2), nullptr, 5.0f, kTimedContactUnset);
    Frame(0.125f);  // all three were renewed by their adding; the flags clear
    EXPECT_EQ(Objects(), (std::vector<void*>{Object(2), Object(1), Object(0)}));
    // Object(1) is left out on purpose: it has most of its 5 s left, yet the update without a
    // timer must drop it because it was not renewed.
    AddTimedContact(&m_pList, Object(0), nullptr, 0, 0);
    AddTimedContact(&m_pList, Object(2), nullptr, 0, 0);
    UpdateTimedContacts(&m_pList, nullptr);
    EXPECT_EQ(Objects(), (std::vector<void*>{Object(2), Object(0)}));
    for (CKTimedContact* p = m_pList; p; p = p->m_pNext) {
        EXPECT_EQ(p->m_fLinger, kTimedContactUnset);
        EXPECT_EQ(p->m_fDuration, kTimedContactUnset);
        EXPECT_EQ(p->m_ui32Renewed, 0u);
    }
    // The previous update cleared the flags, so with no new adds both remaining entries go.
    UpdateTimedContacts(&m_pList, nullptr);
    EXPECT_EQ(m_pList, nullptr);
}

TEST_F(TimedContacts, RemovedEntriesGoBackToThePool) {
    AddTimedContact(&m_pList, Object(0), nullptr, kTimedContactUnset, kTimedContactUnset);
    CKTimedContact* pFirst = m_pList;
    // The add left the entry renewed, so this frame only clears the flag; the next one removes the
    // entry.
    Frame(0.125f);
    Frame(0.125f);  // not renewed, no linger: removed
    ASSERT_EQ(m_pList, nullptr);
    AddTimedContact(&m_pList, Object(1), nullptr, kTimedContactUnset, kTimedContactUnset);
    EXPECT_EQ(m_pList, pFirst);  // the pool hands out its last freed item first
}

TEST(TimedContactCopy, CopiesEverythingButTheLink) {
    CKTimedContact next{};
    const CKTimedContact source{&next, &next, 1.5f, 2.5f, 1, &next};
    CKTimedContact entry{};
    // The entry starts linked to itself, so the null link expected below shows that the copy
    // clears the link and does not just leave it alone.
    entry.m_pNext = &entry;
    EXPECT_EQ(CopyTimedContact(&entry, &source), &entry);
    EXPECT_EQ(entry.m_pObject, &next);
    EXPECT_EQ(entry.m_pPartner, &next);
    EXPECT_EQ(entry.m_fLinger, 1.5f);
    EXPECT_EQ(entry.m_fDuration, 2.5f);
    EXPECT_EQ(entry.m_ui32Renewed, 1u);
    EXPECT_EQ(entry.m_pNext, nullptr);
    EXPECT_EQ(CopyTimedContact(nullptr, &source), nullptr);
}

}  // namespace timedcontacts
