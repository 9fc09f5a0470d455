// The object model, the class registry and the directory of managers.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/loc/CKStdText.h"
#include "core/loc/CKTrcText.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKError.h"
#include "core/objects/CKService.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKServiceManager.h"
#include "support/core/ClassTables.h"
#include "support/core/EngineFixture.h"
#include "support/core/FakeManagers.h"

using namespace testdata;

namespace {

class PlainObject : public CKObject {
    K_DECLARE_CLASS_WITH(PlainObject, CKObject, CKClassIdentity::Concrete(12, 2040, "PlainObject"))
};

TEST(ObjectModel, KindTestsAnswerTheClassAndItsAncestorsOnly) {
    struct Case {
        CKBaseObject* object;
        // The object's own identifier first, then those of its ancestors; any probe outside this
        // list must be answered with false.
        std::vector<uint32_t> kinds;
    };
    CKGameLoop loop;
    CKServiceManager services;
    // Made through the registry and not as a local, so it has to be destroyed by hand at the end.
    CKLoadingManager* pLoading = static_cast<CKLoadingManager*>(CreateObjectById(460));
    CKLevel level;
    CKSector sector;
    CKStdText text;
    CKTrcText trc;
    CKLocTextAccessor accessor;
    CLocManager loc;
    CKCoreError error;
    const Case cases[] = {
        {&loop, {76, 1022, 12}},
        {&services, {64, 830, 1022, 12}},
        {pLoading, {460, 2366}},
        {&level, {332, 1022, 12}},
        {&sector, {268, 12}},
        {&text, {26764, 26636, 28684, 13068, 12}},
        {&trc, {26700, 26636, 28684, 13068, 12}},
        {&accessor, {3654, 6, 12}},
        {&loc, {3788, 12}},
        {&error, {142, 2046}},
    };
    // The union of the kinds listed above, plus 1 and 0, which belong to no case. Each of the 10
    // objects meets all 21 probes, so a class that claims a stranger's kind is caught too.
    const uint32_t probes[] = {12, 1022, 830, 64, 76, 460, 2366, 332, 268, 26764, 26700, 26636, 28684,
                               13068, 3654, 6, 3788, 142, 2046, 1, 0};
    for (const Case& c : cases) {
        for (uint32_t probe : probes) {
            bool expected = std::find(c.kinds.begin(), c.kinds.end(), probe) != c.kinds.end();
            EXPECT_EQ(c.object->IsKindOf(probe), expected)
                << "class " << c.object->GetCategory() << "/" << c.object->GetClassIndex() << " probe " << probe;
        }
    }
    DestroyObject(pLoading);
    // Empties the directory slot, so that no later test finds a pointer to the destroyed manager.
    CKYellowPages::SetLoadingManager(nullptr);
}

TEST(ObjectModel, DefaultsOfTheRoot) {
    PlainObject object;
    EXPECT_EQ(object.HandleMessage(0x1200, nullptr), 1) << "an unhandled message answers 1";
    EXPECT_EQ(object.SetIdentifier(nullptr), 0) << "no identifier storage";
    EXPECT_EQ(object.GetIdentifier(), nullptr);
    EXPECT_TRUE(object.IsOwnedByLevel());
    // A marker that is not null and must not be followed; the lookup has to answer false without
    // needing a usable pointer in it.
    CKObject* pOut = reinterpret_cast<CKObject*>(0x1);
    EXPECT_FALSE(object.FindObject(12, 1, 0, &pOut));
    EXPECT_EQ(object.Notify(4), 1);
}

TEST(ObjectModel, CombineMessageResults) {
    struct Case {
        // Not a plain maximum: a 2 or 3 beats anything lower, as in 3 with 0, but between 0 and 1
        // the 0 wins, so 1 with 0 gives 0. The pairs with 0 are tried on both sides to show that
        // the order does not matter there.
        int a, b, expected;
    } cases[] = {{2, 3, 3}, {3, 0, 3}, {1, 2, 2}, {2, 0, 2}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CombineMessageResults(c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(ClassRegistry, TablesGrowInStepsOfTwentyAndGapsReadAsUnregistered) {
    CKClassRegistry registry;
    EXPECT_EQ(registry.GetClassCount(3), 0u);
    registry.Register(3, 0, &CreateOneOf<PlainObject>, &DestroyRegisteredObject, &CreateArrayOf<PlainObject>,
                      &DestroyObjectArray);
    // GetClassCount gives the highest index and not the number of classes, so a lone class at
    // index 0 reads like an empty category.
    EXPECT_EQ(registry.GetClassCount(3), 0u) << "only index 0 registered";
    registry.Register(5, 45, &CreateOneOf<PlainObject>, &DestroyRegisteredObject, &CreateArrayOf<PlainObject>,
                      &DestroyObjectArray);
    // Index 45 needs 46 slots, and the capacity rises in steps of 20 to the next multiple, 60.
    EXPECT_EQ(registry.GetTable(5).m_ui32Count, 46u);
    EXPECT_EQ(registry.GetTable(5).m_ui32Capacity, 60u);
    EXPECT_EQ(registry.GetClassCount(5), 45u);
    // The slots 0 to 44 exist but hold no class; they must read as null and not as leftover
    // memory.
    for (uint32_t i = 0; i < 45; ++i) EXPECT_EQ(registry.GetClassDebugName(5, i), nullptr) << i;
    EXPECT_STREQ(registry.GetClassDebugName(5, 45), "Type '5', Id '45'");
    EXPECT_EQ(registry.CreateObject(5, 44), nullptr);
    EXPECT_EQ(registry.CreateObject(15, 0), nullptr) << "a category outside 0 to 14 creates nothing";
}

TEST(ClassRegistry, EveryRegisteredClassIsCreatedByIdentifierAloneAndInArrays) {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    InitBlockPools();
    int iCreated = 0;
    for (uint32_t category = 0; category < kCategoryCount; ++category) {
        const auto& table = pRegistry->GetTable(category);
        // The table length counts gaps too, so each index is checked before anything is created
        // from it.
        for (uint32_t index = 0; index < table.m_ui32Count; ++index) {
            if (!pRegistry->IsRegistered(category, index)) continue;
            uint32_t id = MakeClassId(category, index);
            CKBaseObject* pObject = CreateObjectById(id);
            ASSERT_NE(pObject, nullptr) << id;
            EXPECT_EQ(pObject->GetCategory(), category) << id;
            EXPECT_EQ(pObject->GetClassIndex(), index) << id;
            EXPECT_TRUE(pObject->IsKindOf(id)) << id;
            DestroyObject(pObject);
            // Receives the distance in bytes from one array element to the next.
            uint16_t ui16Size = 0;
            CKBaseObject* pFirst = pRegistry->CreateObjects(category, index, 3, &ui16Size);
            ASSERT_NE(pFirst, nullptr) << id;
            // Counts in bytes, because indexing a CKBaseObject pointer would step by the size of
            // the base class. With a step of 48 the third object starts at byte 96.
            auto* pThird = reinterpret_cast<CKBaseObject*>(reinterpret_cast<uint8_t*>(pFirst) + 2 * ui16Size);
            EXPECT_EQ(pThird->GetClassIndex(), index) << id;
            // The first element stands for the whole array; the other two are not destroyed one by
            // one.
            pRegistry->DestroyObjects(pFirst);
            ++iCreated;
        }
    }
    // A lower bound, so new classes do not break the test, while an empty registry can't slip
    // through a loop that never ran.
    EXPECT_GE(iCreated, 15) << "the engine's classes are all registered";
    CKBaseObject* pLoop = CreateObjectById(76);
    ASSERT_NE(pLoop, nullptr);
    EXPECT_TRUE(pLoop->IsKindOf(CKGameLoop::kClassId));
    EXPECT_EQ(pLoop->GetCategory(), 12u);
    EXPECT_EQ(pLoop->GetClassIndex(), 1u);
    DestroyObject(pLoop);
    FreeBlockPools();
    ExpectTheRegistryToHoldEveryClassOf({ViewOf("core", kCoreClassTable)});
}

// A stand-in with an identity of its own, to tell which class an entry creates.
class OtherObject : public CKObject {
    // Its index is 2041 although the tests register it under 2040, so an object's own index
    // betrays which class the entry created.
    K_DECLARE_CLASS_WITH(OtherObject, CKObject, CKClassIdentity::Concrete(12, 2041, "OtherObject"))
};

// Differs from the real destroy functions only by its address, and that is enough for a
// registration to count as another class. It is used only in refused registrations.
void DestroyNothing(CKBaseObject*) {}

TEST(ClassRegistry, AnIdentityKeepsItsFirstClass) {
    CKClassRegistry registry;
    ASSERT_EQ(registry.Register(12, 2040, &CreateOneOf<PlainObject>, &DestroyRegisteredObject,
                                &CreateArrayOf<PlainObject>, &DestroyObjectArray),
              1);
    // All four functions are the same as before, so this is a harmless repeat: it returns 1 and
    // adds nothing to the refused count checked below.
    EXPECT_EQ(registry.Register(12, 2040, &CreateOneOf<PlainObject>, &DestroyRegisteredObject,
                                &CreateArrayOf<PlainObject>, &DestroyObjectArray),
              1)
        << "the same class registered again is accepted";
    // The first case swaps both creating functions, the others one function each, so each of the
    // four pointers has to take part in the comparison.
    struct Case {
        const char* what;
        CreateOneFn create;
        DestroyOneFn destroy;
        CreateArrayFn createArray;
        DestroyArrayFn destroyArray;
    } cases[] = {
        {"another class", &CreateOneOf<OtherObject>, &DestroyRegisteredObject, &CreateArrayOf<OtherObject>,
         &DestroyObjectArray},
        {"another destroy function", &CreateOneOf<PlainObject>, &DestroyNothing, &CreateArrayOf<PlainObject>,
         &DestroyObjectArray},
        {"another array function", &CreateOneOf<PlainObject>, &DestroyRegisteredObject, &CreateArrayOf<OtherObject>,
         &DestroyObjectArray},
        {"another array destroy function", &CreateOneOf<PlainObject>, &DestroyRegisteredObject,
         &CreateArrayOf<PlainObject>, &DestroyNothing},
    };
    uint32_t ui32Refused = 0;
    for (const Case& c : cases) {
        // A refusal is reported on the error stream; it is captured so that the text can be
        // checked, and the capture must end before the next round starts one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(registry.Register(12, 2040, c.create, c.destroy, c.createArray, c.destroyArray), 0) << c.what;
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("category 12, class index 2040"), std::string::npos) << c.what << ": " << message;
        // Rises by exactly one per case, starting from 0, which also shows that the accepted
        // repeat was not counted.
        EXPECT_EQ(registry.GetRefusedCount(), ++ui32Refused) << c.what;
        // Looked up again after each refusal: none of the four pointers may have been replaced,
        // not even when only one of them differed.
        const CKClassEntry* pEntry = registry.FindEntry(12, 2040);
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(pEntry->m_pfnCreate, &CreateOneOf<PlainObject>) << c.what;
        EXPECT_EQ(pEntry->m_pfnDestroy, &DestroyRegisteredObject) << c.what;
        EXPECT_EQ(pEntry->m_pfnCreateArray, &CreateArrayOf<PlainObject>) << c.what;
        EXPECT_EQ(pEntry->m_pfnDestroyArray, &DestroyObjectArray) << c.what;
    }
    CKBaseObject* pObject = registry.CreateObject(12, 2040);
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetClassIndex(), 2040u) << "the first class is created";
    registry.DestroyObject(pObject);
    // A registration without functions is refused and must not leave a slot that looks registered.
    EXPECT_EQ(registry.Register(12, 2041, nullptr, nullptr, nullptr, nullptr), 0) << "nothing to register";
    EXPECT_FALSE(registry.IsRegistered(12, 2041));
}

TEST(ClassRegistry, AnOverrideHoldsUntilRestored) {
    CKClassRegistry registry;
    registry.Register(12, 2040, &CreateOneOf<PlainObject>, &DestroyRegisteredObject, &CreateArrayOf<PlainObject>,
                      &DestroyObjectArray);
    // Unlike Register, this replaces an existing class, and it hands back the old entry. The
    // caller must keep that entry, because Restore needs it.
    CKClassEntry previous = registry.Override(12, 2040, &CreateOneOf<OtherObject>, &DestroyRegisteredObject,
                                              &CreateArrayOf<OtherObject>, &DestroyObjectArray);
    EXPECT_EQ(previous.m_pfnCreate, &CreateOneOf<PlainObject>);
    CKBaseObject* pObject = registry.CreateObject(12, 2040);
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetClassIndex(), 2041u) << "the stand-in is created";
    // Destroyed before the entry is restored, with the function that was registered beside its
    // creator.
    DestroyRegisteredObject(pObject);
    registry.Restore(12, 2040, previous);
    pObject = registry.CreateObject(12, 2040);
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetClassIndex(), 2040u) << "the first class is back";
    registry.DestroyObject(pObject);
    // Overriding is not a clash, so it leaves the refused count at 0.
    EXPECT_EQ(registry.GetRefusedCount(), 0u);

