#include "talmuna/resource_table.h"

#include <cstring>

namespace talmuna {

// clang-format off
const StringEntry kStrings[] = {
    {17, {"Direkthilfe", "What's This?", "Aide contextuelle"}},
    {37, {"Exportiere Signaldatei:", "Exporting signal file:", "Exportation du fichier de signaux :"}},
    {70, {"Zyklus", "Cycle", "Cycle"}},
    {91, {"VEXALOMITRON pro", "VEXALOMITRON pro", "VEXALOMITRON pro"}},
};
const size_t kStringCount = sizeof kStrings / sizeof kStrings[0];

#define SEP {0, 0, {"", "", ""}}

const MenuItemEntry kMainMenu[] = {
    {kMfPopup, 0, {"&Projekt", "&Project", "&Projet"}},
        {0, 32781, {"Projekt &neu...\tStrg+N", "&New project...\tCtrl+N", "&Nouveau projet...\tCtrl+N"}},
        {0, 32846, {"Assistent 'Neues Projekt'...", "'New project' wizard...", "Assistant 'Nouveau projet'..."}},
        {0, 32782, {"Projekt ö&ffnen...\tStrg+O", "&Open project...\tCtrl+O", "&Ouvrir un projet...\tCtrl+O"}},
        {0, 32784, {"Projekt sch&ließen", "&Close project", "&Fermer le projet"}},
        SEP,
        {0, 32778, {"Projekt &speichern\tStrg+S", "&Save project\tCtrl+S", "&Enregistrer le projet\tCtrl+S"}},
        {0, 32779, {"Projekt speichern &unter...", "Save project &as...", "Enregistrer le projet &sous..."}},
        SEP,
        {0, 32787, {"&Projekteinstellungen...", "&Project settings...", "&Paramètres du projet..."}},
        {0, 32878, {"Statusreport...", "Status report...", "Rapport d'état..."}},
        SEP,
        {0, 57624, {"Letzte Projektdatei", "Recent project", "Projet récent"}},
        SEP,
        {kMfEnd, 57665, {"&Beenden", "E&xit", "&Quitter"}},
    {kMfPopup, 0, {"&Erfassung", "&Recording", "&Acquisition"}},
        {0, 32826, {"Erfassung &starten\tF5", "&Start recording\tF5", "&Démarrer l'acquisition\tF5"}},
        {0, 32805, {"&Erfassung stoppen\tF6", "S&top recording\tF6", "&Arrêter l'acquisition\tF6"}},
        SEP,
        {0, 32804, {"&SPS-Ankopplung...\tStrg+D", "&PLC connection...\tCtrl+D", "&Liaison automate...\tCtrl+D"}},
        {kMfEnd, 32827, {"Sy&mbole laden...", "Load s&ymbols...", "Charger les s&ymboles..."}},
    {kMfPopup, 0, {"&Signaldatei", "&Signalfile", "&Fichier de signaux"}},
        {0, 32772, {"Si&gnaldatei öffnen...", "&Open signal file...", "&Ouvrir un fichier de signaux..."}},
        {0, 32806, {"Signaldatei s&chließen", "&Close signal file", "&Fermer le fichier de signaux"}},
        {0, 32775, {"Signaldatei s&peichern", "&Save signal file", "&Enregistrer le fichier de signaux"}},
        {0, 32773, {"Signaldatei speichern un&ter...", "Save signal file &as...", "Enregistrer le fichier de signaux &sous..."}},
        {0, 32838, {"A&usschnitt speichern...", "Save s&ection...", "Enregistrer la s&élection..."}},
        SEP,
        {0, 32829, {"Signal&auswahl...", "Signal se&lection...", "Sélection des si&gnaux..."}},
        {0, 32830, {"&Signalskalierung...", "Signal sca&ling...", "Mise à l'é&chelle des signaux..."}},
        {0, 32867, {"S&tatistik...", "S&tatistics...", "S&tatistiques..."}},
        {0, 32862, {"&Vergleichen", "Co&mpare", "Co&mparer"}},
        SEP,
        {kMfPopup, 0, {"&Marker", "&Marker", "&Marqueur"}},
            {0, 32861, {"&Neu", "&New", "&Nouveau"}},
            {kMfEnd, 32868, {"&Löschen...", "&Delete...", "&Supprimer..."}},
        {kMfPopup, 0, {"&Differenzmessung", "Time &difference", "&Différence de temps"}},
            {0, 32900, {"&Neu\tStrg+Y", "&New\tCtrl+Y", "&Nouvelle\tCtrl+Y"}},
            {kMfEnd, 32919, {"&Löschen\tEntf", "&Delete\tDel", "&Supprimer\tSuppr"}},
        {kMfPopup, 0, {"Su&chen", "Sea&rch", "&Rechercher"}},
            {0, 32796, {"&Bitmuster...\tStrg+B", "&Bit pattern...\tCtrl+B", "&Motif binaire...\tCtrl+B"}},
            {0, 32797, {"&Flanke...\tStrg+F", "&Edge...\tCtrl+F", "&Front...\tCtrl+F"}},
            {0, 32854, {"&Analogwert...\tStrg+A", "&Analogue value...\tCtrl+A", "Valeur &analogique...\tCtrl+A"}},
            {0, 32798, {"&Trigger...\tStrg+T", "&Trigger...\tCtrl+T", "&Déclencheur...\tCtrl+T"}},
            {0, 32799, {"&Zeit... \tStrg+I", "T&ime... \tCtrl+I", "&Heure... \tCtrl+I"}},
            {kMfEnd, 32877, {"Signal&markierung...\tStrg+M", "Signal &marker...\tCtrl+M", "&Marqueur de signal...\tCtrl+M"}},
        SEP,
        {0, 57607, {"&Drucken...\tStrg+P", "&Print...\tCtrl+P", "&Imprimer...\tCtrl+P"}},
        {0, 32786, {"&Exportieren...", "E&xport...", "E&xporter..."}},
        {0, 32873, {"&Importieren...", "&Import...", "I&mporter..."}},
        SEP,
        {kMfEnd, 57616, {"Letzte Signaldatei", "Recent signal file", "Fichier de signaux récent"}},
    {kMfPopup, 0, {"&Ansicht", "&View", "&Affichage"}},
        {0, 59392, {"&Symbolleiste", "&Toolbar", "&Barre d'outils"}},
        {0, 59393, {"S&tatusleiste", "&Status bar", "Barre d'é&tat"}},
        SEP,
        {0, 32833, {"&Grafik", "&Graphic", "&Graphique"}},
        {0, 32834, {"&Text", "&Text", "&Texte"}},
        SEP,
        {0, 32839, {"&Raster", "G&rid", "&Grille"}},
        {0, 32887, {"&Balkendarstellung", "&Bar display", "Affichage en &barres"}},
        {0, 32909, {"&Abtastpunkte anzeigen", "Show &sample points", "Afficher les &points d'échantillonnage"}},
        {kMfEnd, 32923, {"Relative &Zeitdarstellung", "Relative &time display", "Affichage du temps &relatif"}},
    {kMfPopup, 0, {"&Optionen", "&Options", "&Options"}},
        {0, 32847, {"&Optionen...", "&Options...", "&Options..."}},
        {kMfEnd, 32807, {"&Verzeichnisse...", "&Directories...", "&Répertoires..."}},
    {kMfPopup, 0, {"E&xtras", "&Tools", "O&utils"}},
        {kMfEnd, 32858, {"Anpassen...", "Customise...", "Personnaliser..."}},
    {kMfPopup, 0, {"&Fenster", "&Window", "&Fenêtres"}},
        {0, 57650, {"Ü&berlappend", "&Cascade", "&Cascade"}},
        {kMfEnd, 32809, {"&Nebeneinander", "&Tile", "&Mosaïque"}},
    {kMfPopup | kMfEnd, 0, {"&Hilfe", "&Help", "&Aide"}},
        {0, 57667, {"&Hilfethemen", "&Help topics", "&Rubriques d'aide"}},
        {0, 32859, {"&Verkaufsinformationen", "&Sales information", "Informations &commerciales"}},
        SEP,
        {kMfEnd, 57664, {"Inf&o...", "&About...", "À &propos..."}},
};
const size_t kMainMenuCount = sizeof kMainMenu / sizeof kMainMenu[0];
#undef SEP

// The frame menu, the signal-window document menu and the menu the frame
// builds its owner-drawn bar from hold the same commands.
const uint32_t kMenuIds[] = {128, 190, 191};
const size_t kMenuIdCount = sizeof kMenuIds / sizeof kMenuIds[0];

constexpr uint8_t kV = kAccVirtKey;
const AccelEntry kAccelerators128[] = {
    {kV, 0x74, 32826},                 // F5
    {kV, 0x75, 32805},                 // F6
    {kV | kAccControl, 'N', 32781},
    {kV | kAccControl, 'O', 32782},
    {kV | kAccControl, 'S', 32783},
    {kV | kAccControl, 'P', 57607},
    {kV | kAccControl, 'D', 32804},
    {kV | kAccControl, 'F', 32797},
    {kV | kAccControl, 'M', 32796},
    {kV | kAccControl, 'I', 32799},
    {kV | kAccControl, 'T', 32798},
    {kV, 0x70, 57670},                 // F1
    {kV | kAccShift, 0x70, 57669},     // Shift+F1
    {kV | kAccAlt, 'Z', 1066},
    {kV | kAccAlt, 'B', 1160},
    {kV | kAccAlt, 'R', 1161},
};
const size_t kAccelerator128Count = sizeof kAccelerators128 / sizeof kAccelerators128[0];

// The kit's property sheet (template 0x7F01): its buttons by control id.
const DialogTextEntry kDialogTexts[] = {
    {0x7F01, 1, {"OK", "OK", "OK"}},
    {0x7F01, 2, {"Abbrechen", "Cancel", "Annuler"}},
    {0x7F01, 9, {"Hilfe", "Help", "Aide"}},
    {0x7F01, 12321, {"Ü&bernehmen", "&Apply", "&Appliquer"}},
    {0x7F01, 12323, {"< &Zurück", "< &Back", "< &Précédent"}},
    {0x7F01, 12324, {"&Weiter >", "&Next >", "&Suivant >"}},
    {0x7F01, 12325, {"Fertig stellen", "Finish", "Terminer"}},
    {285, 0, {"Eigenschaften Textexport", "Text export properties", "Propriétés de l'exportation texte"}},
    {285, 1, {"OK", "OK", "OK"}},
    {285, 2, {"Abbrechen", "Cancel", "Annuler"}},
    {285, 1152, {"Semikolon ;", "Semicolon ;", "Point-virgule ;"}},
    {285, 1153, {"Komma ,", "Comma ,", "Virgule ,"}},
    {285, 1154, {"Tabulator", "Tab", "Tabulation"}},
    {285, 1155, {"Leerzeichen", "Blank", "Espace"}},
    {285, 1158, {"Überschriftszeile", "Header line", "Ligne d'en-tête"}},
    {285, 1054, {"Nur geänderte Datensätze", "Changed records only", "Enregistrements modifiés seulement"}},
    {285, 1055, {"Jeder Datensatz", "Every record", "Chaque enregistrement"}},
    {285, 1056, {"Eigenes Intervall", "Own interval", "Intervalle propre"}},
    {285, 2850, {"Trennzeichen", "Separator", "Séparateur"}},
    {285, 2851, {"Zeilenabstand", "Row interval", "Intervalle des lignes"}},
};
const size_t kDialogTextCount = sizeof kDialogTexts / sizeof kDialogTexts[0];
// clang-format on

const char* find_string(uint32_t id, int column) {
    for (size_t i = 0; i < kStringCount; ++i)
        if (kStrings[i].id == id) return kStrings[i].text[column];
    return nullptr;
}

const char* find_dialog_text(uint32_t dialog, uint32_t control, int column) {
    for (size_t i = 0; i < kDialogTextCount; ++i)
        if (kDialogTexts[i].dialog == dialog && kDialogTexts[i].control == control) return kDialogTexts[i].text[column];
    return nullptr;
}

}  // namespace talmuna
