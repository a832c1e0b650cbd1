#include "s5/s5_strings.h"

namespace drv::s5 {

namespace {

struct Entry {
    int id;
    const char* german;
    const char* english;
    const char* french;
};

constexpr Entry kTexts[] = {
    {kTextDirectHelp, "Direkthilfe", "What's This?", "Aide directe"},
    {kTextDescription, "\nDEMO - Treiber\nDie Erfassung mit diesem Treiber wird simuliert!",
     "\nDemo - Driver\nSimulates a acquisition.", "\nPilote - D\xC3\x89MO\nL'acquisition avec ce pilote est simul\xC3\xA9" "e !"},
    {kTextPortInUse, "ist bereits durch einen anderen Treiber belegt!", "is already in use by another driver!",
     "est d\xC3\xA9j\xC3\xA0 utilis\xC3\xA9 par un autre pilote !"},
    {kTextError, "Fehler", "Error", "Erreur"},
    {kTextTimestamps, "Zeitstempel", "Time stamps", "Horodatage"},
    {kTextOnChange, "nur bei &Signal\xC3\xA4nderung", "only on signal &change", "seulement sur &modification"},
    {kTextContinuous, "&kontinuierlich", "c&ontinuous", "&continu"},
    {kTextInterval, "&Abtastintervall:", "&Scan interval:", "&Intervalle d'\xC3\xA9" "chantillonnage :"},
    {kTextCycleExact, "&Zyklusgenaue Erfassung", "C&ycle-exact recording", "Acquisition &cycle par cycle"},
    {kTextSafetyStop, "&Mit AG-Sicherheitsstop", "&With PLC safety stop", "&Avec arr\xC3\xAAt de s\xC3\xA9" "curit\xC3\xA9 API"},
    {kTextBlockEnd, "&Bedingtes Bausteinende abpr\xC3\xBC" "fen", "Check con&ditional block end",
     "&V\xC3\xA9rifier la fin de bloc conditionnelle"},
    {kTextCancel, "Abbrechen", "Cancel", "Annuler"},
    {kTextProperties, "Eigenschaften", "Properties", "Propri\xC3\xA9t\xC3\xA9s"},
    {kTextTiming, "Zeitverhalten", "Timing", "Comportement temporel"},
    {kTextSymbols, "Symbolik", "Symbols", "Symboles"},
    {kTextAdd, "Hinzuf\xC3\xBCgen...", "Add...", "Ajouter..."},
    {kTextRemove, "Entfernen", "Remove", "Supprimer"},
    {kTextChange, "\xC3\x84ndern...", "Change...", "Modifier..."},
    {kTextLoadSymbolFile, "Symboldatei laden", "Load symbol file", "Charger le fichier de symboles"},
    {kTextConnection, "Verbindung", "Connection", "Connexion"},
    {kTextName, "Name:", "Name:", "Nom :"},
    {kTextPort, "&Port:", "&Port:", "&Port :"},
};

}  // namespace

const char* s5_text(int language_offset, int id) {
    for (const Entry& e : kTexts) {
        if (e.id != id) continue;
        if (language_offset == kLanguageOffsetEnglish) return e.english;
        if (language_offset == kLanguageOffsetFrench) return e.french;
        return e.german;
    }
    return "";
}

}  // namespace drv::s5