    // An identity without a class gets none back, and its table its old length.
    previous = registry.Override(5, 45, &CreateOneOf<PlainObject>, &DestroyRegisteredObject,
                                 &CreateArrayOf<PlainObject>, &DestroyObjectArray);
    // The empty entry records that nothing was there; passing it to Restore removes the class
    // instead of putting one back.
    EXPECT_EQ(previous.m_pfnCreate, nullptr);
    EXPECT_TRUE(registry.IsRegistered(5, 45));
    registry.Restore(5, 45, previous);
    EXPECT_FALSE(registry.IsRegistered(5, 45));
    // The override had stretched the table to 46 slots. Were that length kept, the class count
    // would read 45 for a category without classes.
    EXPECT_EQ(registry.GetTable(5).m_ui32Count, 0u);
    EXPECT_EQ(registry.GetClassCount(5), 0u);
}

// The table checks, run when this file compiles: an identity given twice in a table, a
// malformed one, and a higher table sharing an identity it was not kept.
namespace table_checks {
// The last field marks an identity kept for a higher table: only "Kept" may be taken over. Kinds
// lie in category 62, outside the range for concrete classes.
constexpr CKClassIdentity kLower[] = {
    {12, 1, "A", CKClassForm::kConcrete, false},
    {0, 2, "Kept", CKClassForm::kConcrete, true},
    {62, 5, "Kind", CKClassForm::kKind, false},
};
static_assert(class_ids::IsValidTable(kLower));
// The same category and index under a second name; a new name does not make a new identity.
constexpr CKClassIdentity kTwice[] = {kLower[0], {12, 1, "B", CKClassForm::kConcrete, false}};
static_assert(!class_ids::IsValidTable(kTwice));
constexpr CKClassIdentity kConcreteIn62[] = {{62, 3, "C", CKClassForm::kConcrete, false}};
static_assert(!class_ids::IsValidTable(kConcreteIn62), "registered classes lie in categories 0 to 14");
constexpr CKClassIdentity kBeyondIndex[] = {{12, 2048, "D", CKClassForm::kConcrete, false}};
static_assert(!class_ids::IsValidTable(kBeyondIndex));

// TakenFromBelow marks the entry as deliberately shared, and the entry below is marked as kept.
// 12/2 does not occur below and needs neither.
constexpr CKClassIdentity kTakes[] = {kLower[1].TakenFromBelow(), {12, 2, "E", CKClassForm::kConcrete, false}};
static_assert(class_ids::SharesOnlyTakenIdentities(kTakes, kLower));
// Repeats an entry exactly, yet still clashes, since the lower table did not mark it as kept.
constexpr CKClassIdentity kClashes[] = {{12, 1, "A", CKClassForm::kConcrete, false}};
static_assert(!class_ids::SharesOnlyTakenIdentities(kClashes, kLower), "A is the lower table's own class");
// The number 0/2 is kept below, but the name differs and the entry was not made by TakenFromBelow.
constexpr CKClassIdentity kOtherName[] = {{0, 2, "NotKept", CKClassForm::kConcrete, false}};
static_assert(!class_ids::SharesOnlyTakenIdentities(kOtherName, kLower), "another class under a kept identity");
constexpr CKClassIdentity kKindAgain[] = {{62, 5, "Kind", CKClassForm::kKind, false}};
static_assert(!class_ids::SharesOnlyTakenIdentities(kKindAgain, kLower));
static_assert(class_ids::IsValidTable(kCoreClassTable));
}  // namespace table_checks

