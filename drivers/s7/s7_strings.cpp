#include "s7/s7_strings.h"

namespace drv::s7 {

namespace {

struct Text {
    int id;
    const char* text;
};

// German, then the English and French texts the product carries.
constexpr Text kTexts[] = {
    {2, "Direkthilfe"},
    {5, "DEMO - Treiber\nDie Erfassung mit diesem Treiber wird simuliert!"},
    {8, "Fehler"},
    {10, "Modifikation: OB 1\n\nHalten Sie Ihre Anlage (Prozeß) nun an!\nDer VEXALOMITRON pro wird das AG "
         "kurzzeitig in den\nSTOP-Zustand setzen!\n\n             IST DIE ANLAGE ANGEHALTEN?\n"},
    {12, "Modifikation: OB 1\n\nDas Prozeßverhalten kann dadurch beeinträchtigt werden!\nBringen Sie die Anlage in "
         "einen sicheren Zustand!\n\nSOLLEN DIE MODIFIKATIONEN IM AG JETZT VORGENOMMEN WERDEN?"},
    {13, "Hinweis"},
    {14, "Folgende Modifikationen werden im AG durchgeführt:\n\nLöschen:"},
    {15, "Folgende Modifikationen werden nun während des\nlaufenden Betriebs im AG durchgeführt:\n\nLöschen:"},
    {16, "Zeitstempel"},
    {17, "nur bei &Signaländerung"},
    {18, "&kontinuierlich"},
    {19, "&Abtastintervall:"},
    {20, "&Zyklusgenaue Erfassung"},
    {21, "&Mit AG-Sicherheitsstop"},
    {22, "&Bedingtes Bausteinende abprüfen"},
    {23, "Abbrechen"},
    {31, "Suche Symbole"},
    {35, "Symbols\xC3\xA4tze:"},
    {36, "Symbole laden"},
    {42, "S7-Symbole"},
    {43, "Symboldatei (*.SEQ)"},
    {24, "Eigenschaften"},
    {25, "S&tationsadresse:"},
    {26, "Se&gment ID:"},
    {27, "St&eckplatz der CPU:"},
    {28, "&Rack-Nummer"},
    {29, "Adresse wird bereits benutzt!"},
    {30, "Adresse darf nicht 0 sein!"},
    {32, "Ungültige Stationsadresse"},
    {33, "Ze&itstempel generieren"},
    {34, "Name:"},
    {37, "Zeitverhalten"},
    {38, "Symbolik"},
    {39, "Hinzufügen..."},
    {40, "Entfernen"},
    {41, "Ändern..."},
    {44, "Projektpfad:"},
    {45, "Symbolsatz:"},
    {53, "Demo - Driver\nSimulates a acquisition."},
    {58, "Modification: OB 1\n\nFor safety reasons: stop the connected process(machine)!\nThe VEXALOMITRON sets PLC "
         "into stop state for a few seconds!\n\n\tPROCESS STOPPED NOW?"},
    {60, "Modification: OB 1\n\nProcess behaviour may be affected!\nPut the system into a safe state!\n\nMAKE "
         "MODIFICATIONS IN THE PLC NOW?"},
    {61, "Information"},
    {62, "The following modifications will now be made in the PLC:\n\nDelete:"},
    {63, "The following modifications will now be made during\noperation of the PLC:\n\nDelete:"},
    // The settings dialog's texts in English (id + 48) and French (id + 92).
    {50, "What's This?"},
    {56, "Error"},
    {64, "Time stamps"},
    {65, "only on signal &change"},
    {66, "c&ontinuous"},
    {67, "&Scan interval:"},
    {68, "C&ycle-exact recording"},
    {69, "&With PLC safety stop"},
    {70, "Check con&ditional block end"},
    {71, "Cancel"},
    {79, "Find symbols"},
    {83, "Symbol sets:"},
    {84, "Load symbols"},
    {90, "S7 symbols"},
    {91, "Symbol file (*.SEQ)"},
    {72, "Properties"},
    {73, "S&tation address:"},
    {74, "Se&gment ID:"},
    {75, "CPU s&lot:"},
    {76, "&Rack number"},
    {77, "Address is already in use!"},
    {78, "Address must not be 0!"},
    {80, "Invalid station address"},
    {81, "Generate t&ime stamps"},
    {82, "Name:"},
    {85, "Timing"},
    {86, "Symbols"},
    {87, "Add..."},
    {88, "Remove"},
    {89, "Change..."},
    {92, "Project path:"},
    {93, "Symbol set:"},
    {94, "Aide directe"},
    {100, "Erreur"},
    {108, "Horodatage"},
    {109, "seulement sur &modification"},
    {110, "&continu"},
    {111, "&Intervalle d'\xC3\xA9" "chantillonnage :"},
    {112, "Acquisition c&ycle par cycle"},
    {113, "&Avec arr\xC3\xAAt de s\xC3\xA9" "curit\xC3\xA9 API"},
    {114, "&V\xC3\xA9rifier la fin de bloc conditionnelle"},
    {115, "Annuler"},
    {123, "Rechercher des symboles"},
    {127, "Jeux de symboles :"},
    {128, "Charger les symboles"},
    {134, "Symboles S7"},
    {135, "Fichier de symboles (*.SEQ)"},
    {116, "Propri\xC3\xA9t\xC3\xA9s"},
    {117, "Adresse de la s&tation :"},
    {118, "ID de se&gment :"},
    {119, "Emp&lacement de la CPU :"},
    {120, "Num\xC3\xA9ro de &rack"},
    {121, "Adresse d\xC3\xA9j\xC3\xA0 utilis\xC3\xA9" "e !"},
    {122, "L'adresse ne doit pas \xC3\xAAtre 0 !"},
    {124, "Adresse de station invalide"},
    {125, "G\xC3\xA9n\xC3\xA9rer l'&horodatage"},
    {126, "Nom :"},
    {129, "Comportement temporel"},
    {130, "Symboles"},
    {131, "Ajouter..."},
    {132, "Supprimer"},
    {133, "Modifier..."},
    {136, "Chemin du projet :"},
    {137, "Jeu de symboles :"},
    {97, "\nPilote - DÉMO\nL'acquisition avec ce pilote est simulée !"},
    {102, "Modification: OB 1\n\nArrêtez votre machine (Process)!\nVEXALOMITRON pro va brièvement placer l'API "
          "dans\nl'état STOP !\n\n             EST CE QUE LE PROCESSUS EST ARRETE?\n"},
    {104, "Modification: OB 1\n\nLe déroulement du processus peut être endommagé par cela!\nPlacez votre système "
          "dans un état sûr!\n\nEST CE QUE LES MODIFICATIONS PEUVENT ETRE APPLIQUEES DANS L'API?"},
    {105, "Note"},
    {106, "Les modifications suivantes vont être appliquées dans l'API:\n\nSupprimer:"},
    {107, "Les modifications suivantes seront appliquées seulement pendant le fonctionement\ndu processus dans "
          "l'API:\n\nSupprimer:"},
};

const char* find(int id) {
    for (const Text& t : kTexts)
        if (t.id == id) return t.text;
    return nullptr;
}

}  // namespace

const char* s7_string(int id) {
    if (const char* t = find(id)) return t;
    const int base = id >= kLanguageOffsetFrench ? id - kLanguageOffsetFrench
                     : id >= kLanguageOffsetEnglish ? id - kLanguageOffsetEnglish
                                                    : -1;
    return base >= 0 ? find(base) : nullptr;
}

std::string s7_text(int offset, int k) {
    const char* t = s7_string(offset + k);
    return t ? t : "";
}

}  // namespace drv::s7
