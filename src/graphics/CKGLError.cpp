/*
 * Turns an error code of the graphics module into a fixed French message. A single switch picks
 * the text, and nothing is stored or formatted, so a call leaves the object unchanged. CKGraphic
 * reports two of these codes: 0x10000 when a plugin cannot be attached and 0x10002 when the kit
 * cannot be opened or started.
 */
#include "graphics/CKGLError.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKGLError);

// The pointer returned is to a string literal, so it stays valid for the whole run and must not be
// freed or written to. The base class is not consulted: a value without a case, such as 0x10001 or
// one below 0x10000, gets the default text.
const char* CKGLError::GetMessage(int a_iCode) {
    switch (a_iCode) {
        // Some literals are cut after \xE9 because a hex escape takes every hex digit that follows
        // it. Uncut, the c of the next letters would join the escape as \xE9c, which does not fit
        // in a char. Adjacent pieces are joined into one string, so the text is unaffected.
        case 0x10000: return "L'attachement du plugin \xE0 \xE9" "chou\xE9.";
        case 0x10002:
            return "L'initialisation de Renderware a \xE9" "chou\xE9" "e. V\xE9rifier que vous avez une version r\xE9" "cente "
                   "de DirectX. Et essayer aussi de fermer toutes les applications actuellement ouverte (3DSMAX, MAYA, "
                   "etc...) et de relancer l'application.";
        case 0x10003: return "La cr\xE9" "ation du raster \xE0 \xE9" "chou\xE9" "e";
        case 0x10004: return "La destruction du raster \xE0 \xE9" "chou\xE9" "e";
        case 0x10005: return "Le stream n'a pu etre ouvert";
        case 0x10006: return "La g\xE9om\xE9trie n'a pu etre cr\xE9\xE9" "e";
        case 0x10007: return "La g\xE9om\xE9trie n'a pu etre sauvegard\xE9" "e";
        case 0x10008: return "La g\xE9om\xE9trie n'a pu etre charg\xE9" "e";
        case 0x10009: return "Une g\xE9om\xE9trie ne peut etre cr\xE9\xE9" "e sans vertice";
        case 0x1000A: return "Une g\xE9om\xE9trie ne peut etre cr\xE9\xE9" "e sans indices de triangulation";
        case 0x1000B:
            return "La g\xE9om\xE9trie ne dispose pas de coordonn\xE9" "es de textures alors que le nombre de sets de "
                   "texture est diff\xE9rent de 0";
        case 0x1000C:
            return "La g\xE9om\xE9trie dispose de coordonn\xE9" "es de textures alors que le nombre de sets de texture "
                   "est 0";
        case 0x1000D: return "Le skin n'a pu etre cr\xE9\xE9";
        case 0x1000E: return "La cr\xE9" "ation d'un skin n\xE9" "cessite un CHierarchyNode (a_pHierarchyNode) non NULL";
        case 0x1000F: return "La cr\xE9" "ation d'un skin n\xE9" "cessite un tableau de poids (a_pVertexWeights) non NULL";
        case 0x10010:
            return "La cr\xE9" "ation d'un skin n\xE9" "cessite un tableau d'association bones/ vertex "
                   "(a_ui32VertexIndices) non NULL";
        case 0x10011: return "La hi\xE9rarchie n'a pu etre cr\xE9" "er";
        case 0x10012: return "Une hi\xE9rarchie ne peut pas avoir 0 bones";
        case 0x10013: return "Une hi\xE9rarchie doit avoir un bone Root";
        case 0x10014: return "La hi\xE9rachie de bones ne contient pas le bon nombre de bones";
        case 0x10015: return "Le num\xE9ro du bone est invalide";
        case 0x10016: return "La texture n'a pas pu \xEAtre lu";
        case 0x10017: return "Le dictionaire de texture n'a pu \xEAtre cr\xE9" "er";
        case 0x10018: return "Le dictionaire de texture n'a pu \xEAtre lu";
        case 0x10019: return "Le dictionaire de texture n'a pu \xEAtre sauvegard\xE9";
        case 0x1001A: return "Un Ground ne peut \xEAtre cr\xE9\xE9 sans vertex";
        case 0x1001B: return "Un Ground ne peut \xEAtre cr\xE9\xE9 sans triangle";
        case 0x1001C: return "OwnerType du BoundingVolume non valide";
        default: return "L'erreur n'est pas document\xE9" "e par le module KGL";
    }
}