// A manager overrides only what it does: every phase and the frame brackets have a
// default; start-up and shut-down have none.
struct StartsAndStops : CKSystemManager {
    // These four overrides are enough to make the class concrete, which proves that the phases
    // have defaults.
    int Init(CApplicationRecord*) override { return 1; }
    int Shutdown() override { return 1; }
    uint32_t GetCategory() const override { return 0; }
    uint32_t GetClassIndex() const override { return 0; }
};
static_assert(!std::is_abstract_v<StartsAndStops>);
// The same class without Init: it must stay abstract, so that forgetting the start-up is a compile
// error and not a silent default.
struct NeverStarts : CKSystemManager {
    int Shutdown() override { return 1; }
    uint32_t GetCategory() const override { return 0; }
    uint32_t GetClassIndex() const override { return 0; }
};
static_assert(std::is_abstract_v<NeverStarts>);
// A managed object, unlike a system manager, can be created without start-up or shut-down.
struct PhasesOnly : CKManagedObject {
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2040; }
};
static_assert(!std::is_abstract_v<PhasesOnly>);
struct ServiceWithoutInit : CKService {
    int Shutdown() override { return 1; }
    uint32_t GetClassIndex() const override { return 1; }
};
static_assert(std::is_abstract_v<ServiceWithoutInit>);

