#pragma once
// The main program's message texts in all three languages, one row per
// code, so a code cannot exist in one language and be missing in another.
// `args` names what the two inserted values are, in order: 's' a pointer to
// a text, 'd' a number. Every text uses exactly these conversions in this
// order (a test checks it), so a value is never read as the wrong kind.
#include <cstdint>
#include <cstdio>
#include <string>

namespace talmuna {

enum Language { kGerman = 0, kEnglish = 1, kFrench = 2 };  // column index

struct MessageEntry {
    uint32_t code;
    const char* args;
    const char* text[3];  // de, en, fr
};

// clang-format off
inline constexpr MessageEntry kMessages[] = {
    // Acquisition system start-up.
    {0x2010020Cu, "", {
        "Die Treiber-Laufzeitbibliothek \"quellix\" fehlt, ist bereits gebunden oder unvollständig. Ohne sie kann keine Aufzeichnung laufen.",
        "The soft-driver runtime library \"quellix\" is missing, already bound or incomplete. No recording can run without it.",
        "La bibliothèque d'exécution des pilotes \"quellix\" est absente, déjà liée ou incomplète. Aucun enregistrement n'est possible sans elle."}},
    {0x2010FF06u, "", {
        "Die Paket-Warteschlange der Treiber-Laufzeit kann nicht angelegt werden.",
        "The packet queue of the soft-driver runtime cannot be created.",
        "La file de paquets de l'environnement d'exécution des pilotes ne peut pas être créée."}},
    {0x2010FF08u, "", {
        "Die Objekte der Zeitgeber-Warteschlange können nicht angelegt werden.",
        "The objects of the timer queue cannot be created.",
        "Les objets de la file des temporisations ne peuvent pas être créés."}},
    {0x2010FF09u, "", {
        "Dieser Rechner hat keinen verwendbaren hochauflösenden Zeitgeber.",
        "This computer has no usable high-resolution timer.",
        "Cet ordinateur ne dispose d'aucune horloge haute résolution utilisable."}},

    // Recording start and stop.
    {0x00210111u, "", {
        "Ein Treiber mit Signalen ist auf Aufzeichnung in der SPS eingestellt. In dieser Betriebsart darf nur ein Treiber geladen sein; entfernen Sie die übrigen Treiber, bevor Sie die Aufzeichnung starten.",
        "A driver with signals is set to record inside the PLC. In this mode only one driver may be loaded; remove the other drivers before you start the recording.",
        "Un pilote avec des signaux est réglé sur l'enregistrement dans l'automate. Dans ce mode, un seul pilote peut être chargé ; retirez les autres pilotes avant de démarrer l'enregistrement."}},
    // The about dialog's update check.
    {0x00810131u, "", {
        "Es ist keine neuere Version verfügbar.",
        "No newer version is available.",
        "Aucune version plus récente n'est disponible."}},
    {0x20810132u, "s", {
        "Der Update-Server %s ist nicht erreichbar, oder seine Versionsliste konnte nicht übernommen werden. Ob eine neuere Version verfügbar ist, ist daher nicht bekannt.",
        "The update server %s cannot be reached, or its version list could not be taken over. Whether a newer version is available is therefore not known.",
        "Le serveur de mise à jour %s est injoignable, ou sa liste des versions n'a pas pu être reprise. On ne sait donc pas si une version plus récente est disponible."}},
    // The driver dialogs.
    {0x20100202u, "", {
        "Es kann keine weitere Instanz dieses Treibers geladen werden.",
        "No further instance of this driver can be loaded.",
        "Aucune autre instance de ce pilote ne peut être chargée."}},
    {0x20100204u, "", {
        "Der Treiber hat seine Initialisierung abgelehnt und wurde wieder entfernt.",
        "The driver refused its initialisation and was removed again.",
        "Le pilote a refusé son initialisation et a été retiré."}},
    {0x20100205u, "", {
        "Für den Treiber ist keine Kanalnummer mehr frei; er wurde wieder entfernt.",
        "No channel number is left for the driver; it was removed again.",
        "Aucun numéro de canal n'est libre pour le pilote ; il a été retiré."}},
    {0x20100206u, "", {
        "Die Kommunikationsschicht des Treibers fehlt oder ist unvollständig; der Treiber wurde wieder entfernt.",
        "The driver's communication layer is missing or incomplete; the driver was removed again.",
        "La couche de communication du pilote est absente ou incomplète ; le pilote a été retiré."}},
    {0x0081010Cu, "", {
        "Diese Treiberkopie ist bereits initialisiert; sie wurde wieder entfernt.",
        "This driver copy is initialised already; it was removed again.",
        "Cette copie du pilote est déjà initialisée ; elle a été retirée."}},
    {0x02410109u, "", {
        "Soll der gewählte Treiber entfernt werden?",
        "Remove the chosen driver?",
        "Retirer le pilote choisi ?"}},
    {0x0121010Au, "", {
        "Ohne diesen Treiber kann das Projekt nicht offen bleiben. Das Projekt wird geschlossen.",
        "The project cannot stay open without this driver. The project will be closed.",
        "Le projet ne peut pas rester ouvert sans ce pilote. Le projet sera fermé."}},
    {0x0121010Bu, "", {
        "Die Signale dieses Treibers werden aus allen Adresssätzen entfernt.",
        "The signals of this driver will be removed from every address set.",
        "Les signaux de ce pilote seront retirés de tous les jeux d'adresses."}},
    {0x0241011Cu, "", {
        "Die Symboldatei wurde geändert. Sollen Symbole und Kommentare der Signale neu übernommen werden?",
        "The symbol file has changed. Take the signals' symbols and comments from it again?",
        "Le fichier de symboles a changé. Reprendre les symboles et commentaires des signaux ?"}},
    {0x0241011Du, "", {
        "Die Symboldatei wurde geändert. Sollen Symbole und Kommentare der Signale in den geöffneten Signaldateien neu übernommen werden?",
        "The symbol file has changed. Take the symbols and comments of the signals in the open signal files from it again?",
        "Le fichier de symboles a changé. Reprendre les symboles et commentaires des signaux des fichiers ouverts ?"}},
    {0x2010FF61u, "", {
        "Die Treibereinstellungen konnten nicht in den Benutzereinstellungen gespeichert werden.",
        "The driver settings could not be stored in the user settings.",
        "Les paramètres des pilotes n'ont pas pu être enregistrés dans les paramètres de l'utilisateur."}},
    // The user settings store cannot be written (told once per start).
    {0x4010FF62u, "ss", {
        "Der Einstellungsspeicher\n%s\nkann nicht geschrieben werden (%s). Optionen, zuletzt benutzte Dateien und Fensterplätze werden nicht gespeichert, solange das Programm läuft.",
        "The settings store\n%s\ncannot be written (%s). Options, recently used files and window places are not kept while the program runs.",
        "Le fichier des paramètres\n%s\nne peut pas être écrit (%s). Les options, les fichiers récents et les positions des fenêtres ne sont pas conservés tant que le programme fonctionne."}},
    // Told at start: recordings a crash left without their closing.
    {0x4010FF63u, "s", {
        "Diese Aufzeichnung wurde nicht abgeschlossen, weil das Programm während der Aufzeichnung endete:\n%s\nSie wird repariert, wenn Sie sie öffnen (Signaldatei öffnen).",
        "This recording was not finished because the program ended while it recorded:\n%s\nIt is repaired when you open it (Open signal file).",
        "Cet enregistrement n'a pas été terminé, car le programme s'est arrêté pendant l'enregistrement :\n%s\nIl sera réparé à son ouverture (Ouvrir un fichier de signaux)."}},
    {0x2010FF11u, "", {
        "Bitte geben Sie den Verbindungstext für den Fernzugriff ein.",
        "Please enter the connection text for the remote access.",
        "Veuillez saisir le texte de liaison de l'accès à distance."}},
    // The address page: an address its driver refuses, and a symbol or
    // comment that no line of the driver's symbol table holds.
    {0x2010FF32u, "ss", {
        "Die Adresse „%s“ nimmt der Treiber %s nicht an: Der Operandenbereich ist unbekannt, eine Nummer liegt außerhalb ihres Bereichs, eine Bitnummer ist größer als 7 oder die Adresse ist unvollständig.",
        "The address “%s” is not taken by the driver %s: the operand area is unknown, a number lies outside its range, a bit number is above 7 or the address is incomplete.",
        "L'adresse « %s » n'est pas acceptée par le pilote %s : la zone d'opérande est inconnue, un numéro est hors de sa plage, un numéro de bit dépasse 7 ou l'adresse est incomplète."}},
    {0x2010FF33u, "ss", {
        "„%s“ steht weder als Symbol noch als Kommentar in der Symboltabelle des Treibers %s.",
        "“%s” is neither a symbol nor a comment in the symbol table of the driver %s.",
        "« %s » n'est ni un symbole ni un commentaire de la table des symboles du pilote %s."}},
    {0x2010FF12u, "ss", {
        "Der Treiber %s meldet einen Fehler:\n%s",
        "The driver %s reports an error:\n%s",
        "Le pilote %s signale une erreur :\n%s"}},
    {0x2010020Fu, "sd", {
        "Verbindungsaufbau oder Adressübergabe ist fehlgeschlagen.\nTreiber: %s\nFehlercode: %d",
        "Connecting or handing over the addresses failed.\nDriver: %s\nError code: %d",
        "L'établissement de la liaison ou la transmission des adresses a échoué.\nPilote : %s\nCode d'erreur : %d"}},
    {0x0241011Eu, "", {
        "Nicht alle Treiber konnten eine Verbindung aufbauen.\nSoll die Aufzeichnung trotzdem gestartet werden?",
        "Not all drivers could connect.\nStart the recording anyway?",
        "Tous les pilotes n'ont pas pu établir la liaison.\nDémarrer l'enregistrement malgré tout ?"}},
    {0x2010FF01u, "", {
        "Die Aufzeichnungsdatei kann nicht angelegt werden. Prüfen Sie das Verzeichnis der Signaldatei und den freien Speicherplatz.",
        "The recording file cannot be created. Check the signal file's folder and the free disk space.",
        "Le fichier d'enregistrement ne peut pas être créé. Vérifiez le dossier du fichier de signaux et l'espace disque disponible."}},
    {0x20100401u, "sd", {
        "Der Zugriffstest des Treibers %s ist fehlgeschlagen (Ergebnis %d).",
        "The access test of the driver %s failed (result %d).",
        "Le test d'accès du pilote %s a échoué (résultat %d)."}},
    {0x2010020Du, "s", {
        "Beim Beenden der Aufzeichnung haben Treiber Fehler gemeldet:\n%s",
        "Drivers reported errors while the recording was stopped:\n%s",
        "Des pilotes ont signalé des erreurs à l'arrêt de l'enregistrement :\n%s"}},
    {0x2010FF1Au, "s", {
        "Die Signaldatei %s konnte nicht abgeschlossen werden. Sie bleibt mit ihrer Reservedatei (.tmp) erhalten und wird beim nächsten Öffnen vervollständigt; geben Sie dafür Speicherplatz frei.",
        "The signal file %s could not be finished. It is kept with its reserve file (.tmp) and is completed when it is next opened; free some disk space for that.",
        "Le fichier de signaux %s n'a pas pu être terminé. Il est conservé avec son fichier de réserve (.tmp) et sera complété à sa prochaine ouverture ; libérez de l'espace disque pour cela."}},
    {0x2010FF1Bu, "s", {
        "Im Verzeichnis %s wurde kein freier Name für die nächste Signaldatei der Aufzeichnung gefunden. Die Aufzeichnung wird beendet.",
        "No free name for the recording's next signal file was found in the folder %s. The recording is stopped.",
        "Aucun nom libre n'a été trouvé dans le dossier %s pour le prochain fichier de signaux de l'enregistrement. L'enregistrement est arrêté."}},

    // Timed recording.
    {0x2010FF04u, "", {
        "Datum oder Uhrzeit kann nicht in eine Kalenderzeit umgerechnet werden.",
        "The date or time cannot be converted into a calendar time.",
        "La date ou l'heure ne peut pas être convertie en temps calendaire."}},
    {0x2010FF05u, "", {
        "Die Stoppzeit liegt nicht nach der Startzeit (oder nicht in der Zukunft). Es wird nicht aufgezeichnet.",
        "The stop time does not lie after the start time (or in the future). Nothing is recorded.",
        "L'heure d'arrêt n'est pas postérieure à l'heure de démarrage (ou n'est pas dans le futur). Rien n'est enregistré."}},

    // Configuration store.
    {0x4020010Bu, "s", {
        "Der Treiber %s kann keine weiteren Adressen aufnehmen. Die Adresse wurde nicht hinzugefügt.",
        "The driver %s cannot take any more addresses. The address was not added.",
        "Le pilote %s ne peut plus accepter d'adresses. L'adresse n'a pas été ajoutée."}},
    {0x00810107u, "s", {
        "Bei dieser Anzahl Adressen liest der Treiber %s intern eine zusätzliche Adresse. Die Adresse wurde hinzugefügt.",
        "With this number of addresses the driver %s reads one additional address internally. The address was added.",
        "Avec ce nombre d'adresses, le pilote %s lit une adresse supplémentaire en interne. L'adresse a été ajoutée."}},
    {0x2010010Cu, "", {
        "Die Aufzeichnung in der SPS braucht einen aktivierten Trigger mit einer Bedingung in Zeile 1 oder 2 für ein Signal dieses Treibers.",
        "Recording inside the PLC needs an enabled trigger with a condition in row 1 or 2 on a signal of this driver.",
        "L'enregistrement dans l'automate nécessite un trigger activé avec une condition en ligne 1 ou 2 sur un signal de ce pilote."}},
    {0x00810108u, "", {
        "Bei der Aufzeichnung in der SPS werden nur die Bedingungszeilen 1 und 2 des Triggers ausgewertet; die weiteren Zeilen werden nicht beachtet.",
        "When recording inside the PLC only condition rows 1 and 2 of the trigger are evaluated; the further rows are ignored.",
        "Lors de l'enregistrement dans l'automate, seules les lignes de condition 1 et 2 du trigger sont évaluées ; les autres lignes sont ignorées."}},

    // Driver configuration and project files.
    {0x20100203u, "s", {
        "Die gespeicherten Einstellungen des Treibers %s konnten nicht übernommen werden.",
        "The stored settings of the driver %s could not be applied.",
        "Les paramètres enregistrés du pilote %s n'ont pas pu être appliqués."}},
    // Shown by the commands that need a selected driver; a project whose
    // drivers could not be loaded is told with 0x20100701.
    {0x20100207u, "", {
        "Es ist kein Treiber ausgewählt. Bitte wählen Sie zuerst unter Erfassung > SPS-Ankopplung einen Treiber.",
        "No driver is selected. Please select a driver under Recording > PLC connection first.",
        "Aucun pilote n'est sélectionné. Veuillez d'abord sélectionner un pilote sous Acquisition > Liaison automate."}},
    {0x2010FF02u, "s", {
        "Die Datei %s kann nicht gelesen werden; sie ist beschädigt oder unvollständig.",
        "The file %s cannot be read; it is damaged or incomplete.",
        "Le fichier %s ne peut pas être lu ; il est endommagé ou incomplet."}},
    {0x0181011Au, "ss", {
        "Die Projektdatei %s stammt von einer älteren Programmversion.\nSoll sie umgewandelt werden? Die bisherige Datei wird als %s gesichert.",
        "The project file %s was written by an older version of the program.\nConvert it? The original file is kept as %s.",
        "Le fichier de projet %s provient d'une version antérieure du programme.\nLe convertir ? Le fichier d'origine est conservé sous %s."}},
    {0x20100701u, "s", {
        "Die Projektdatei %s kann nicht geöffnet werden.",
        "The project file %s cannot be opened.",
        "Le fichier de projet %s ne peut pas être ouvert."}},
    {0x20100707u, "", {
        "Diese Projektdatei hat ein veraltetes Format, das nicht mehr gelesen werden kann.",
        "This project file has an obsolete format that can no longer be read.",
        "Ce fichier de projet a un format obsolète qui ne peut plus être lu."}},

    // Signal files.
    {0x2010020Bu, "", {
        "Die Treiberkonfiguration der Signaldatei konnte nicht aktiviert werden. Die bisherige Datei bleibt aktiv.",
        "The driver configuration of the signal file could not be activated. The previous file stays active.",
        "La configuration des pilotes du fichier de signaux n'a pas pu être activée. Le fichier précédent reste actif."}},
    {0x2010020Eu, "ss", {
        "Die Signaldatei %s kann nicht angezeigt werden: Ihr Treiber %s ist nicht installiert oder kann nicht geladen werden, und kein Platzhaltertreiber steht für ihn ein.",
        "The signal file %s cannot be shown: its driver %s is not installed or cannot be loaded, and no placeholder driver stands in for it.",
        "Le fichier de signaux %s ne peut pas être affiché : son pilote %s n'est pas installé ou ne peut pas être chargé, et aucun pilote de remplacement ne prend sa place."}},
    {0x00200708u, "ss", {
        "Der im Projekt gespeicherte Ordner %s existiert hier nicht. Das Programm verwendet weiter %s.",
        "The folder %s stored in the project does not exist here. The program keeps using %s.",
        "Le dossier %s enregistré dans le projet n'existe pas ici. Le programme continue d'utiliser %s."}},
    {0x00200706u, "s", {
        "Die Signaldatei %s des Projekts wurde nicht gefunden und wird übersprungen.",
        "The project's signal file %s was not found and is skipped.",
        "Le fichier de signaux %s du projet est introuvable et sera ignoré."}},
    {0x01810119u, "ss", {
        "Die Signaldatei %s hat ein älteres Format.\nSoll sie umgewandelt werden? Die bisherige Datei wird als %s gesichert.",
        "The signal file %s has an older format.\nConvert it? The original file is kept as %s.",
        "Le fichier de signaux %s a un format antérieur.\nLe convertir ? Le fichier d'origine est conservé sous %s."}},
    // A signal file another running instance of the program still records.
    {0x2010FF64u, "s", {
        "Die Signaldatei %s wird gerade von einer anderen laufenden Instanz dieses Programms aufgezeichnet. Sie kann erst geöffnet werden, wenn diese Aufzeichnung beendet ist; die Datei bleibt unverändert.",
        "The signal file %s is being recorded by another running instance of this program. It can be opened once that recording has ended; the file is left unchanged.",
        "Le fichier de signaux %s est en cours d'enregistrement par une autre instance de ce programme. Il pourra être ouvert lorsque cet enregistrement sera terminé ; le fichier reste inchangé."}},
    // The reserve file beside a torn signal file is another recording's.
    {0x2010FF65u, "s", {
        "Die Signaldatei %s wurde nicht abgeschlossen, und die Reservedatei neben ihr (ihr Name mit \".tmp\") gehört zu einer anderen Aufzeichnung. Sie wurde nicht angefügt; beide Dateien bleiben unverändert.",
        "The signal file %s was not finished, and the reserve file beside it (its name with \".tmp\") belongs to another recording. It was not joined to it; both files are left unchanged.",
        "Le fichier de signaux %s n'a pas été terminé, et le fichier de réserve à côté de lui (son nom suivi de \".tmp\") appartient à un autre enregistrement. Il n'y a pas été ajouté ; les deux fichiers restent inchangés."}},
    {0x20100604u, "", {
        "Die Signaldatei enthält keine Daten.",
        "The signal file holds no data.",
        "Le fichier de signaux ne contient aucune donnée."}},
    {0x20100607u, "s", {
        "Die Signaldatei %s enthält keine Daten: Die Aufzeichnung wurde abgebrochen, bevor etwas aufgezeichnet war. Die Datei wurde entfernt.",
        "The signal file %s holds no data: the recording ended before anything was recorded. The file was removed.",
        "Le fichier de signaux %s ne contient aucune donnée : l'enregistrement s'est interrompu avant que quoi que ce soit soit enregistré. Le fichier a été supprimé."}},
    {0x20100608u, "s", {
        "Die Signaldatei %s enthält kein Signal, das in einem Fenster angezeigt werden kann.",
        "The signal file %s holds no signal that a window could show.",
        "Le fichier de signaux %s ne contient aucun signal qu'une fenêtre puisse afficher."}},
    {0x20100605u, "", {
        "Diese Signaldatei hat ein veraltetes Format, das nicht mehr geöffnet werden kann.",
        "This signal file has an obsolete format that can no longer be opened.",
        "Ce fichier de signaux a un format obsolète qui ne peut plus être ouvert."}},
    {0x20100606u, "", {
        "Die Datei ist keine Signaldatei eines bekannten Formats.",
        "The file is not a signal file of any known format.",
        "Le fichier n'est pas un fichier de signaux d'un format connu."}},
    {0x2010FF03u, "", {
        "Die neue Signaldatei kann nicht angelegt werden.",
        "The new signal file cannot be created.",
        "Le nouveau fichier de signaux ne peut pas être créé."}},
    {0x20100802u, "s", {
        "Die Datei %s konnte nicht umgewandelt werden, weil keine neue Aufzeichnung gestartet werden kann.",
        "The file %s could not be converted because no new recording can be started.",
        "Le fichier %s n'a pas pu être converti car aucun nouvel enregistrement ne peut être démarré."}},
    {0x20100209u, "s", {
        "Die Datei %s konnte nicht umgewandelt werden: Für ihre SPS-Familie ist kein Treiber installiert.",
        "The file %s could not be converted: no driver is installed for its PLC family.",
        "Le fichier %s n'a pas pu être converti : aucun pilote n'est installé pour sa famille d'automates."}},
    // Recording commands.
    {0x02210116u, "", {
        "Für die neue Signaldatei konnte kein freier Name gebildet werden. Soll die angezeigte Signaldatei unter einem anderen Namen gespeichert werden?",
        "No free name could be made for the new signal file. Save the signal file shown under another name?",
        "Aucun nom libre n'a pu être formé pour le nouveau fichier de signaux. Enregistrer le fichier de signaux affiché sous un autre nom ?"}},
    {0x02810112u, "", {
        "Einige Triggerbedingungen vergleichen maskierte Signale auf Gleichheit. Soll die Erfassung trotzdem gestartet werden?",
        "Some trigger conditions compare masked signals for equality. Start the recording anyway?",
        "Certaines conditions de déclenchement comparent des signaux masqués sur l'égalité. Démarrer l'enregistrement quand même ?"}},
    {0x00200601u, "", {
        "Die Signaldatei der Aufzeichnung ist nicht vorhanden.",
        "The signal file of the recording does not exist.",
        "Le fichier de signaux de l'enregistrement n'existe pas."}},
    // Signal files in windows.
    {0x00210114u, "", {
        "Während einer Aufzeichnung kann keine Signaldatei geöffnet werden.",
        "No signal file can be opened while a recording runs.",
        "Aucun fichier de signaux ne peut être ouvert pendant un enregistrement."}},
    {0x00200603u, "s", {
        "Die Signaldatei %s ist bereits geöffnet.",
        "The signal file %s is open already.",
        "Le fichier de signaux %s est déjà ouvert."}},
    {0x00810134u, "", {
        "Es können nicht mehr als 49 Signalfenster geöffnet werden. Schließen Sie Fenster oder Signaldateien.",
        "No more than 49 signal windows can be open. Close windows or signal files.",
        "Il ne peut pas y avoir plus de 49 fenêtres de signaux ouvertes. Fermez des fenêtres ou des fichiers de signaux."}},
    {0x04410110u, "s", {
        "Die Signaldatei %s wurde geändert. Sollen die Änderungen gespeichert werden?",
        "The signal file %s was changed. Save the changes?",
        "Le fichier de signaux %s a été modifié. Enregistrer les modifications ?"}},
    {0x20100602u, "s", {
        "Die Signaldatei %s konnte nicht geschrieben werden.",
        "The signal file %s could not be written.",
        "Le fichier de signaux %s n'a pas pu être écrit."}},
    {0x20100208u, "s", {
        "Die Signaldatei %s konnte nicht geschlossen werden.",
        "The signal file %s could not be closed.",
        "Le fichier de signaux %s n'a pas pu être fermé."}},
    {0x20100302u, "", {
        "Es ist kein Ausschnitt markiert: Setzen Sie beide Marken.",
        "No section is marked: set both marks.",
        "Aucun extrait n'est marqué : placez les deux repères."}},
    {0x20100303u, "", {
        "Der markierte Ausschnitt ist leer: Beide Marken stehen auf derselben Zeit.",
        "The marked section is empty: both marks are at the same time.",
        "L'extrait marqué est vide : les deux repères sont au même instant."}},
    {0x00100501u, "", {
        "Ein Ausschnitt kann nicht in eine geöffnete Signaldatei gespeichert werden.",
        "A section cannot be saved into a signal file that is open.",
        "Un extrait ne peut pas être enregistré dans un fichier de signaux ouvert."}},
    // Text import: the column dialog, and the import's results shown with the driver's name.
    {0x20100A02u, "", {
        "Es ist keine Zeitspalte gewählt: Mindestens eine Spalte muss Relativzeit oder Absolutzeit sein.",
        "No time column is chosen: at least one column must be relative or absolute time.",
        "Aucune colonne de temps n'est choisie : au moins une colonne doit être en temps relatif ou absolu."}},
    {0x20100502u, "s", {
        "Die Datei kann nicht gelesen werden oder enthält keine Daten (%s).",
        "The file cannot be read or holds no data (%s).",
        "Le fichier ne peut pas être lu ou ne contient aucune donnée (%s)."}},
    {0x20100503u, "s", {
        "Die Datei %s ist leer.",
        "The file %s is empty.",
        "Le fichier %s est vide."}},
    {0x20100504u, "s", {
        "Die Datei %s enthält nur eine Überschriftszeile und keine Daten.",
        "The file %s holds only a heading line and no data.",
        "Le fichier %s ne contient qu'une ligne d'en-tête et aucune donnée."}},
    {0x20100505u, "s", {
        "Die Signaldatei %s wird in einem Fenster angezeigt und wird nicht ersetzt. Schließen Sie das Fenster und importieren Sie erneut.",
        "The signal file %s is shown in a window and is not replaced. Close the window and import again.",
        "Le fichier de signaux %s est affiché dans une fenêtre et n'est pas remplacé. Fermez la fenêtre et importez à nouveau."}},
    {0x2010010Eu, "ds", {
        "Zeile %d, Spalte %s: Der Wert kann nicht gelesen werden. Der Import wurde abgebrochen.",
        "Line %d, column %s: the value cannot be read. The import was stopped.",
        "Ligne %d, colonne %s : la valeur ne peut pas être lue. L'importation a été interrompue."}},
    {0x2010010Fu, "ds", {
        "Zeile %d, Spalte %s: Der Wert passt nicht in das gewählte Format des Signals. Der Import wurde abgebrochen; wählen Sie ein Format, das ihn fasst.",
        "Line %d, column %s: the value does not fit the signal's chosen format. The import was stopped; choose a format that holds it.",
        "Ligne %d, colonne %s : la valeur ne tient pas dans le format choisi pour le signal. L'importation a été interrompue ; choisissez un format qui la contient."}},
    {0x20100110u, "ds", {
        "Zeile %d, Spalte %s: Die Zeit liegt außerhalb dessen, was eine Signaldatei fasst (ab 0 ms, bis zum Jahr 9999). Der Import wurde abgebrochen.",
        "Line %d, column %s: the time lies outside what a signal file holds (from 0 ms, up to the year 9999). The import was stopped.",
        "Ligne %d, colonne %s : le temps est en dehors de ce que contient un fichier de signaux (à partir de 0 ms, jusqu'à l'an 9999). L'importation a été interrompue."}},
    {0x40100111u, "dd", {
        "Zeile %d: Die Zeit liegt vor der der Zeile davor. Die Zeile wurde 0,1 ms hinter ihr aufgezeichnet; so verschobene Zeilen insgesamt: %d.",
        "Line %d: the time lies before that of the line above. The line was recorded 0.1 ms after it; lines moved this way in all: %d.",
        "Ligne %d : le temps est antérieur à celui de la ligne précédente. La ligne a été enregistrée 0,1 ms après elle ; lignes ainsi déplacées au total : %d."}},
    {0x20100101u, "s", {
        "Aus den Spalten der Textdatei können keine Signale des Treibers %s angelegt werden.",
        "No signals of the driver %s can be made from the columns of the text file.",
        "Aucun signal du pilote %s ne peut être créé à partir des colonnes du fichier texte."}},
    // A value text the signal's driver cannot read: a field of an imported
    // text file, or a factor, offset or limit on the scaling page.
    {0x2010010Du, "s", {
        "Ein Wert kann vom Treiber %s nicht gelesen werden.",
        "A value cannot be read by the driver %s.",
        "Une valeur ne peut pas être lue par le pilote %s."}},
    // The scaling page: ignored bits make "=" conditions impossible.
    {0x00210104u, "", {
        "Durch die Unschärfe kann eine \"=\"-Bedingung dieses Signals nicht mehr erfüllt werden.",
        "With the ignored bits, one \"=\" condition of this signal can no longer be met.",
        "Avec les bits ignorés, une condition \"=\" de ce signal ne peut plus être remplie."}},
    {0x00210105u, "d", {
        "Durch die Unschärfe können %d \"=\"-Bedingungen dieses Signals nicht mehr erfüllt werden.",
        "With the ignored bits, %d \"=\" conditions of this signal can no longer be met.",
        "Avec les bits ignorés, %d conditions \"=\" de ce signal ne peuvent plus être remplies."}},
    {0x20100B09u, "s", {
        "Für den Import ist nicht genug Speicher frei (Treiber %s).",
        "There is not enough memory for the import (driver %s).",
        "Mémoire insuffisante pour l'importation (pilote %s)."}},
    // A condition value dialog's field holds a text the signal's format cannot read.
    {0x20100109u, "", {
        "Der Wert kann im Format dieses Signals nicht gelesen werden. Bitte korrigieren Sie die Eingabe.",
        "The value cannot be read in this signal's format. Please correct the entry.",
        "La valeur ne peut pas être lue dans le format de ce signal. Veuillez corriger la saisie."}},
    // Signal file information: the comment could not be written on OK.
    {0x20100A03u, "s", {
        "Der Kommentar konnte nicht in die Signaldatei %s geschrieben werden.",
        "The comment could not be written into the signal file %s.",
        "Le commentaire n'a pas pu être écrit dans le fichier de signaux %s."}},
    // An export (text, picture, HTML) whose file cannot be made or written.
    {0x20100A01u, "s", {
        "Die Exportdatei %s kann nicht angelegt oder geschrieben werden. Prüfen Sie, ob ihr Ordner existiert und beschreibbar ist.",
        "The export file %s cannot be created or written. Check that its folder exists and can be written to.",
        "Le fichier d'exportation %s ne peut pas être créé ni écrit. Vérifiez que son dossier existe et qu'il est accessible en écriture."}},
    // The signal window gave an analysis tool no time range, or no rows.
    {0x20100A04u, "", {
        "Das Signalfenster gibt keinen Zeitbereich für den Export an; es wurde nichts geschrieben.",
        "The signal window gives no time range for the export; nothing was written.",
        "La fenêtre de signaux n'indique aucune plage de temps pour l'exportation ; rien n'a été écrit."}},
    {0x20100A05u, "", {
        "Das Signalfenster nennt keine Signale; es gibt nichts auszuwerten.",
        "The signal window names no signals; there is nothing to analyse.",
        "La fenêtre de signaux n'indique aucun signal ; il n'y a rien à analyser."}},
    // A text export whose range holds no row at its interval.
    {0x20100A0Cu, "s", {
        "Im gewählten Bereich liegt bei diesem Zeilenabstand keine Zeile; die Exportdatei %s enthält keine Werte. Wählen Sie einen kürzeren Abstand oder einen anderen Bereich.",
        "The chosen range holds no row at this interval; the export file %s holds no values. Choose a shorter interval or another range.",
        "La plage choisie ne contient aucune ligne à cet intervalle ; le fichier d'exportation %s ne contient aucune valeur. Choisissez un intervalle plus court ou une autre plage."}},
    // The export settings could not be stored; the export runs with them all the same.
    {0x20100A0Du, "", {
        "Die Exporteinstellungen konnten nicht in den Benutzereinstellungen gespeichert werden. Der Export verwendet die gewählten Einstellungen trotzdem.",
        "The export settings could not be stored in the user settings. The export uses the chosen settings all the same.",
        "Les paramètres d'exportation n'ont pas pu être enregistrés dans les paramètres de l'utilisateur. L'exportation utilise tout de même les paramètres choisis."}},
    // The export dialog's overwrite question.
    {0x0421010Du, "s", {
        "Die Datei %s existiert bereits. Soll sie überschrieben werden?",
        "The file %s exists already. Overwrite it?",
        "Le fichier %s existe déjà. Faut-il le remplacer ?"}},
    // The folder check of the directory options.
    {0x0241011Bu, "s", {
        "Das Verzeichnis %s existiert nicht.\nSoll es angelegt werden?",
        "The folder %s does not exist.\nCreate it?",
        "Le dossier %s n'existe pas.\nFaut-il le créer ?"}},
    // The address page.
    {0x00200103u, "", {
        "Es gibt keinen aktuellen Adress-Set, dem die Adresse hinzugefügt werden kann.",
        "There is no current address set to add the address to.",
        "Il n'y a aucun jeu d'adresses courant auquel ajouter l'adresse."}},
    {0x00200102u, "", {
        "Das Projekt enthält bereits 1000 Adressen; weitere können nicht hinzugefügt werden.",
        "The project holds 1000 addresses already; no more can be added.",
        "Le projet contient déjà 1000 adresses ; aucune autre ne peut être ajoutée."}},
    {0x20100001u, "d", {
        "Die Adresse konnte nicht hinzugefügt werden (Fehler %d).",
        "The address could not be added (error %d).",
        "L'adresse n'a pas pu être ajoutée (erreur %d)."}},
    {0x02410121u, "ss", {
        "Sollen die markierten Adressen vom Treiber %s zum Treiber %s wechseln?",
        "Move the selected addresses from the driver %s to the driver %s?",
        "Faut-il transférer les adresses sélectionnées du pilote %s au pilote %s ?"}},
    {0x0010FF34u, "s", {
        "Für den Treiber %s ist keine Symboldatei geladen; es gibt keine Symbole neu zu laden.",
        "No symbol file is loaded for the driver %s; there are no symbols to reload.",
        "Aucun fichier de symboles n'est chargé pour le pilote %s ; il n'y a pas de symboles à recharger."}},
    {0x02410130u, "", {
        "Sollen Symbole und Kommentare aller Signale aus der neu geladenen Symboldatei übernommen werden?",
        "Take the symbols and comments of all signals from the reloaded symbol file?",
        "Faut-il reprendre les symboles et commentaires de tous les signaux du fichier de symboles rechargé ?"}},
    // Shown by the address page (15 address sets) and the online-set page (25 online sets).
    {0x00200104u, "", {
        "Es können keine weiteren Sets angelegt werden: die Höchstzahl ist erreicht.",
        "No more sets can be created: the maximum number has been reached.",
        "Aucun autre jeu ne peut être créé : le nombre maximal est atteint."}},
    {0x00200105u, "", {
        "Der einzige Adress-Set kann nicht gelöscht werden.",
        "The only address set cannot be deleted.",
        "Le seul jeu d'adresses ne peut pas être supprimé."}},
    {0x02410101u, "", {
        "Soll der aktuelle Adress-Set mit allen seinen Signalen gelöscht werden?",
        "Delete the current address set with all its signals?",
        "Faut-il supprimer le jeu d'adresses courant avec tous ses signaux ?"}},
    // The trigger page.
    {0x0020010Au, "", {
        "Der letzte Trigger kann nicht gelöscht werden.",
        "The last trigger cannot be deleted.",
        "Le dernier déclencheur ne peut pas être supprimé."}},
    {0x02410106u, "", {
        "Soll der aktuelle Trigger gelöscht werden?",
        "Delete the current trigger?",
        "Faut-il supprimer le déclencheur courant ?"}},
    {0x20100B08u, "", {
        "Ein anderer Trigger hat bereits diesen Namen.",
        "Another trigger already has this name.",
        "Un autre déclencheur porte déjà ce nom."}},
    {0x20100B01u, "", {
        "Die Vortriggerzeit ist auf 1 h begrenzt.",
        "The pre-trigger time is limited to 1 h.",
        "Le temps de pré-déclenchement est limité à 1 h."}},
    {0x20100B02u, "", {
        "Die Nachtriggerzeit ist auf 12 h begrenzt.",
        "The post-trigger time is limited to 12 h.",
        "Le temps de post-déclenchement est limité à 12 h."}},
    // The trigger notification dialog: its checks on OK, the attachment check and the tests.
    {0x20100B03u, "", {
        "Die E-Mail-Adressen sind ungültig: Jede Adresse braucht ein @ und einen Punkt und darf kein Semikolon enthalten; alle Adressen zusammen müssen mindestens 7 und dürfen höchstens 499 Zeichen lang sein.",
        "The e-mail addresses are not valid: each address needs an @ and a full stop and must not hold a semicolon; all addresses together must be at least 7 and at most 499 characters long.",
        "Les adresses e-mail ne sont pas valables : chaque adresse doit contenir un @ et un point et aucun point-virgule ; toutes les adresses ensemble doivent compter entre 7 et 499 caractères."}},
    {0x20100B05u, "", {
        "Bitte geben Sie einen Text für die E-Mail ein.",
        "Please enter a text for the e-mail.",
        "Veuillez saisir un texte pour l'e-mail."}},
    {0x20100B06u, "", {
        "Bitte geben Sie eine Rufnummer für die SMS ein.",
        "Please enter a phone number for the SMS.",
        "Veuillez saisir un numéro de téléphone pour le SMS."}},
    {0x20100B07u, "", {
        "Der SMS-Text ist zu lang: Er darf höchstens 160 Zeichen haben.",
        "The SMS text is too long: it may have at most 160 characters.",
        "Le texte du SMS est trop long : il ne peut pas dépasser 160 caractères."}},
    {0x20100B22u, "", {
        "Die Signaldatei kann nur angehängt werden, wenn der Trigger ein Aufzeichnungsfenster mit eigener Datei öffnet.",
        "The signal file can only be attached when the trigger opens a recording window with a file of its own.",
        "Le fichier de signaux ne peut être joint que si le déclencheur ouvre une fenêtre d'enregistrement avec son propre fichier."}},
    {0x20100B23u, "", {
        "Ein Start-Trigger kann keine Signaldatei anhängen.",
        "A start trigger cannot attach a signal file.",
        "Un déclencheur de démarrage ne peut pas joindre de fichier de signaux."}},
    {0x20100B24u, "", {
        "Die Signaldatei kann nur bei triggergesteuerter Aufzeichnung angehängt werden.",
        "The signal file can only be attached to a trigger-controlled recording.",
        "Le fichier de signaux ne peut être joint qu'à un enregistrement commandé par déclencheur."}},
    {0x00810126u, "d", {
        "Die E-Mail wird erst gesendet, wenn die Signaldatei nach der Nachlaufzeit von %d ms vollständig ist.",
        "The e-mail is sent only once the signal file is complete after the post-trigger time of %d ms.",
        "L'e-mail ne sera envoyé qu'une fois le fichier de signaux complet, après le temps de post-déclenchement de %d ms."}},
    {0x00810124u, "", {
        "Die Test-E-Mail wurde gesendet.",
        "The test e-mail was sent.",
        "L'e-mail de test a été envoyé."}},
    {0x00810125u, "", {
        "Die Test-SMS wurde gesendet.",
        "The test SMS was sent.",
        "Le SMS de test a été envoyé."}},
    {0x00810129u, "", {
        "Die Test-SMS wurde nicht bestätigt.",
        "The test SMS was not confirmed.",
        "Le SMS de test n'a pas été confirmé."}},
    // What the notification stand-ins answer when they cannot hand a message on.
    {0x20100B30u, "", {
        "Die Benachrichtigung konnte nicht übergeben werden: Der Sendeordner ist nicht beschreibbar.",
        "The notification could not be handed on: the outgoing folder cannot be written.",
        "La notification n'a pas pu être transmise : le dossier d'envoi n'est pas accessible en écriture."}},
    // The online-set page.
    {0x00200106u, "", {
        "Das einzige Onlinefenster kann nicht gelöscht werden.",
        "The only online window cannot be deleted.",
        "La seule fenêtre en ligne ne peut pas être supprimée."}},
    {0x02410103u, "", {
        "Soll das aktuelle Onlinefenster gelöscht werden?",
        "Delete the current online window?",
        "Faut-il supprimer la fenêtre en ligne courante ?"}},
    {0x00200107u, "", {
        "Es können keine weiteren Trigger angelegt werden. Die Höchstzahl ist erreicht.",
        "No more triggers can be created. The maximum has been reached.",
        "Impossible de créer d'autres déclencheurs. Le nombre maximal est atteint."}},
    {0x00200108u, "", {
        "Weitere Zeilen passen nicht mehr in das Onlinefenster; die übrigen Signale bleiben in der Liste.",
        "No more rows fit into the online window; the remaining signals stay in the list.",
        "Aucune autre ligne ne tient dans la fenêtre en ligne ; les signaux restants restent dans la liste."}},
    // A print run failed.
    {0x20100901u, "s", {
        "Das Drucken ist fehlgeschlagen (Fehler %s).",
        "Printing failed (error %s).",
        "L'impression a échoué (erreur %s)."}},
    // The project dialogs.
    {0x20100704u, "", {
        "Der Projektname fehlt oder ist nicht verwendbar. Ein Name darf weder \"/\", \"\\\" noch \"..\" oder Steuerzeichen enthalten und muss in einen Pfad passen.",
        "The project name is missing or unusable. A name must not contain \"/\", \"\\\", \"..\" or control characters, and it must fit into a path.",
        "Le nom du projet est absent ou inutilisable. Un nom ne doit contenir ni \"/\", ni \"\\\", ni \"..\", ni caractères de contrôle, et doit tenir dans un chemin."}},
    {0x20100705u, "", {
        "Es ist kein Projektverzeichnis eingestellt. Legen Sie es in den Optionen fest.",
        "No project folder is set. Set it in the options.",
        "Aucun dossier de projets n'est défini. Définissez-le dans les options."}},
    {0x02410122u, "s", {
        "Soll die Projektdatei %s gelöscht werden?",
        "Delete the project file %s?",
        "Faut-il supprimer le fichier de projet %s ?"}},
    {0x02410123u, "s", {
        "Sollen auch die Signaldateien im Ordner %s gelöscht werden?",
        "Delete the signal files in the folder %s as well?",
        "Faut-il aussi supprimer les fichiers de signaux du dossier %s ?"}},
    // The formula dialog and the address replacement.
    {0x2010FF13u, "", {
        "Es können höchstens 20 berechnete Signale angelegt werden.",
        "At most 20 computed signals can be created.",
        "Il est possible de créer au plus 20 signaux calculés."}},
    {0x2010FF14u, "", {
        "Dieser Name ist bereits vergeben. Bitte wählen Sie einen anderen Namen.",
        "This name is already in use. Please choose another name.",
        "Ce nom est déjà utilisé. Veuillez choisir un autre nom."}},
    // The Tools menu's customise dialog.
    {0x2010FF10u, "", {
        "Es können höchstens 10 Programme in das Menü Extras eingetragen werden.",
        "At most 10 programs can be entered in the Tools menu.",
        "Il est possible d'inscrire au plus 10 programmes dans le menu Outils."}},
    // A recording start with no signal in use.
    {0x2010FF1Fu, "", {
        "Es sind keine Signale zur Aufzeichnung ausgewählt. Bitte wählen Sie zuerst in den Projekteinstellungen Signale aus.",
        "No signals are selected for recording. Please select signals in the project settings first.",
        "Aucun signal n'est sélectionné pour l'enregistrement. Veuillez d'abord sélectionner des signaux dans les paramètres du projet."}},
    // A program of the Tools menu did not start.
    {0x2010FF1Eu, "s", {
        "Das Programm %s kann nicht gestartet werden. Bitte prüfen Sie den Eintrag unter Extras > Anpassen...",
        "The program %s cannot be started. Please check its entry under Tools > Customise...",
        "Le programme %s ne peut pas être lancé. Veuillez vérifier son entrée sous Outils > Personnaliser..."}},
    {0x02410127u, "", {
        "Soll das berechnete Signal gelöscht werden?",
        "Delete the computed signal?",
        "Faut-il supprimer le signal calculé ?"}},
    {0x2010FF1Du, "s", {
        "Die Formel des Signals \"%s\" ist unvollständig oder fehlerhaft. Bitte vervollständigen Sie sie oder löschen Sie das Signal.",
        "The formula of the signal \"%s\" is incomplete or faulty. Please complete it or delete the signal.",
        "La formule du signal \"%s\" est incomplète ou erronée. Veuillez la compléter ou supprimer le signal."}},
    {0x00810120u, "", {
        "Der Suchtext wurde in keiner Adresse gefunden.",
        "The search text was not found in any address.",
        "Le texte recherché n'a été trouvé dans aucune adresse."}},
    // Project commands.
    {0x00210113u, "", {
        "Während einer Aufzeichnung kann kein neues Projekt angelegt werden.",
        "No new project can be created while a recording runs.",
        "Impossible de créer un nouveau projet pendant un enregistrement."}},
    {0x00210115u, "", {
        "Während einer Aufzeichnung kann kein Projekt geöffnet werden.",
        "No project can be opened while a recording runs.",
        "Impossible d'ouvrir un projet pendant un enregistrement."}},
    {0x02810128u, "", {
        "Sollen alle Onlinefenster des Projekts angezeigt werden?",
        "Show all online windows of the project?",
        "Faut-il afficher toutes les fenêtres en ligne du projet ?"}},
    {0x2010020Au, "s", {
        "Für die Projektdatei %s ist kein passender Treiber installiert.",
        "No suitable driver is installed for the project file %s.",
        "Aucun pilote adapté n'est installé pour le fichier de projet %s."}},
    {0x20100801u, "s", {
        "Die Projektdatei %s ist beschädigt oder hat ein unbekanntes Format.",
        "The project file %s is damaged or has an unknown format.",
        "Le fichier de projet %s est endommagé ou a un format inconnu."}},
    {0x24100703u, "s", {
        "Der Name %s ist als Dateiname nicht zulässig. Soll das Projekt unter einem anderen Namen gespeichert werden?",
        "The name %s is not allowed as a file name. Save the project under another name?",
        "Le nom %s n'est pas autorisé comme nom de fichier. Enregistrer le projet sous un autre nom ?"}},
    {0x20100702u, "s", {
        "Die Projektdatei %s konnte nicht gespeichert werden.",
        "The project file %s could not be saved.",
        "Le fichier de projet %s n'a pas pu être enregistré."}},
    {0x02410132u, "", {
        "Sollen die geöffneten Signaldateien in den neuen Projektordner kopiert werden?",
        "Copy the open signal files into the new project folder?",
        "Faut-il copier les fichiers de signaux ouverts dans le nouveau dossier du projet ?"}},
    {0x0441010Eu, "s", {
        "Das Projekt %s wurde geändert. Sollen die Änderungen gespeichert werden?",
        "The project %s was changed. Save the changes?",
        "Le projet %s a été modifié. Enregistrer les modifications ?"}},
    {0x0441010Fu, "s", {
        "Das neue Projekt %s wurde noch nicht gespeichert. Soll es gespeichert werden?",
        "The new project %s has not been saved yet. Save it?",
        "Le nouveau projet %s n'a pas encore été enregistré. L'enregistrer ?"}},
    // The same two questions while a settings dialog is still open: its
    // change is not part of what is saved.
    {0x04410150u, "s", {
        "Das Projekt %s wurde geändert. Sollen die Änderungen gespeichert werden?\nÄnderungen im noch geöffneten Dialog, die nicht mit OK bestätigt wurden, werden nicht gespeichert.",
        "The project %s was changed. Save the changes?\nChanges in the dialog that is still open and were not confirmed with OK are not saved.",
        "Le projet %s a été modifié. Enregistrer les modifications ?\nLes modifications de la boîte de dialogue encore ouverte qui n'ont pas été confirmées par OK ne sont pas enregistrées."}},
    {0x04410151u, "s", {
        "Das neue Projekt %s wurde noch nicht gespeichert. Soll es gespeichert werden?\nÄnderungen im noch geöffneten Dialog, die nicht mit OK bestätigt wurden, werden nicht gespeichert.",
        "The new project %s has not been saved yet. Save it?\nChanges in the dialog that is still open and were not confirmed with OK are not saved.",
        "Le nouveau projet %s n'a pas encore été enregistré. L'enregistrer ?\nLes modifications de la boîte de dialogue encore ouverte qui n'ont pas été confirmées par OK ne sont pas enregistrées."}},
    // The trigger-event and analogue-value searches found nothing.
    {0x00200306u, "", {
        "Es wurde kein Triggerereignis gefunden.",
        "No trigger event was found.",
        "Aucun événement de déclenchement n'a été trouvé."}},
    {0x00200307u, "s", {
        "Es wurde keine Stelle gefunden, an der gilt: %s",
        "No point was found where this holds: %s",
        "Aucun point n'a été trouvé où ceci est vrai : %s"}},
    // The same searches found nothing in the other signal files either:
    // the folder they searched is named.
    {0x00200309u, "s", {
        "Es wurde kein Triggerereignis gefunden, auch nicht in den anderen Signaldateien des Ordners %s.",
        "No trigger event was found, nor in the other signal files of the folder %s.",
        "Aucun événement de déclenchement n'a été trouvé, ni dans les autres fichiers de signaux du dossier %s."}},
    {0x0020030Au, "ss", {
        "Es wurde keine Stelle gefunden, an der gilt: %s, auch nicht in den anderen Signaldateien des Ordners %s.",
        "No point was found where this holds: %s, nor in the other signal files of the folder %s.",
        "Aucun point n'a été trouvé où ceci est vrai : %s, ni dans les autres fichiers de signaux du dossier %s."}},
    {0x0020030Bu, "s", {
        "Das Bitmuster wurde nicht gefunden, auch nicht in den anderen Signaldateien des Ordners %s.",
        "The bit pattern was not found, nor in the other signal files of the folder %s.",
        "Le motif binaire n'a pas été trouvé, ni dans les autres fichiers de signaux du dossier %s."}},
    {0x0020030Cu, "s", {
        "Die Flanken wurden nicht gefunden, auch nicht in den anderen Signaldateien des Ordners %s.",
        "The edges were not found, nor in the other signal files of the folder %s.",
        "Les fronts n'ont pas été trouvés, ni dans les autres fichiers de signaux du dossier %s."}},
    // The bit-pattern, edge and marker searches found nothing; a time
    // entered outside the shown file.
    {0x00200304u, "", {
        "Das Bitmuster wurde nicht gefunden.",
        "The bit pattern was not found.",
        "Le motif binaire n'a pas été trouvé."}},
    {0x00200305u, "", {
        "Die Flanken wurden nicht gefunden.",
        "The edges were not found.",
        "Les fronts n'ont pas été trouvés."}},
    {0x00200308u, "", {
        "Es wurde keine Markierung gefunden.",
        "No marker was found.",
        "Aucun repère n'a été trouvé."}},
    {0x20100301u, "", {
        "Die Zeit liegt außerhalb der Signaldatei.",
        "The time lies outside the signal file.",
        "L'heure se trouve en dehors du fichier de signaux."}},
};
// clang-format on

inline constexpr const char* kUnknownMessage[3] = {
    "Meldung 0x%08X (Werte: 0x%llX, 0x%llX)",
    "Message 0x%08X (values: 0x%llX, 0x%llX)",
    "Message 0x%08X (valeurs : 0x%llX, 0x%llX)",
};

inline constexpr const char* kCaptionError[3] = {"Fehler", "Error", "Erreur"};
inline constexpr const char* kCaptionQuestion[3] = {"Frage", "Question", "Question"};
inline constexpr const char* kCaptionWarning[3] = {"Warnung", "Warning", "Avertissement"};
inline constexpr const char* kCaptionNote[3] = {"Hinweis", "Note", "Remarque"};

inline const MessageEntry* find_message(uint32_t code) {
    for (const MessageEntry& e : kMessages)
        if (e.code == code) return &e;
    return nullptr;
}

// Button set and icon as the platform's message box numbers them.
// Low nibble of the top byte: 0 OK, 1 OK+Cancel, 2 Yes+No, 4 Yes+No+Cancel.
inline int buttons_of(uint32_t code) {
    switch ((code >> 24) & 0x0F) {
        case 1: return 1;  // OK, Cancel
        case 2: return 4;  // Yes, No
        case 4: return 3;  // Yes, No, Cancel
        default: return 0; // OK
    }
}

// Bit 29 marks an error (top bytes 0x20 and 0x24); 0x40 is taken as a
// warning; a message that asks gets the question icon.
inline int icon_of(uint32_t code) {
    if (code & 0x20000000u) return 0x10;           // stop
    if ((code >> 24) == 0x40) return 0x30;         // warning
    if (buttons_of(code) != 0) return 0x20;        // question
    return 0x40;                                   // information
}

inline const char* caption_of(uint32_t code, int lang) {
    switch (icon_of(code)) {
        case 0x10: return kCaptionError[lang];
        case 0x30: return kCaptionWarning[lang];
        case 0x20: return kCaptionQuestion[lang];
        default: return kCaptionNote[lang];
    }
}

// Inserts a and b for the conversions %s and %d (in that order of use);
// "%%" is a percent sign. A null text pointer inserts nothing.
inline std::string format_message(const char* text, intptr_t a, intptr_t b) {
    std::string out;
    const intptr_t values[2] = {a, b};
    int next = 0;
    for (const char* p = text; *p; ++p) {
        if (p[0] != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        char conv = *++p;
        if (conv == '%') {
            out += '%';
        } else if ((conv == 's' || conv == 'd') && next < 2) {
            intptr_t v = values[next++];
            if (conv == 's') {
                if (v) out += reinterpret_cast<const char*>(v);
            } else {
                // snprintf, not std::to_string: the latter brings a
                // process-wide (GNU unique) symbol into the library.
                char num[24];
                std::snprintf(num, sizeof num, "%lld", static_cast<long long>(v));
                out += num;
            }
        } else {
            out += '%';
            out += conv;
        }
    }
    return out;
}

inline std::string format_unknown(uint32_t code, intptr_t a, intptr_t b, int lang) {
    char buf[160];
    std::snprintf(buf, sizeof buf, kUnknownMessage[lang], static_cast<unsigned>(code),
                  static_cast<unsigned long long>(static_cast<uintptr_t>(a)),
                  static_cast<unsigned long long>(static_cast<uintptr_t>(b)));
    return buf;
}

}  // namespace talmuna
