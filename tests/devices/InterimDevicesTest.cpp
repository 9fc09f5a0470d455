/*
 * Creates the input and sound managers by class identifier and checks their family and start-up,
 * then the volume limits and the sound card probe. The managers come from the class registry
 * through Create, and each test destroys what it created. The probe's answer depends on the null
 * platform's shared state, which its test resets before and after use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/CKInput.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/TestSoundCard.h"
#include "platform/null/NullPlatform.h"
#include "devices/sound/SoundRig.h"

namespace {

// The check here doesn't stop the test and null is still returned, so callers must assert on the
// result before using it.
template <class T>
T* Create() {
    CKBaseObject* pObject = CreateObjectById(T::kClassId);
    EXPECT_NE(pObject, nullptr);
    return static_cast<T*>(pObject);
}

TEST(CKInputTest, IsTheRegisteredInputManager) {
    EXPECT_EQ(CKInput::kClassId, 256u);
    CKInput* pInput = Create<CKInput>();
    ASSERT_NE(pInput, nullptr);
    for (uint32_t id : {256u, 830u, 1022u, 12u}) EXPECT_TRUE(pInput->IsKindOf(id)) << id;
    EXPECT_FALSE(pInput->IsKindOf(class_ids::CKSoundManager.Id()));
    EXPECT_EQ(pInput->Init(nullptr), 1);
    EXPECT_TRUE(pInput->IsPadReadingEnabled());
    pInput->SetApplicationActive(false);
    EXPECT_FALSE(pInput->IsPadReadingEnabled());
    pInput->SetApplicationActive(true);
    EXPECT_TRUE(pInput->IsPadReadingEnabled());
    pInput->OnKeyMessage(0x41, 1, 1);
    EXPECT_EQ(pInput->Shutdown(), 1);
    DestroyObject(pInput);
}

TEST(CKSoundManagerTest, IsTheRegisteredSoundManager) {
    soundtest::PoolScope pools;  // the instance lists' nodes
    EXPECT_EQ(CKSoundManager::kClassId, 192u);
    CKSoundManager* pSound = Create<CKSoundManager>();
    ASSERT_NE(pSound, nullptr);
    for (uint32_t id : {192u, 830u, 1022u, 12u}) EXPECT_TRUE(pSound->IsKindOf(id)) << id;
    EXPECT_FALSE(pSound->IsKindOf(class_ids::CKInput.Id()));
    EXPECT_EQ(pSound->Init(nullptr), 1);
    // The game loop's shut-down takes the file devices down again.
    ShutdownFileDevices();
    DestroyObject(pSound);
}

TEST(CKSoundManagerTest, MasterVolumeIsClampedToZeroToOne) {
    CKSoundManager sound;
    EXPECT_EQ(sound.GetMasterVolume(), 1.0f);
    struct Case {
        float in, stored;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.25f, 0.0f}, {7.0f, 1.0f}, {NAN, 0.0f}};
    // Values outside the range land on the nearer end: -0.25 gives 0 and 7 gives 1. NAN compares
    // false with everything, so it needs its own case, and it must be stored as 0.
    for (const Case& c : cases) {
        sound.SetMasterVolume(c.in);
        EXPECT_EQ(sound.GetMasterVolume(), c.stored) << c.in;
    }
}

TEST(TestSoundCardTest, FollowsTheOutputDevice) {
    platform::NullPlatform::Reset();
    EXPECT_TRUE(TestSoundCard());
    platform::NullPlatform::Get().audio.m_bHasDevice = false;
    EXPECT_FALSE(TestSoundCard());
    // Brings the output device back, so later tests don't inherit a platform without one.
    platform::NullPlatform::Reset();
}

}  // namespace