TEST(ClassRegistry, ASecondEngineStartDoesNothing) {
    // Both pointers are taken before the second start. If it built new objects, the classes and
    // managers already entered would be lost to later lookups.
    CKYellowPages* pDirectory = CKYellowPages::GetInstance();
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    InitEngineCore();
    EXPECT_EQ(CKYellowPages::GetInstance(), pDirectory);
    EXPECT_EQ(CKYellowPages::GetClassRegistry(), pRegistry);
}

TEST(Directory, FindObjectRoutesByCategory) {
    // Declared first so that it is undone last, after the object it creates has been destroyed at
    // the end of the test.
    ScopedClassOverride graphic = OverrideClass<FakeGraphic>();
    CKBaseObject* pGraphic = CreateObjectById(FakeGraphic::kClassId);
    CKYellowPages::SetGraphic(static_cast<CKGraphicInterface*>(pGraphic));
    CKObject* pOut = nullptr;
    EXPECT_TRUE(CKYellowPages::FindObject(0, 2, 0, &pOut));
    EXPECT_EQ(pOut, pGraphic);
    // The marker tells a lookup that writes null from one that leaves the output alone; it is set
    // again before the calls where that matters.
    pOut = reinterpret_cast<CKObject*>(0x1);
    EXPECT_FALSE(CKYellowPages::FindObject(0, 7, 0, &pOut)) << "other managers are asked of the game loop";
    CKServiceManager services;
    CKYellowPages::SetServiceManager(&services);
    pOut = reinterpret_cast<CKObject*>(0x1);
    EXPECT_FALSE(CKYellowPages::FindObject(1, 9, 0, &pOut));
    EXPECT_EQ(pOut, nullptr) << "a missing service writes null";
    pOut = reinterpret_cast<CKObject*>(0x1);
    // True does not promise an object here: the output keeps whatever it held, so a caller has to
    // set it beforehand. With 1 as the third argument the same lookup answers false.
    EXPECT_TRUE(CKYellowPages::FindObject(9, 3, 0, &pOut));
    EXPECT_EQ(pOut, reinterpret_cast<CKObject*>(0x1)) << "categories without an owner write nothing";
    EXPECT_FALSE(CKYellowPages::FindObject(9, 3, 1, &pOut));
    EXPECT_TRUE(CKYellowPages::FindObject(12, 9, 0, &pOut));
    EXPECT_EQ(pOut, CKYellowPages::GetCoreManager());
    EXPECT_FALSE(CKYellowPages::FindObject(4, 2, 0, &pOut));
    // services is a local and pGraphic is destroyed next, so both slots are emptied first.
    CKYellowPages::SetServiceManager(nullptr);
    CKYellowPages::SetGraphic(nullptr);
    DestroyObject(pGraphic);
}

TEST(Errors, TheTableHoldsEveryErrorClassByIndex) {
    CKErrorManager errors;
    // The table is filled by Init and not by the constructor, so no error can be asked for before
    // this succeeds.
    ASSERT_EQ(errors.Init(), 1);
    ASSERT_NE(errors.GetError(2), nullptr);
    EXPECT_TRUE(errors.GetError(2)->IsKindOf(CKCoreError::kClassId));
    // Index 0 has no error class; the gap reads as null.
    EXPECT_EQ(errors.GetError(0), nullptr);
    EXPECT_STREQ(errors.GetMessage(0x20000), "Le fichier demand\xE9 n'a pu \xEAtre ouvert.");
    // The literal is split because a hex escape takes all hex digits that follow: written in one
    // piece, \xE9 and the letter e would be read as the single escape \xE9e.
    EXPECT_STREQ(errors.GetMessage(0x20003), "L'erreur n'est pas document\xE9"
                                             "e par le module KCore");
    errors.Release();
    EXPECT_FALSE(errors.HasTable());
}

}  // namespace
