// The graphics module's error class and its French texts.
#include <gtest/gtest.h>

#include <string>

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKError.h"
#include "graphics/CKGLError.h"

namespace {

// The texts are kept in the Windows-1252 code page; the table below is written in UTF-8,
// whose accented letters here all lie in the range both share.
std::string Cp1252(const char* a_szUtf8) {
    // Checks the texts and the registration of the graphics module's error class. This helper
    // turns the UTF-8 literals of the tests into the single-byte form that GetMessage returns, so
    // that both sides can be compared as strings. The tests then look at the class from three
    // sides: created by its id, asked directly for the text of a code, and reached through the
    // error manager's table.
    std::string out;
    // Unsigned bytes matter: where char is signed, 0xC3 would be negative and the comparisons
    // below would fail.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(a_szUtf8); *p; ++p) {
        // Lead bytes 0xC2 and 0xC3 cover U+0080 to U+00FF. For "é", C3 A9, the low bits 3 and 0x29
        // join to 0xE9. The test of p[1] keeps a lone lead byte at the end from stepping past the
        // terminator.
        if ((p[0] == 0xC2 || p[0] == 0xC3) && p[1]) {
            out += char(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            ++p;
        } else {
            out += char(*p);
        }
    }
    return out;
}

TEST(CKGLError, IsTheRegisteredErrorClassOfGraphics) {
    auto* pError = static_cast<CKGLError*>(CreateObjectById(78));
    ASSERT_NE(pError, nullptr);
    EXPECT_EQ(pError->GetCategory(), 14u);
    EXPECT_EQ(pError->GetClassIndex(), 1u);
    EXPECT_TRUE(pError->IsKindOf(78));
    // IsKindOf also answers for a base class, here 2046, but not for the core error class, which
    // is no ancestor.
    EXPECT_TRUE(pError->IsKindOf(2046));
    EXPECT_FALSE(pError->IsKindOf(CKCoreError::kClassId));
    DestroyObject(pError);
}

TEST(CKGLError, EveryCodeHasItsText) {
    const std::pair<int, const char*> kTexts[] = {
        {0x10000, "L'attachement du plugin à échoué."},
        {0x10002, "L'initialisation de Renderware a échouée. Vérifier que vous avez une version récente de DirectX. "
                  "Et essayer aussi de fermer toutes les applications actuellement ouverte (3DSMAX, MAYA, etc...) et "
                  "de relancer l'application."},
        {0x10003, "La création du raster à échouée"},
        {0x10004, "La destruction du raster à échouée"},
        {0x10005, "Le stream n'a pu etre ouvert"},
        {0x10006, "La géométrie n'a pu etre créée"},
        {0x10007, "La géométrie n'a pu etre sauvegardée"},
        {0x10008, "La géométrie n'a pu etre chargée"},
        {0x10009, "Une géométrie ne peut etre créée sans vertice"},
        {0x1000A, "Une géométrie ne peut etre créée sans indices de triangulation"},
        {0x1000B, "La géométrie ne dispose pas de coordonnées de textures alors que le nombre de sets de texture est "
                  "différent de 0"},
        {0x1000C, "La géométrie dispose de coordonnées de textures alors que le nombre de sets de texture est 0"},
        {0x1000D, "Le skin n'a pu etre créé"},
        {0x1000E, "La création d'un skin nécessite un CHierarchyNode (a_pHierarchyNode) non NULL"},
        {0x1000F, "La création d'un skin nécessite un tableau de poids (a_pVertexWeights) non NULL"},
        {0x10010, "La création d'un skin nécessite un tableau d'association bones/ vertex (a_ui32VertexIndices) non "
                  "NULL"},
        {0x10011, "La hiérarchie n'a pu etre créer"},
        {0x10012, "Une hiérarchie ne peut pas avoir 0 bones"},
        {0x10013, "Une hiérarchie doit avoir un bone Root"},
        {0x10014, "La hiérachie de bones ne contient pas le bon nombre de bones"},
        {0x10015, "Le numéro du bone est invalide"},
        {0x10016, "La texture n'a pas pu être lu"},
        {0x10017, "Le dictionaire de texture n'a pu être créer"},
        {0x10018, "Le dictionaire de texture n'a pu être lu"},
        {0x10019, "Le dictionaire de texture n'a pu être sauvegardé"},
        {0x1001A, "Un Ground ne peut être créé sans vertex"},
        {0x1001B, "Un Ground ne peut être créé sans triangle"},
        {0x1001C, "OwnerType du BoundingVolume non valide"},
    };
    CKGLError error;
    // The comparison is byte for byte, so the table has to repeat each text with its own spelling,
    // "etre" in some and "être" in others.
    for (const auto& [code, text] : kTexts) EXPECT_EQ(std::string(error.GetMessage(code)), Cp1252(text)) << code;
    const std::string undocumented = Cp1252("L'erreur n'est pas documentée par le module KGL");
    // The codes without a text: a gap inside the range, the first one past its end, one far above,
    // zero and a negative one. All get the same fallback.
    for (int code : {0x10001, 0x1001D, 0x20000, 0, -1}) EXPECT_EQ(std::string(error.GetMessage(code)), undocumented) << code;
}

TEST(CKGLError, TheErrorTableHoldsItAtIndexOne) {
    CKErrorManager manager;
    ASSERT_EQ(manager.Init(), 1);
    ASSERT_NE(manager.GetError(1), nullptr);
    EXPECT_TRUE(manager.GetError(1)->IsKindOf(CKGLError::kClassId));
    EXPECT_TRUE(manager.GetError(2)->IsKindOf(CKCoreError::kClassId));
    // The upper 16 bits of 0x10018 are 1, the index at which the manager holds this class.
    EXPECT_EQ(std::string(manager.GetMessage(0x10018)), Cp1252("Le dictionaire de texture n'a pu être lu"));
    manager.Release();
}

}  // namespace
