#pragma once
// Test environment around the engine core: a temporary data folder, block pools, the
// core manager's table, and a loading manager and level recorded in the directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/objects/CKClassRegistry.h"

class CKLevel;
class CKLoadingManager;

namespace testdata {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return m_Path; }
    // Writes a file below the folder (making sub-folders); fails the test when it cannot.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path m_Path;
};

// Puts a stand-in class under an identity for the life of the object, then puts back
// what the identity held (nothing, or the class the stand-in replaced). The only place
// that replaces a registered class.
class ScopedClassOverride {
public:
    ScopedClassOverride(uint32_t category, uint32_t classIndex, CreateOneFn create, CreateArrayFn createArray);
    ~ScopedClassOverride();
    ScopedClassOverride(const ScopedClassOverride&) = delete;
    ScopedClassOverride& operator=(const ScopedClassOverride&) = delete;

private:
    uint32_t m_Category, m_ClassIndex;
    CKClassEntry m_Saved;
};

template <class T>
ScopedClassOverride OverrideClass(uint32_t category, uint32_t classIndex) {
    return ScopedClassOverride(category, classIndex, &CreateOneOf<T>, &CreateArrayOf<T>);
}

// The stand-in under the identity it declares (the one of the class it stands in for).
template <class T>
ScopedClassOverride OverrideClass() {
    return OverrideClass<T>(T::kCategory, T::kClassIndex);
}

// Block pools, the identifier table, a loading manager and a level, and the data path.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The game file's objects and the game manager it made, as the game's shut-down
    // releases them.
    void ReleaseGame();

    TempFolder m_Data;
    CKLoadingManager* m_pLoading = nullptr;
    CKLevel* m_pLevel = nullptr;
};

}  // namespace testdata
