/*
 * Turns an error code of the input module into a fixed French text. The texts are string literals,
 * so the caller gets a pointer that stays valid and must not be freed.
 */
#include "devices/input/CKILError.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKILError);

const char* CKILError::GetMessage(int a_iCode) {
    switch (a_iCode) {
        // The literals are split after some \xE9 escapes because a hex escape takes in every hex
        // digit that follows: without the break, the c of "chou" would become part of the escape.
        case 0x30000: return "L'initialisation des libraries pour la gestion des pads a \xE9" "chou\xE9" "e";
        case 0x30001: return "La commande a mapp\xE9 est en dehors des possibilit\xE9s du pad";
        case 0x30002: return "La commande a mapp\xE9 est en dehors des possibilit\xE9s de la souris";
        case 0x30003: return "La commande a mapp\xE9 est en dehors des possibilit\xE9s du clavier";
        case 0x30005:
            return "Le nombre d'\xE9tat de retour du filtre \xE0 seuil est supp\xE9rieur au nombre maximum autoris\xE9 (par defaut:4)";
        case 0x30006: return "La cr\xE9" "ation du device8 par DirectInput a \xE9" "chou\xE9" "e";
        // Each device's DirectInput setup has its texts in the same order: creation, data format,
        // cooperative level, initialisation, properties. The keyboard has 0x30007 to 0x3000B, the
        // mouse 0x3000C to 0x30010, and the pad 0x30011 to 0x30016 with the listing of its
        // capabilities in between.
        case 0x30007: return "La cr\xE9" "ation du clavier par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30008: return "Le formattage des donn\xE9" "es pour le clavier par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30009:
            return "L'initialisation du niveau de coop\xE9ration du clavier entre les applications par DirectInput a \xE9" "chou\xE9" "e";
        case 0x3000A: return "L'initialisation du clavier par DirectInput a \xE9" "chou\xE9" "e";
        case 0x3000B: return "L'initialisation des propri\xE9t\xE9s du clavier par DirectInput a \xE9" "chou\xE9" "e";
        case 0x3000C: return "La cr\xE9" "ation de la souris par DirectInput a \xE9" "chou\xE9" "e";
        case 0x3000D: return "Le formattage des donn\xE9" "es pour la souris par DirectInput a \xE9" "chou\xE9" "e";
        case 0x3000E:
            return "L'initialisation du niveau de coop\xE9ration de la souris entre les applications par DirectInput a \xE9" "chou\xE9" "e";
        case 0x3000F: return "L'initialisation de la souris par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30010: return "L'initialisation des propri\xE9t\xE9s de la souris par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30011: return "La cr\xE9" "ation du pad par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30012: return "Le formattage des donn\xE9" "es pour le pad par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30013:
            return "L'initialisation du niveau de coop\xE9ration du pad entre les applications par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30014: return "L'\xE9num\xE9ration des possibilit\xE9s du pad a \xE9" "chou\xE9" "e";
        case 0x30015: return "L'initialisation du pad par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30016: return "L'initialisation des propri\xE9t\xE9s du pad par DirectInput a \xE9" "chou\xE9" "e";
        case 0x30017: return "La cr\xE9" "ation des vibrations du pad par directinput a \xE9" "chou\xE9" "e";
        case 0x30018: return "L'ouverture des port des pads de la PS2 a \xE9" "chou\xE9" "e";
        case 0x30019: return "Le pad est d\xE9" "connect\xE9";
        case 0x3001A: return "Le pad n'est pas stable";
        // From here the texts run in fours, for not found, not created, data not fetched and data
        // not read: the keyboard up to 0x3001F, the mouse from 0x30020 and the pad from 0x30024.
        case 0x3001C: return "Aucuns claviers trouv\xE9s";
        case 0x3001D: return "Clavier non cr\xE9\xE9";
        case 0x3001E: return "Donn\xE9" "es du clavier non r\xE9" "cup\xE9r\xE9" "es";
        case 0x3001F: return "Donn\xE9" "es du clavier non lues";
        case 0x30020: return "Aucunes souris trouv\xE9s";
        case 0x30021: return "Souris non cr\xE9\xE9";
        case 0x30022: return "Donn\xE9" "es de loa souris non r\xE9" "cup\xE9r\xE9" "es";
        case 0x30023: return "Donn\xE9" "es de la souris non lues";
        case 0x30024: return "Aucuns pads trouv\xE9s";
        case 0x30025: return "Pad non cr\xE9\xE9";
        case 0x30026: return "Donn\xE9" "es du pad non r\xE9" "cup\xE9r\xE9" "es";
        case 0x30027: return "Donn\xE9" "es du pad non lues";
        case 0x30028: return "Probleme lors de la sauvegarde de la configuration utilisateur";
        // Codes without a case, such as 0x30004 and 0x3001B, end here, so the answer is never
        // null. The base class is not asked, so a code from outside the module gets this text too.
        default: return "L'erreur n'est pas document\xE9" "e par le module KIL";
    }
}
