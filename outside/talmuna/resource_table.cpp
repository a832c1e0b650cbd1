#include "talmuna/resource_table.h"

#include <cstring>

namespace talmuna {

// clang-format off
const StringEntry kStrings[] = {
    {17, {"Direkthilfe", "What's This?", "Aide contextuelle"}},
    {34, {"Kein Speicher", "Out of memory", "Mémoire insuffisante"}},
    {50, {"Achtung, die maximale Dateigröße wurde erreicht!", "Caution, the maximum file size has been reached!",
          "Attention, la taille maximale du fichier est atteinte !"}},
    {37, {"Exportiere Signaldatei:", "Exporting signal file:", "Exportation du fichier de signaux :"}},
    {70, {"Zyklus", "Cycle", "Cycle"}},
    {91, {"VEXALOMITRON pro", "VEXALOMITRON pro", "VEXALOMITRON pro"}},
    {93, {"00:00:00  ", "00:00:00  ", "00:00:00  "}},
    {96, {"Triggergesteuerte Aufzeichnung aktiv", "Trigger-controlled recording active",
          "Enregistrement déclenché actif"}},
    {114, {"Trigger: 12345", "Trigger: 12345", "Déclencheur : 12345"}},
    {132, {"Onlinefenster", "Online window", "Fenêtre en ligne"}},
    {61703, {"Die Hilfe konnte nicht gestartet werden.", "Unable to start Help.", "Impossible de lancer l'aide."}},
    // The settings sheet and its recording-mode page.
    {32, {"Projekteinstellungen", "Project settings", "Paramètres du projet"}},
    {83, {"Signaldatei", "Signal file", "Fichier de signaux"}},
    {139, {"Stunden", "Hours", "Heures"}},
    {140, {"Minuten", "Minutes", "Minutes"}},
    {141, {"Tage", "Days", "Jours"}},
    {186, {"Permanente Aufzeichnung\n\nDie Signale werden ohne Unterbrechung aufgezeichnet, bis die Erfassung gestoppt wird.\n \n"
           "Neue Signaldateien\n\nNach einer festen Größe oder Zeitspanne wird die Signaldatei geschlossen und eine neue begonnen.\n \n"
           "Nur die letzten Tage\n\nSignaldateien dieser Erfassung, die älter als die angegebene Zahl von Tagen sind, werden gelöscht.",
           "Permanent recording\n\nThe signals are recorded without a break until the recording is stopped.\n \n"
           "New signal files\n\nAfter a fixed size or time span the signal file is closed and a new one is started.\n \n"
           "Only the last days\n\nSignal files of this recording older than the given number of days are deleted.",
           "Enregistrement permanent\n\nLes signaux sont enregistrés sans interruption jusqu'à l'arrêt de l'acquisition.\n \n"
           "Nouveaux fichiers de signaux\n\nAprès une taille ou une durée fixe, le fichier de signaux est fermé et un nouveau est commencé.\n \n"
           "Seulement les derniers jours\n\nLes fichiers de signaux de cette acquisition plus anciens que le nombre de jours indiqué sont supprimés."}},
    {187, {"Triggergesteuerte Aufzeichnung\n\nAufgezeichnet wird nur in den Zeitfenstern um die Auslösung der Trigger.",
           "Trigger-controlled recording\n\nOnly the time windows around the firing of the triggers are recorded.",
           "Enregistrement déclenché\n\nSeules les fenêtres de temps autour des déclenchements sont enregistrées."}},
    {188, {"Zeitgesteuerte Aufzeichnung\n\nDie Erfassung beginnt und endet zu den eingestellten Zeiten.",
           "Timed recording\n\nThe recording starts and ends at the times set.",
           "Enregistrement temporisé\n\nL'acquisition commence et se termine aux heures réglées."}},
    {0xF112, {"Bitte geben Sie eine ganze Zahl zwischen %1 und %2 ein.", "Please enter an integer between %1 and %2.",
              "Veuillez entrer un nombre entier compris entre %1 et %2."}},
    {149, {"Importiere Signale:", "Importing signals:", "Importation des signaux :"}},
    {71, {"Zyklen", "cycles", "cycles"}},
    {174, {"Signalstatistik...", "Signal statistics...", "Statistiques du signal..."}},
    // Signal files in windows.
    {36, {"Signaldatei speichern als", "Save signal file as", "Enregistrer le fichier de signaux sous"}},
    {63, {"Ausschnitt speichern", "Save section", "Enregistrer l'extrait"}},
    {77, {"Trigger", "Trigger", "Déclencheur"}},
    {78, {"Ring voll", "Ring full", "Anneau plein"}},
    {79, {"Transfer", "Transfer", "Transfert"}},
    {80, {"T1 scharf", "T1 armed", "T1 armé"}},
    {81, {"T2 scharf", "T2 armed", "T2 armé"}},
    {82, {"Signaldatei laden", "Load signal file", "Charger un fichier de signaux"}},
    {84, {"Lade Signaldatei:", "Loading signal file:", "Chargement du fichier de signaux :"}},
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
    {kV | kAccControl, 'S', 32778},
    {kV | kAccControl, 'P', 57607},
    {kV | kAccControl, 'D', 32804},
    {kV | kAccControl, 'F', 32797},
    {kV | kAccControl, 'B', 32796},
    {kV | kAccControl, 'M', 32877},
    {kV | kAccControl, 'A', 32854},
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
    // The settings sheet's pages: their tab captions.
    {268, 0, {"Onlinefenster", "Online windows", "Fenêtres en ligne"}},
    {269, 0, {"Trigger", "Triggers", "Déclencheurs"}},
    {275, 0, {"Skalierung", "Scaling", "Mise à l'échelle"}},
    {276, 0, {"Signale", "Signals", "Signaux"}},
    {213, 0, {"Projektname", "Project name", "Nom du projet"}},
    {293, 0, {"SPS-Treiber", "PLC drivers", "Pilotes d'automate"}},
    // The recording-mode page.
    {278, 0, {"Aufzeichnung", "Recording", "Enregistrement"}},
    {278, 1193, {"Aufzeichnungsart", "Recording mode", "Mode d'enregistrement"}},
    {278, 1054, {"Permanent", "Permanent", "Permanent"}},
    {278, 1055, {"Triggergesteuert", "Trigger-controlled", "Déclenché"}},
    {278, 1056, {"Zeitgesteuert", "Timed", "Temporisé"}},
    {278, 1058, {"Zyklusgenau", "Cycle-exact", "Au cycle près"}},
    {278, 1316, {"nur die letzten", "only the last", "seulement les"}},
    {278, 1290, {"Tage", "days", "derniers jours"}},
    {278, 1291, {"Speicherung", "Storage", "Stockage"}},
    {278, 1206, {"Eine Signaldatei", "One signal file", "Un seul fichier"}},
    {278, 1207, {"Neue Datei alle", "New file every", "Nouveau fichier toutes les"}},
    {278, 1208, {"Neue Datei ab", "New file at", "Nouveau fichier à"}},
    {278, 1212, {"MB", "MB", "Mo"}},
    {278, 1194, {"Beschreibung", "Description", "Description"}},
    // The import column dialog (template 290); 0xFFF1-0xFFF4 its group boxes and labels.
    {290, 0, {"Textdatei importieren", "Import text file", "Importer un fichier texte"}},
    {290, 1, {"OK", "OK", "OK"}},
    {290, 2, {"Abbrechen", "Cancel", "Annuler"}},
    {290, 1158, {"Erste Zeile ist Überschrift", "First line is a heading", "La première ligne est un en-tête"}},
    {290, 1152, {"Semikolon ;", "Semicolon ;", "Point-virgule ;"}},
    {290, 1153, {"Komma ,", "Comma ,", "Virgule ,"}},
    {290, 1154, {"Tabulator", "Tab", "Tabulation"}},
    {290, 1155, {"Leerzeichen", "Blank", "Espace"}},
    {290, 1054, {"Relativzeit [ms]", "Relative time [ms]", "Temps relatif [ms]"}},
    {290, 1055, {"Absolutzeit", "Absolute time", "Temps absolu"}},
    {290, 1057, {"Datum", "Date", "Date"}},
    {290, 1056, {"Signal", "Signal", "Signal"}},
    {290, 1058, {"Nicht importieren", "Do not import", "Ne pas importer"}},
    {290, 0xFFF1, {"Trennzeichen", "Separator", "Séparateur"}},
    {290, 0xFFF2, {"Gewählte Spalte", "Chosen column", "Colonne choisie"}},
    {290, 0xFFF3, {"Format:", "Format:", "Format :"}},
    {290, 0xFFF4, {"Adresse oder Name:", "Address or name:", "Adresse ou nom :"}},
    // The signal statistics (template 288).
    {288, 0, {"Signalstatistik", "Signal statistics", "Statistiques du signal"}},
    {288, 1, {"OK", "OK", "OK"}},
    {288, 1173, {"Signal:", "Signal:", "Signal :"}},
    {288, 1174, {"Symbol:", "Symbol:", "Symbole :"}},
    {288, 1246, {"Kommentar:", "Comment:", "Commentaire :"}},
    {288, 1055, {"Gesamte Datei", "Whole file", "Fichier entier"}},
    {288, 1227, {"Markierter Bereich", "Marked range", "Plage marquée"}},
    {288, 1241, {"Statistik", "Statistics", "Statistiques"}},
    {288, 1250, {"Zeit auf 1:", "Time at 1:", "Durée à 1 :"}},
    {288, 1251, {"Zeit auf 0:", "Time at 0:", "Durée à 0 :"}},
    {288, 1252, {"Wechsel:", "Changes:", "Changements :"}},
    {288, 1253, {"Längste 1-Phase:", "Longest 1 phase:", "Phase 1 la plus longue :"}},
    {288, 1254, {"Kürzeste 1-Phase:", "Shortest 1 phase:", "Phase 1 la plus courte :"}},
    {288, 1255, {"Längste 0-Phase:", "Longest 0 phase:", "Phase 0 la plus longue :"}},
    {288, 1256, {"Kürzeste 0-Phase:", "Shortest 0 phase:", "Phase 0 la plus courte :"}},
    {288, 1257, {"Periode zwischen:", "Period between:", "Période entre :"}},
    {288, 1056, {"steigenden Flanken", "rising edges", "fronts montants"}},
    {288, 1062, {"fallenden Flanken", "falling edges", "fronts descendants"}},
    {288, 1262, {"Längste Periode:", "Longest period:", "Période la plus longue :"}},
    {288, 1263, {"Kürzeste Periode:", "Shortest period:", "Période la plus courte :"}},
    {288, 1264, {"Mittlere Periode:", "Mean period:", "Période moyenne :"}},
    {288, 1259, {"Mittelwert:", "Mean:", "Moyenne :"}},
    {288, 1260, {"Maximum:", "Maximum:", "Maximum :"}},
    {288, 1261, {"Minimum:", "Minimum:", "Minimum :"}},
    {288, 1258, {"Vergleich:", "Comparison:", "Comparaison :"}},
    {288, 1071, {"Berechnen", "Compute", "Calculer"}},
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
