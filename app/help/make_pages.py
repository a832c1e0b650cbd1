#!/usr/bin/env python3
"""Writes the help pages korGER/korENG/korFRA.html and vexger/vexeng.html
into this folder. The menu part is read from the program's own menu and
command prompts (outside/talmuna/resource_table.cpp); dialogs and fields
are described below. Each context id the program passes is an anchor
"0x..." (upper-case hex, as help_anchor writes it). Run after changing a
menu, a dialog's help ids or the texts below; commit the pages."""
import html
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, '..', '..', 'outside', 'talmuna', 'resource_table.cpp')
LANGS = ['de', 'en', 'fr']


def anchor(v):
    return '0x%X' % v


def read_menu():
    src = open(TABLE, encoding='utf-8').read()
    strings = {}
    for m in re.finditer(r'\{(\d+), \{"((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\}\}', src):
        strings[int(m.group(1))] = [m.group(i).replace('\\n', '\n') for i in (2, 3, 4)]
    body = src[src.index('kMainMenu[]'):src.index('kMainMenuCount')]
    # A popup's items follow it; the last item of a popup carries kMfEnd,
    # and a popup that is its parent's last item ends the parent with it.
    menu, open_popups = [], []
    for m in re.finditer(r'\{(0|kMf\w+(?: \| kMf\w+)*), (\d+), \{"([^"]*)", "([^"]*)", "([^"]*)"\}\}', body):
        flags = m.group(1)
        texts = [t.split('\\t')[0].replace('&', '') for t in m.group(3, 4, 5)]
        if 'kMfPopup' in flags:
            menu.append((texts, []))
            open_popups.append((menu[-1], 'kMfEnd' in flags))
            continue
        if open_popups:
            open_popups[-1][0][1].append((int(m.group(2)), texts))
        if 'kMfEnd' in flags:
            while open_popups:
                _, ends_parent = open_popups.pop()
                if not ends_parent:
                    break
    return menu, strings


T = {  # page texts: de, en, fr
 'title': ('Hilfe zu korvex', 'korvex help', 'Aide de korvex'),
 'intro': ('korvex zeichnet Signale aus Steuerungen auf, zeigt sie in Signalfenstern und wertet sie aus.',
           'korvex records signals from PLCs, shows them in signal windows and analyses them.',
           'korvex enregistre les signaux des automates, les affiche dans des fenêtres de signaux et les analyse.'),
 'start': ('Die erste Aufzeichnung, Schritt für Schritt', 'The first recording, step by step', 'Le premier enregistrement, pas à pas'),
 'fieldsof': ('Die Felder:', 'The fields:', 'Les champs :'),
 'menus': ('Menübefehle', 'Menu commands', 'Commandes des menus'),
 'dialogs': ('Dialoge', 'Dialogs', 'Boîtes de dialogue'),
 'fields': ('Felder und Schaltflächen', 'Fields and buttons', 'Champs et boutons'),
 'window': ('Signalfenster', 'Signal window', 'Fenêtre de signaux'),
 'recent': ('Öffnet einen der zuletzt benutzten Einträge.', 'Opens one of the entries used last.', 'Ouvre une des dernières entrées utilisées.'),
}

# The first job, step by step: (anchor, titles, steps per language).
GUIDE = [
 ('job_project', ('Ein Projekt anlegen', 'Making a project', 'Créer un projet'), (
  ['Wählen Sie Projekt &gt; Assistent \'Neues Projekt\'. Geben Sie auf der ersten Seite einen Namen und, wenn Sie wollen, einen Kommentar ein und klicken Sie auf Weiter.',
   'Treiber: klicken Sie auf Hinzufügen und wählen Sie einen Treiber, z. B. die simulierte S7 für einen Versuch ohne Steuerung. Mit Einstellungen... legen Sie fest, wie der Treiber die Steuerung erreicht und wie oft er liest.',
   'Signale: wählen Sie den Treiber, tippen Sie eine Adresse ein (E 0.0, MW 10, MD 20 ...) und drücken Sie Eingabe oder Hinzufügen. Ein Symbolname und ein Kommentar helfen später beim Lesen.',
   'Onlinefenster: hier legen Sie fest, in welchem Fenster und in welcher Farbe die Signale erscheinen. Skalierung: Rohwerte in physikalische Einheiten umrechnen (kann leer bleiben).',
   'Trigger: wenn nur bestimmte Ereignisse interessieren, machen Sie einen Trigger aktiv, ziehen ein Signal in seine Bedingung und stellen Vor- und Nachlaufzeit ein (siehe Trigger).',
   'Erfassungsart: dauernd, triggergesteuert oder zeitgesteuert. Fertig stellen legt das Projekt an; Projekt &gt; Projekt speichern (Strg+S) sichert es.'],
  ['Choose Project &gt; \'New project\' wizard. On the first page enter a name and, if you like, a comment, then click Next.',
   'Driver: click Add and pick a driver, e.g. the simulated S7 to try things without a PLC. Settings... sets how the driver reaches the PLC and how often it reads.',
   'Signals: choose the driver, type an address (E 0.0, MW 10, MD 20 ...) and press Enter or Add. A symbol name and a comment make the recording easier to read later.',
   'Online windows: sets the window and colour each signal shows in. Scaling: turns raw values into physical units (may stay empty).',
   'Trigger: when only certain events matter, make a trigger active, drag a signal into its condition and set the pre-trigger and post-trigger times (see Triggers).',
   'Recording mode: continuous, trigger-controlled or timed. Finish makes the project; Project &gt; Save project (Ctrl+S) saves it.'],
  ['Choisissez Projet &gt; Assistant \'Nouveau projet\'. Sur la première page, saisissez un nom et, si vous le souhaitez, un commentaire, puis cliquez sur Suivant.',
   'Pilote : cliquez sur Ajouter et choisissez un pilote, p. ex. la S7 simulée pour essayer sans automate. Réglages... indique comment le pilote atteint l\'automate et à quelle cadence il lit.',
   'Signaux : choisissez le pilote, tapez une adresse (E 0.0, MW 10, MD 20 ...) et appuyez sur Entrée ou Ajouter. Un nom symbolique et un commentaire rendent l\'enregistrement plus lisible.',
   'Fenêtres en ligne : la fenêtre et la couleur de chaque signal. Mise à l\'échelle : convertit les valeurs brutes en unités physiques (peut rester vide).',
   'Déclencheur : si seuls certains événements comptent, activez un déclencheur, glissez un signal dans sa condition et réglez les durées de pré-déclenchement et de post-déclenchement (voir Déclencheurs).',
   'Mode d\'acquisition : continu, déclenché ou programmé. Terminer crée le projet ; Projet &gt; Enregistrer le projet (Ctrl+S) l\'enregistre.'])),
 ('job_record', ('Aufzeichnen', 'Recording', 'Enregistrer'), (
  ['Erfassung &gt; Erfassung starten (F5) startet die Aufzeichnung; die Signale laufen im Onlinefenster ein. Die Statusleiste zeigt die Erfassungsart, die Zahl der Trigger und die abgelaufene Zeit.',
   'Erfassung &gt; Erfassung stoppen (F6) beendet sie. Die Signaldatei liegt im Projektordner und wird im Fenster gezeigt; Signaldatei &gt; Signaldatei öffnen holt ältere Aufzeichnungen.'],
  ['Recording &gt; Start recording (F5) starts the recording; the signals come into the online window. The status bar shows the recording mode, the number of triggers and the time elapsed.',
   'Recording &gt; Stop recording (F6) ends it. The signal file lies in the project folder and shows in the window; Signalfile &gt; Open signal file brings back older recordings.'],
  ['Acquisition &gt; Démarrer l\'acquisition (F5) lance l\'enregistrement ; les signaux arrivent dans la fenêtre en ligne. La barre d\'état montre le mode, le nombre de déclenchements et le temps écoulé.',
   'Acquisition &gt; Arrêter l\'acquisition (F6) le termine. Le fichier de signaux se trouve dans le dossier du projet et s\'affiche dans la fenêtre ; Fichier de signaux &gt; Ouvrir un fichier de signaux rouvre les anciens enregistrements.'])),
 ('job_zoom', ('Zoomen und blättern', 'Zooming and scrolling', 'Zoomer et faire défiler'), (
  ['Unten im Signalfenster liegt die Zeitachsenleiste. Im Feld Zeitbasis wählen oder tippen Sie, wie viel Zeit ein Bildpunkt der Zeitachse zeigt: ein kleinerer Wert zoomt hinein, ein größerer heraus.',
   'Strg+Minus verkleinert die Zeitbasis und zoomt hinein, Strg+Plus vergrößert sie und zoomt heraus, jeweils um die Cursorposition. Die Bildlaufleiste und die Pfeiltasten der Leiste blättern in der Zeit; die äußeren Schaltflächen springen zum Anfang oder Ende.'],
  ['The time-axis bar lies at the bottom of the signal window. In its Time base field choose or type how much time one pixel of the time axis shows: a smaller value zooms in, a larger one out.',
   'Ctrl+minus makes the time base smaller and zooms in, Ctrl+plus makes it larger and zooms out, around the cursor. The bar\'s scroll bar and arrow buttons page through time; the outer buttons jump to the start or the end.'],
  ['La barre de l\'axe du temps se trouve en bas de la fenêtre de signaux. Dans son champ Base de temps, choisissez ou tapez le temps d\'un pixel de l\'axe du temps : une valeur plus petite zoome, une plus grande dézoome.',
   'Ctrl+moins réduit la base de temps et zoome, Ctrl+plus l\'augmente et dézoome, autour du curseur. La barre de défilement et les flèches de la barre font défiler le temps ; les boutons extérieurs sautent au début ou à la fin.'])),
 ('job_cursor', ('Cursor und Bereich', 'Cursor and range', 'Curseur et plage'), (
  ['Ein Klick in die Signale setzt den Cursor; die Werte am Cursor stehen rechts, seine Zeit in der Zeitachsenleiste. Die Pfeiltasten links und rechts bewegen ihn um einen Bildpunkt.',
   'Einen Bereich markieren: Umschalt gedrückt halten und mit den Pfeiltasten gehen, oder mit gedrückter Umschalttaste die Maus mit gedrückter linker Taste ziehen. Der markierte Bereich gilt für Statistik, Ausschnitt speichern und den Export.'],
  ['A click into the signals sets the cursor; the values at the cursor show on the right, its time in the time-axis bar. The left and right arrow keys move it by one pixel.',
   'To mark a range, hold Shift and move with the arrow keys, or hold Shift and drag the mouse with its left button down. The marked range is what Statistics, Save section and the export work on.'],
  ['Un clic dans les signaux place le curseur ; les valeurs au curseur s\'affichent à droite, son heure dans la barre de l\'axe du temps. Les flèches gauche et droite le déplacent d\'un pixel.',
   'Pour marquer une plage, maintenez Maj et déplacez-vous avec les flèches, ou maintenez Maj en glissant avec la souris, bouton gauche enfoncé. La plage marquée sert aux statistiques, à Enregistrer la sélection et à l\'exportation.'])),
 ('job_marker', ('Marker setzen', 'Setting a marker', 'Poser un marqueur'), (
  ['Wählen Sie Signaldatei &gt; Marker &gt; Neu und klicken Sie dann auf die Spur des Signals, an der Stelle, die Sie markieren wollen. Schreiben Sie eine Notiz und klicken Sie daneben: der Marker bleibt mit der Signaldatei gespeichert.',
   'Signaldatei &gt; Suchen &gt; Signalmarkierung (Strg+M) listet die Marker und springt zu ihnen; Marker &gt; Löschen entfernt einen.'],
  ['Choose Signalfile &gt; Marker &gt; New, then click the signal\'s trace at the place you want to mark. Write a note and click beside it: the marker is kept with the signal file.',
   'Signalfile &gt; Search &gt; Signal marker (Ctrl+M) lists the markers and jumps to them; Marker &gt; Delete removes one.'],
  ['Choisissez Fichier de signaux &gt; Marqueur &gt; Nouveau, puis cliquez sur la trace du signal à l\'endroit à marquer. Écrivez une note et cliquez à côté : le marqueur est gardé avec le fichier de signaux.',
   'Fichier de signaux &gt; Rechercher &gt; Marqueur de signal (Ctrl+M) liste les marqueurs et y saute ; Marqueur &gt; Supprimer en retire un.'])),
 ('job_difference', ('Zeitdifferenz messen', 'Measuring a time difference', 'Mesurer une différence de temps'), (
  ['Wählen Sie Signaldatei &gt; Differenzmessung &gt; Neu (Strg+Y): am Cursor erscheint eine Messung. Ziehen Sie ihre Kante mit der Maus an die zweite Stelle, z. B. an die nächste Flanke; die Zeitdifferenz steht an der Messung.',
   'Differenzmessung &gt; Löschen (Entf) entfernt die gewählte Messung.'],
  ['Choose Signalfile &gt; Time difference &gt; New (Ctrl+Y): a measurement appears at the cursor. Drag its edge with the mouse to the second place, e.g. the next edge of a signal; the time difference shows on the measurement.',
   'Time difference &gt; Delete (Del) removes the chosen measurement.'],
  ['Choisissez Fichier de signaux &gt; Différence de temps &gt; Nouvelle (Ctrl+Y) : une mesure apparaît au curseur. Faites glisser son bord avec la souris jusqu\'au second endroit, p. ex. le front suivant ; la différence de temps s\'affiche sur la mesure.',
   'Différence de temps &gt; Supprimer (Suppr) retire la mesure choisie.'])),
 ('job_export', ('Exportieren', 'Exporting', 'Exporter'), (
  ['Signaldatei &gt; Exportieren: wählen Sie den Bereich (ganze Datei, sichtbarer Bereich oder markierter Bereich) und das Format (Text/CSV, Bild oder HTML).',
   'Eigenschaften... legt fest, wie die Datei aussieht (beim Text: Trennzeichen, Kopfzeile, Intervall der Zeilen). OK fragt nach dem Dateinamen und schreibt die Datei.'],
  ['Signalfile &gt; Export: choose the range (whole file, visible part or marked range) and the format (text/CSV, picture or HTML).',
   'Properties... sets what the file looks like (for text: separator, header line, interval of the rows). OK asks for the file name and writes the file.'],
  ['Fichier de signaux &gt; Exporter : choisissez la plage (tout le fichier, partie visible ou plage marquée) et le format (texte/CSV, image ou HTML).',
   'Propriétés... règle l\'aspect du fichier (pour le texte : séparateur, ligne d\'en-tête, intervalle des lignes). OK demande le nom du fichier et l\'écrit.'])),
]

# Dialogs: (anchors, title, what it is for and how it is used, fields (popup
# ids) shown in it).
DIALOGS = [
 ([0x200AE], ('Neues Projekt', 'New project', 'Nouveau projet'),
  ('Legt ein leeres Projekt mit Namen und Kommentar an.', 'Makes an empty project with a name and a comment.', 'Crée un projet vide avec un nom et un commentaire.'),
  [0x10037, 0x10038, 0x10100, 0x10101]),
 ([0x200D5], ('Projektname (Assistent)', 'Project name (wizard)', 'Nom du projet (assistant)'),
  ('Erste Seite des Assistenten: Name und Kommentar des neuen Projekts.', 'The wizard\'s first page: the new project\'s name and comment.', 'Première page de l\'assistant : nom et commentaire du nouveau projet.'),
  [0x10037, 0x10038]),
 ([0x18011], ('Projekt öffnen / speichern', 'Open / save project', 'Ouvrir / enregistrer un projet'),
  ('Listet die Projekte im Projektordner; wählen Sie eines zum Öffnen oder geben Sie einen Namen zum Speichern ein.', 'Lists the projects in the project folder; pick one to open, or enter a name to save under.', 'Liste les projets du dossier des projets ; choisissez-en un à ouvrir ou saisissez un nom pour enregistrer.'),
  []),
 ([0x200D7], ('Treiber (Projekteinstellungen)', 'Driver (project settings)', 'Pilote (paramètres du projet)'),
  ('Die Treiber des Projekts: hinzufügen, entfernen, einstellen und ihre Symboldateien.', 'The project\'s drivers: add, remove, set up, and their symbol files.', 'Les pilotes du projet : ajouter, retirer, paramétrer, et leurs fichiers de symboles.'),
  [0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10013]),
 ([0x20094], ('Treiber', 'Drivers', 'Pilotes'),
  ('Wie die Treiberseite, als eigener Dialog (Erfassung &gt; SPS-Ankopplung).', 'As the driver page, as a dialog of its own (Recording &gt; PLC connection).', 'Comme la page des pilotes, en boîte de dialogue (Acquisition &gt; Liaison automate).'),
  [0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10100]),
 ([0x200A3], ('Installierte Treiber', 'Installed drivers', 'Pilotes installés'),
  ('Wählt den Treiber, der hinzugefügt wird.', 'Picks the driver to add.', 'Choisit le pilote à ajouter.'),
  [0x10116, 0x10117, 0x10101]),
 ([0x200AF], ('Symboldateien', 'Symbol files', 'Fichiers de symboles'),
  ('Ordnet einem Treiber Symboldateien zu, deren Namen statt Adressen gewählt werden können.', 'Gives a driver symbol files whose names can be picked instead of addresses.', 'Associe à un pilote des fichiers de symboles dont les noms remplacent les adresses.'),
  [0x10012, 0x10013, 0x10014, 0x10100, 0x10101]),
 ([0x20084], ('Signale (Adressen)', 'Signals (addresses)', 'Signaux (adresses)'),
  ('Die aufzuzeichnenden Signale je Onlinesatz: Adresse, Symbol und Kommentar.', 'The signals to record per online set: address, symbol and comment.', 'Les signaux à enregistrer par jeu en ligne : adresse, symbole et commentaire.'),
  [0x10025, 0x10026, 0x10027, 0x10028, 0x10030, 0x10031, 0x10032, 0x10034, 0x10035, 0x10036, 0x10041, 0x10042]),
 ([0x20085], ('Onlinefenster', 'Online windows', 'Fenêtres en ligne'),
  ('Wie ein Onlinesatz während der Erfassung gezeigt wird: Darstellung, Farben, Zeitraster.', 'How an online set is shown while recording: display, colours, time grid.', 'Comment un jeu en ligne est affiché pendant l\'acquisition : affichage, couleurs, grille.'),
  [0x10043, 0x10044, 0x10045, 0x10047, 0x10048, 0x10051, 0x10053, 0x10054, 0x10055, 0x10056, 0x10057, 0x10058]),
 ([0x20086], ('Trigger', 'Triggers', 'Déclencheurs'),
  ('Ein Trigger hält fest, was um ein Ereignis herum geschah. Machen Sie einen Trigger aktiv und ziehen Sie Signale aus der Liste in seine Bedingungen; ein Doppelklick auf eine Bedingung wählt ihren Wert (z. B. 1 - TRUE oder einen Vergleich). Die Vorlaufzeit ist die Zeit vor dem Ereignis, die Nachlaufzeit die Zeit danach, die in die Signaldatei kommen; bei triggergesteuerter Aufzeichnung wird nur dieser Ausschnitt gespeichert. Benachrichtigung... meldet den Trigger per E-Mail, SMS oder Sprache.',
   'A trigger keeps what happened around an event. Make a trigger active and drag signals from the list into its conditions; a double click on a condition picks its value (e.g. 1 - TRUE, or a comparison). The pre-trigger time is the time before the event, the post-trigger time the time after it, that go into the signal file; in a trigger-controlled recording only that stretch is kept. Notification... reports the trigger by e-mail, SMS or speech.',
   'Un déclencheur garde ce qui s\'est passé autour d\'un événement. Activez un déclencheur et glissez des signaux de la liste dans ses conditions ; un double clic sur une condition choisit sa valeur (p. ex. 1 - TRUE, ou une comparaison). La durée de pré-déclenchement est le temps avant l\'événement, celle de post-déclenchement le temps après, qui entrent dans le fichier de signaux ; en enregistrement déclenché, seul ce passage est gardé. Notification... signale le déclencheur par e-mail, SMS ou voix.'),
  [0x10066, 0x10067, 0x10074, 0x10076, 0x10077, 0x10078]),
 ([0x2010E, 0x20110], ('Bedingungswert', 'Condition value', 'Valeur de condition'),
  ('Der Wert, mit dem ein Bit- oder Registersignal im Trigger verglichen wird.', 'The value a bit or register signal is compared with in a trigger.', 'La valeur à laquelle un signal de bit ou de registre est comparé.'),
  []),
 ([0x20112], ('Benachrichtigung', 'Notification', 'Notification'),
  ('E-Mail, SMS oder Sprache, wenn ein Trigger kommt oder geht.', 'E-mail, SMS or speech when a trigger comes or goes.', 'E-mail, SMS ou voix quand un déclencheur arrive ou part.'),
  []),
 ([0x20113], ('Skalierung', 'Scaling', 'Mise à l\'échelle'),
  ('Rechnet Rohwerte in physikalische Einheiten um.', 'Turns raw values into physical units.', 'Convertit les valeurs brutes en unités physiques.'),
  []),
 ([0x200AD], ('Erfassungsart', 'Recording mode', 'Mode d\'acquisition'),
  ('Dauernd, getriggert oder zeitgesteuert aufzeichnen.', 'Record continuously, on triggers or at set times.', 'Enregistrer en continu, sur déclencheur ou à heures fixes.'),
  [0x10095, 0x10096]),
 ([0x2011F], ('Formel', 'Formula', 'Formule'),
  ('Berechnete Signale aus anderen Signalen.', 'Computed signals made from other signals.', 'Signaux calculés à partir d\'autres signaux.'),
  []),
 ([0x20106], ('Exportieren', 'Export', 'Exporter'),
  ('Schreibt die Werte der Signaldatei als Text (CSV), Bild oder HTML-Seite. Wählen Sie den Bereich: die ganze Datei, den sichtbaren Bereich des Fensters oder den markierten Bereich (mit Umschalt markiert). Wählen Sie das Format und mit Eigenschaften... sein Aussehen; OK fragt nach dem Dateinamen.',
   'Writes the signal file\'s values as text (CSV), a picture or an HTML page. Choose the range: the whole file, the part the window shows or the marked range (marked with Shift held). Choose the format, and its look with Properties...; OK asks for the file name.',
   'Écrit les valeurs du fichier de signaux en texte (CSV), en image ou en page HTML. Choisissez la plage : tout le fichier, la partie visible de la fenêtre ou la plage marquée (marquée avec Maj). Choisissez le format et son aspect avec Propriétés... ; OK demande le nom du fichier.'),
  []),
 ([0x2011D, 0x2010F, 0x2011E], ('Exporteigenschaften', 'Export properties', 'Propriétés de l\'exportation'),
  ('Wie die Exportdatei aussieht. Beim Text: das Trennzeichen der Spalten (Semikolon für Tabellenprogramme), ob eine Kopfzeile mit den Signalnamen kommt und in welchem Abstand Zeilen geschrieben werden (jeder Abtastpunkt oder ein eigenes Intervall). Beim Bild: Dateityp und Größe; bei HTML: Seiten, Vorschaubilder und Beschreibung.',
   'What the export file looks like. For text: the column separator (semicolon for spreadsheets), whether a header line with the signal names comes first, and how often a row is written (every sample or an interval of your own). For a picture: file type and size; for HTML: pages, thumbnails and description.',
   'L\'aspect du fichier exporté. Pour le texte : le séparateur des colonnes (point-virgule pour les tableurs), une ligne d\'en-tête avec les noms des signaux ou non, et l\'intervalle des lignes (chaque point d\'échantillonnage ou un intervalle propre). Pour une image : type de fichier et taille ; pour le HTML : pages, vignettes et description.'),
  []),
 ([0x20123], ('Optionen: Signale', 'Options: signals', 'Options : signaux'),
  ('Wie die Signalfenster Signale zeigen, für alle Projekte: z. B. ob Fenster dieselbe Zeitbasis haben. Die Änderungen gelten nach OK.',
   'How the signal windows show signals, for every project: e.g. whether windows share one time base. Changes apply after OK.',
   'Comment les fenêtres de signaux affichent les signaux, pour tous les projets : p. ex. si les fenêtres partagent la même base de temps. Les changements s\'appliquent après OK.'),
  []),
 ([0x20127], ('Info', 'About', 'À propos'),
  ('Zeigt die Version des Programms und die Versionen seiner Teile (Treiber, Laufzeit, Sprachbibliotheken). Geben Sie sie an, wenn Sie einen Fehler melden.',
   'Shows the program\'s version and the versions of its parts (drivers, runtime, language libraries). Give them when you report a fault.',
   'Affiche la version du programme et celles de ses parties (pilotes, environnement d\'exécution, bibliothèques de langue). Indiquez-les quand vous signalez un défaut.'),
  []),
 ([0x200A1], ('Signaldatei öffnen / speichern', 'Open / save signal file', 'Ouvrir / enregistrer un fichier de signaux'),
  ('Wählen Sie den Ordner und die Signaldatei (.sps) und klicken Sie auf Öffnen bzw. Speichern. Unten steht der Kommentar der gewählten Datei; beim Speichern können Sie ihn ändern.',
   'Choose the folder and the signal file (.sps) and click Open or Save. The chosen file\'s comment shows at the bottom; when saving you can change it.',
   'Choisissez le dossier et le fichier de signaux (.sps) puis cliquez sur Ouvrir ou Enregistrer. Le commentaire du fichier choisi s\'affiche en bas ; à l\'enregistrement, vous pouvez le modifier.'),
  []),
 ([0x200FB], ('Signalstatistik', 'Signal statistics', 'Statistiques des signaux'),
  ('Kennzahlen eines Signals im markierten Bereich.', 'Figures of a signal over the marked range.', 'Grandeurs d\'un signal sur la plage marquée.'),
  list(range(0x10150, 0x1015A)) + list(range(0x10160, 0x10168))),
 ([0x200A2], ('Zeit suchen', 'Search time', 'Rechercher une heure'),
  ('Setzt den Cursor auf eine Uhrzeit der Signaldatei.', 'Puts the cursor at a time of day in the signal file.', 'Place le curseur à une heure du fichier de signaux.'),
  [0x10021, 0x10019, 0x10102]),
 ([0x200B0], ('Bitmuster / Flanke suchen', 'Search bit pattern / edge', 'Rechercher un motif / un front'),
  ('Findet die nächste Stelle, an der die Bits dem Muster oder der Flanke entsprechen.', 'Finds the next place where the bits match the pattern or edge.', 'Trouve le prochain endroit où les bits correspondent au motif ou au front.'),
  [0x10016, 0x10017, 0x10018, 0x10019, 0x10102]),
 ([0x200B1], ('Trigger suchen', 'Search trigger', 'Rechercher un déclencheur'),
  ('Springt zum nächsten Auftreten eines Triggers.', 'Jumps to the next occurrence of a trigger.', 'Saute à la prochaine occurrence d\'un déclencheur.'),
  [0x10020, 0x10018, 0x10019, 0x10102]),
 ([0x200D4], ('Analogwert suchen', 'Search analog value', 'Rechercher une valeur analogique'),
  ('Findet die nächste Stelle, an der ein Signal den Vergleich erfüllt.', 'Finds the next place where a signal meets the comparison.', 'Trouve le prochain endroit où un signal satisfait la comparaison.'),
  [0x10022, 0x10023, 0x10024, 0x10018, 0x10019, 0x10102]),
 ([0x2011B], ('Marker suchen', 'Search marker', 'Rechercher un marqueur'),
  ('Springt zu einem Marker der Signaldatei.', 'Jumps to a marker of the signal file.', 'Saute à un marqueur du fichier de signaux.'),
  [0x10019, 0x10102]),
 ([0x200DA], ('Optionen: Verzeichnisse', 'Options: folders', 'Options : dossiers'),
  ('Wohin Signaldateien und Projekte geschrieben werden.', 'Where signal files and projects are written.', 'Où sont écrits les fichiers de signaux et les projets.'),
  [0x10007, 0x10008, 0x10009, 0x10010]),
 ([0x0], ('Verzeichnisse', 'Directories', 'Répertoires'),
  ('Der Dialog Optionen &gt; Verzeichnisse: wie die Seite der Optionen.', 'The dialog Options &gt; Directories: as the options page.', 'La boîte Options &gt; Répertoires : comme la page des options.'),
  [0x10007, 0x10008, 0x10009, 0x10010, 0x10100, 0x10101]),
 ([0x200DB], ('Optionen: Sprache', 'Options: language', 'Options : langue'),
  ('Die Sprache der Menüs, Dialoge und Meldungen.', 'The language of menus, dialogs and messages.', 'La langue des menus, boîtes de dialogue et messages.'),
  [0x10185]),
 ([0x200E0], ('Optionen: Symbolleisten', 'Options: toolbars', 'Options : barres d\'outils'),
  ('Welche Symbolleisten sichtbar sind; Schaltflächen lassen sich auf die Leisten ziehen.', 'Which toolbars show; buttons can be dragged onto the bars.', 'Quelles barres d\'outils sont visibles ; les boutons se glissent sur les barres.'),
  [0x10190, 0x10191, 0x10192, 0x10193]),
 ([0x200FA], ('Extras anpassen', 'Customize tools', 'Personnaliser les outils'),
  ('Programme, die im Menü Extras gestartet werden.', 'Programs started from the Tools menu.', 'Programmes lancés depuis le menu Outils.'),
  [0x10170, 0x10171, 0x10172, 0x10100, 0x10101]),
 ([0x200FE], ('Fernzugriff', 'Remote access', 'Accès à distance'),
  ('Verbindung über ein Modem zu einer entfernten Anlage.', 'Connection to a remote plant through a modem.', 'Connexion à une installation distante par modem.'),
  list(range(0x10174, 0x1017A)) + [0x10100, 0x10101]),
]

FIELDS = {
 0x10001: ('Liste der Treiber des Projekts.', 'The project\'s drivers.', 'Les pilotes du projet.'),
 0x10002: ('Entfernt den gewählten Treiber.', 'Removes the chosen driver.', 'Retire le pilote choisi.'),
 0x10003: ('Fügt einen installierten Treiber hinzu.', 'Adds an installed driver.', 'Ajoute un pilote installé.'),
 0x10004: ('Öffnet die Einstellungen des gewählten Treibers.', 'Opens the chosen driver\'s settings.', 'Ouvre les paramètres du pilote choisi.'),
 0x10005: ('Name, unter dem der Treiber im Projekt erscheint.', 'The name the driver has in the project.', 'Le nom du pilote dans le projet.'),
 0x10007: ('Ordner der Signaldateien.', 'Folder of the signal files.', 'Dossier des fichiers de signaux.'),
 0x10008: ('Ordner der Projekte.', 'Folder of the projects.', 'Dossier des projets.'),
 0x10009: ('Wählt den Ordner der Signaldateien.', 'Picks the signal files\' folder.', 'Choisit le dossier des fichiers de signaux.'),
 0x10010: ('Wählt den Ordner der Projekte.', 'Picks the projects\' folder.', 'Choisit le dossier des projets.'),
 0x10012: ('Die Symboldateien des Treibers.', 'The driver\'s symbol files.', 'Les fichiers de symboles du pilote.'),
 0x10013: ('Fügt eine Symboldatei hinzu.', 'Adds a symbol file.', 'Ajoute un fichier de symboles.'),
 0x10014: ('Entfernt die gewählte Symboldatei.', 'Removes the chosen symbol file.', 'Retire le fichier de symboles choisi.'),
 0x10016: ('Das gesuchte Bitmuster, ein Feld je Bitsignal.', 'The bit pattern searched for, one field per bit signal.', 'Le motif recherché, un champ par signal de bit.'),
 0x10017: ('Die gesuchte Flanke je Bitsignal.', 'The edge searched for per bit signal.', 'Le front recherché par signal de bit.'),
 0x10018: ('Suchrichtung: vorwärts oder rückwärts ab dem Cursor.', 'Direction: forward or backward from the cursor.', 'Sens : vers l\'avant ou l\'arrière depuis le curseur.'),
 0x10019: ('Startet die Suche; der Cursor springt zum Fund.', 'Starts the search; the cursor jumps to the find.', 'Lance la recherche ; le curseur saute au résultat.'),
 0x10020: ('Der gesuchte Trigger.', 'The trigger searched for.', 'Le déclencheur recherché.'),
 0x10021: ('Datum und Uhrzeit der gesuchten Stelle.', 'Date and time of the place searched for.', 'Date et heure de l\'endroit recherché.'),
 0x10022: ('Das Signal, dessen Wert verglichen wird.', 'The signal whose value is compared.', 'Le signal dont la valeur est comparée.'),
 0x10023: ('Der Vergleich (=, &lt;, &gt; ...).', 'The comparison (=, &lt;, &gt; ...).', 'La comparaison (=, &lt;, &gt; ...).'),
 0x10024: ('Der Vergleichswert.', 'The value compared with.', 'La valeur de comparaison.'),
 0x10025: ('Fügt die Adresse als Signal hinzu.', 'Adds the address as a signal.', 'Ajoute l\'adresse comme signal.'),
 0x10026: ('Symbolischer Name des Signals.', 'The signal\'s symbolic name.', 'Nom symbolique du signal.'),
 0x10027: ('Der Treiber, der das Signal liest.', 'The driver that reads the signal.', 'Le pilote qui lit le signal.'),
 0x10028: ('Adresse in der Steuerung, z. B. E 0.0 oder MW 10.', 'Address in the PLC, e.g. I 0.0 or MW 10.', 'Adresse dans l\'automate, p. ex. E 0.0 ou MW 10.'),
 0x10030: ('Löscht die gewählten Signale.', 'Deletes the chosen signals.', 'Supprime les signaux choisis.'),
 0x10031: ('Löscht den Onlinesatz.', 'Deletes the online set.', 'Supprime le jeu en ligne.'),
 0x10032: ('Legt einen neuen Onlinesatz an.', 'Makes a new online set.', 'Crée un nouveau jeu en ligne.'),
 0x10034: ('Symbole der Symboldatei zur Auswahl.', 'The symbol file\'s symbols to pick from.', 'Les symboles du fichier à choisir.'),
 0x10035: ('Die Signale des Onlinesatzes.', 'The online set\'s signals.', 'Les signaux du jeu en ligne.'),
 0x10036: ('Schlägt die nächste Adresse vor.', 'Proposes the next address.', 'Propose l\'adresse suivante.'),
 0x10037: ('Name des Projekts.', 'The project\'s name.', 'Le nom du projet.'),
 0x10038: ('Kommentar zum Projekt.', 'A comment on the project.', 'Un commentaire sur le projet.'),
 0x10041: ('Das Onlinefenster, in dem der Satz gezeigt wird.', 'The online window the set shows in.', 'La fenêtre en ligne qui montre le jeu.'),
 0x10042: ('Der Satz wird aufgezeichnet.', 'The set is recorded.', 'Le jeu est enregistré.'),
 0x10043: ('Der Onlinesatz, dessen Darstellung eingestellt wird.', 'The online set being set up.', 'Le jeu en ligne paramétré.'),
 0x10044: ('Neue Einstellung.', 'A new setting.', 'Un nouveau réglage.'),
 0x10045: ('Löscht die Einstellung.', 'Deletes the setting.', 'Supprime le réglage.'),
 0x10047: ('Farbe des Signals.', 'The signal\'s colour.', 'La couleur du signal.'),
 0x10048: ('Darstellung als Grafik oder Text.', 'Shown as graphic or text.', 'Affichage en graphique ou en texte.'),
 0x10051: ('Zeitbereich des Fensters.', 'The window\'s time span.', 'La plage de temps de la fenêtre.'),
 0x10053: ('Raster im Fenster.', 'The grid in the window.', 'La grille de la fenêtre.'),
 0x10054: ('Zeitachse: Zoom, Einheit und Zeitdifferenz.', 'Time axis: zoom, unit and time difference.', 'Axe du temps : zoom, unité et différence de temps.'),
 0x10055: ('Wertebereich oben.', 'Top of the value range.', 'Haut de la plage de valeurs.'),
 0x10056: ('Wertebereich unten.', 'Bottom of the value range.', 'Bas de la plage de valeurs.'),
 0x10057: ('Zahlenformat der Werte.', 'Number format of the values.', 'Format des valeurs.'),
 0x10058: ('Balkendarstellung.', 'Bar display.', 'Affichage en barres.'),
 0x10066: ('Neuer Trigger.', 'A new trigger.', 'Un nouveau déclencheur.'),
 0x10067: ('Löscht den Trigger.', 'Deletes the trigger.', 'Supprime le déclencheur.'),
 0x10074: ('Benachrichtigung zum Trigger.', 'The trigger\'s notification.', 'La notification du déclencheur.'),
 0x10076: ('Vorlaufzeit: so lange vor dem Trigger wird aufgezeichnet, was geschah.', 'Pre-trigger time: how long before the trigger what happened is kept.', 'Durée de pré-déclenchement : combien de temps avant le déclencheur ce qui s\'est passé est gardé.'),
 0x10077: ('Nachlaufzeit: so lange nach dem Trigger wird weiter aufgezeichnet.', 'Post-trigger time: how long the recording goes on after the trigger.', 'Durée de post-déclenchement : combien de temps l\'enregistrement continue après le déclencheur.'),
 0x10078: ('Einheit der Zeiten.', 'The times\' unit.', 'L\'unité des durées.'),
 0x10095: ('Die Erfassungsart.', 'The recording mode.', 'Le mode d\'acquisition.'),
 0x10096: ('Beschreibung der gewählten Art.', 'What the chosen mode does.', 'Ce que fait le mode choisi.'),
 0x10100: ('Übernimmt die Eingaben und schließt.', 'Takes the entries and closes.', 'Valide les saisies et ferme.'),
 0x10101: ('Schließt ohne zu ändern.', 'Closes without a change.', 'Ferme sans rien changer.'),
 0x10102: ('Schließt den Dialog.', 'Closes the dialog.', 'Ferme la boîte de dialogue.'),
 0x10116: ('Die installierten Treiber.', 'The installed drivers.', 'Les pilotes installés.'),
 0x10117: ('Fügt den gewählten Treiber hinzu.', 'Adds the chosen driver.', 'Ajoute le pilote choisi.'),
 0x10150: ('Das ausgewertete Signal.', 'The signal analysed.', 'Le signal analysé.'),
 0x10151: ('Der ausgewertete Bereich.', 'The range analysed.', 'La plage analysée.'),
 0x10152: ('Kleinster Wert.', 'The smallest value.', 'La plus petite valeur.'),
 0x10153: ('Größter Wert.', 'The largest value.', 'La plus grande valeur.'),
 0x10154: ('Mittelwert.', 'The mean.', 'La moyenne.'),
 0x10155: ('Streuung.', 'The spread.', 'La dispersion.'),
 0x10156: ('Anzahl der Werte.', 'The number of values.', 'Le nombre de valeurs.'),
 0x10157: ('Anzahl steigender Flanken.', 'Rising edges.', 'Fronts montants.'),
 0x10158: ('Anzahl fallender Flanken.', 'Falling edges.', 'Fronts descendants.'),
 0x10159: ('Zeit im Zustand 1.', 'Time at 1.', 'Durée à 1.'),
 0x10160: ('Zeit im Zustand 0.', 'Time at 0.', 'Durée à 0.'),
 0x10161: ('Kürzeste Impulsdauer.', 'The shortest pulse.', 'L\'impulsion la plus courte.'),
 0x10162: ('Längste Impulsdauer.', 'The longest pulse.', 'L\'impulsion la plus longue.'),
 0x10163: ('Mittlere Impulsdauer.', 'The mean pulse.', 'L\'impulsion moyenne.'),
 0x10164: ('Fortschritt der Auswertung.', 'The analysis\'s progress.', 'La progression de l\'analyse.'),
 0x10165: ('Startet die Auswertung neu.', 'Starts the analysis again.', 'Relance l\'analyse.'),
 0x10166: ('Zeitpunkt des kleinsten Werts.', 'When the smallest value was.', 'Instant de la plus petite valeur.'),
 0x10167: ('Zeitpunkt des größten Werts.', 'When the largest value was.', 'Instant de la plus grande valeur.'),
 0x10170: ('Die Einträge des Menüs Extras.', 'The Tools menu\'s entries.', 'Les entrées du menu Outils.'),
 0x10171: ('Fügt ein Programm hinzu.', 'Adds a program.', 'Ajoute un programme.'),
 0x10172: ('Entfernt den Eintrag.', 'Removes the entry.', 'Retire l\'entrée.'),
 0x10174: ('Schaltet den Fernzugriff ein.', 'Turns remote access on.', 'Active l\'accès à distance.'),
 0x10175: ('Rufnummer oder Verbindung.', 'The number or connection.', 'Le numéro ou la connexion.'),
 0x10176: ('Der Treiber der Verbindung.', 'The connection\'s driver.', 'Le pilote de la connexion.'),
 0x10177: ('Richtet das Modem ein.', 'Sets up the modem.', 'Paramètre le modem.'),
 0x10178: ('Die Schnittstelle des Modems.', 'The modem\'s port.', 'Le port du modem.'),
 0x10179: ('Die Übertragungsrate.', 'The baud rate.', 'Le débit.'),
 0x10185: ('Die Sprache; sie gilt nach OK.', 'The language; it applies after OK.', 'La langue ; elle s\'applique après OK.'),
 0x10190: ('Die Symbolleisten; ein Haken zeigt sie.', 'The toolbars; a check mark shows one.', 'Les barres d\'outils ; une coche l\'affiche.'),
 0x10191: ('Beschreibung der Schaltfläche unter der Maus.', 'What the button under the mouse does.', 'Ce que fait le bouton sous la souris.'),
 0x10192: ('Stellt die Schaltflächen der Leiste zurück.', 'Resets the bar\'s buttons.', 'Rétablit les boutons de la barre.'),
 0x10193: ('Schaltflächen, die auf eine Leiste gezogen werden.', 'Buttons to drag onto a bar.', 'Boutons à glisser sur une barre.'),
}

WINDOW = [  # the signal window's time-axis bar and columns
 (65843, ('Zeitbasis: wie viel Zeit ein Bildpunkt der Zeitachse zeigt. Ein kleinerer Wert zoomt hinein, ein größerer heraus; Strg+Minus und Strg+Plus tun dasselbe um den Cursor.', 'Time base: how much time one pixel of the time axis shows. A smaller value zooms in, a larger one out; Ctrl+minus and Ctrl+plus do the same around the cursor.', 'Base de temps : le temps d\'un pixel de l\'axe du temps. Une valeur plus petite zoome, une plus grande dézoome ; Ctrl+moins et Ctrl+plus font de même autour du curseur.')),
 (65844, ('Zeit am Cursor; ein Klick in die Signale setzt den Cursor, Umschalt mit Pfeiltasten oder Maus markiert einen Bereich.', 'The time at the cursor; a click into the signals sets the cursor, Shift with the arrow keys or the mouse marks a range.', 'L\'heure au curseur ; un clic dans les signaux place le curseur, Maj avec les flèches ou la souris marque une plage.')),
 (65845, ('Blättert in der Zeit, ohne den Zoom zu ändern.', 'Pages through time without changing the zoom.', 'Fait défiler le temps sans changer le zoom.')),
 (65846, ('Springt zum Anfang oder Ende.', 'Jumps to the start or end.', 'Saute au début ou à la fin.')),
 (65847, ('Namen der Signale.', 'The signals\' names.', 'Les noms des signaux.')),
 (65848, ('Werte am Cursor.', 'The values at the cursor.', 'Les valeurs au curseur.')),
 (65849, ('Abtastpunkte.', 'Sample points.', 'Points d\'échantillonnage.')),
 (65856, ('Marker: Signaldatei &gt; Marker &gt; Neu, dann ein Klick auf eine Spur setzt einen Marker mit Notiz; Strg+M sucht ihn wieder.', 'Markers: Signalfile &gt; Marker &gt; New, then a click on a trace sets a marker with a note; Ctrl+M finds it again.', 'Marqueurs : Fichier de signaux &gt; Marqueur &gt; Nouveau, puis un clic sur une trace pose un marqueur avec une note ; Ctrl+M le retrouve.')),
]

DRIVER = {  # vexger (de) and vexeng (en)
 'title': ('Hilfe zu den Treibern', 'Driver help'),
 'intro': ('Die Einstellungen der Treiber S7 (brisel) und S5 (marvot), geöffnet mit "Einstellungen..." auf der Treiberseite des Projekts oder "Eigenschaften..." in der SPS-Ankopplung.',
           'The settings of the S7 (brisel) and S5 (marvot) drivers, opened with "Settings..." on the project\'s driver page or "Properties..." in the PLC connection.'),
 's7': ('S7-Treiber', 'S7 driver'),
 's7text': ('Verbindung über MPI zu einer S7; die simulierte Steuerung antwortet ohne Hardware. Stellen Sie Stationsadresse, Steckplatz, Segment und Baugruppenträger der CPU ein, dann wie gelesen wird: im Abtastintervall (der Treiber fragt die Steuerung so oft ab) oder zyklusgenau. Zyklusgenau lädt einen Aufzeichnungsbaustein in die Steuerung und ändert OB 1, so dass jeder Zyklus der Steuerung erfasst wird; das Programm fragt vorher, ob die Anlage in einem sicheren Zustand ist. Mit AG-Sicherheitsstop setzt das Programm die Steuerung für die Änderung einige Sekunden in STOP; ohne ihn wird OB 1 im laufenden Betrieb geändert.',
            'Connection over MPI to an S7; the simulated PLC answers without hardware. Set the CPU\'s station address, slot, segment and rack, then how values are read: at the scan interval (the driver asks the PLC that often) or cycle-exact. Cycle-exact loads a recording block into the PLC and changes OB 1, so every PLC cycle is recorded; the program first asks whether the plant is in a safe state. With PLC safety stop, the program puts the PLC into STOP for a few seconds for the change; without it, OB 1 is changed while the PLC runs.'),
 's5': ('S5-Treiber', 'S5 driver'),
 's5text': ('Verbindung über eine serielle Schnittstelle zu einer S5; die simulierte Steuerung antwortet ohne Hardware. Wählen Sie die Schnittstelle und das Abtastintervall. Zyklusgenaue Erfassung liest jeden Zyklus der Steuerung statt im Intervall; dazu wird das Programm der Steuerung ergänzt. Mit AG-Sicherheitsstop hält die Steuerung dafür kurz an; Bausteinende prüft das bedingte Bausteinende mit.',
            'Connection over a serial port to an S5; the simulated PLC answers without hardware. Choose the port and the scan interval. Cycle-exact recording reads every PLC cycle instead of at the interval; for this the PLC\'s program is extended. With PLC safety stop, the PLC halts briefly for that; Block end checks the conditional block end as well.'),
 'common': ('Gemeinsame Felder', 'Common fields', ''),
}
DRIVER_FIELDS = {
 's7': [0x10127, 0x10128, 0x10129, 0x10130],
 's5': [0x10120, 0x10123, 0x10124, 0x10125],
 'common': [0x10121, 0x10122, 0x10100, 0x10101],
}
DRIVER_TEXT = {
 0x10120: ('Die serielle Schnittstelle.', 'The serial port.'),
 0x10121: ('Zeitstempel: im Abtastintervall oder zyklusgenau, d. h. mit der Zeit jedes Zyklus der Steuerung.', 'Time stamps: at the scan interval, or cycle-exact, with the time of each PLC cycle.'),
 0x10122: ('Das Abtastintervall: so oft fragt der Treiber die Steuerung ab. Kürzer zeigt mehr, belastet Steuerung und Verbindung aber mehr.', 'The scan interval: how often the driver asks the PLC. Shorter shows more but loads the PLC and the connection more.'),
 0x10123: ('Zyklusgenau: jeder Zyklus der Steuerung wird erfasst; dazu wird OB 1 der Steuerung geändert.', 'Cycle-exact: every PLC cycle is recorded; for this OB 1 of the PLC is changed.'),
 0x10124: ('Mit AG-Sicherheitsstop: die Steuerung geht für die Änderung von OB 1 einige Sekunden in STOP. Halten Sie vorher den Prozess an.', 'With PLC safety stop: the PLC goes into STOP for a few seconds while OB 1 is changed. Stop the process first.'),
 0x10125: ('Bausteinende.', 'Block end.'),
 0x10127: ('MPI-Adresse der Station.', 'The station\'s MPI address.'),
 0x10128: ('Steckplatz der CPU.', 'The CPU\'s slot.'),
 0x10129: ('Segment.', 'The segment.'),
 0x10130: ('Baugruppenträger.', 'The rack.'),
 0x10100: ('Übernimmt die Einstellungen.', 'Takes the settings.'),
 0x10101: ('Schließt ohne zu ändern.', 'Closes without a change.'),
}

HEAD = ('<!DOCTYPE html>\n<html lang="%s"><head><meta charset="utf-8"><title>%s</title></head>\n<body>\n')


def field_list(ids, texts, col):
    out = ['<ul>']
    for v in ids:
        out.append('<li><a name="%s"></a>%s</li>' % (anchor(v), texts[v][col]))
    out.append('</ul>')
    return out


def program_page(col, menu, strings):
    t = lambda k: T[k][col]
    out = [HEAD % (LANGS[col], t('title')), '<h1>%s</h1>' % t('title'), '<p>%s</p>' % t('intro')]
    out.append('<h2><a name="start"></a>%s</h2>' % t('start'))
    for name, title, steps in GUIDE:
        out.append('<h3><a name="%s"></a>%s</h3><ol>' % (name, title[col]))
        out += ['<li>%s</li>' % step for step in steps[col]]
        out.append('</ol>')
    out.append('<h2><a name="menus"></a>%s</h2>' % t('menus'))
    for texts, items in menu:
        if not items:
            continue
        out.append('<h3>%s</h3><dl>' % html.escape(texts[col]))
        for cmd, item in items:
            prompt = strings.get(cmd, T['recent'])[col].split('\n')[0]
            out.append('<dt><a name="%s"></a>%s</dt><dd>%s</dd>' % (anchor(0x10000 + cmd), html.escape(item[col]), html.escape(prompt)))
        out.append('</dl>')
    out.append('<h2><a name="dialogs"></a>%s</h2>' % t('dialogs'))
    for anchors, title, text, ids in DIALOGS:
        names = ''.join('<a name="%s"></a>' % anchor(a) for a in anchors)
        out.append('<h3>%s%s</h3><p>%s</p>' % (names, title[col], text[col]))
        if ids:
            out.append('<p>%s</p><ul>' % t('fieldsof'))
            out += ['<li>%s</li>' % FIELDS[v][col] for v in ids]
            out.append('</ul>')
    out.append('<h2><a name="window"></a>%s</h2>' % t('window'))
    out += field_list([v for v, _ in WINDOW] + [0x10054], {**dict(WINDOW), 0x10054: FIELDS[0x10054]}, col)
    out.append('<h2><a name="fields"></a>%s</h2>' % t('fields'))
    out += field_list(sorted(set(FIELDS) - {0x10054}), FIELDS, col)
    out.append('</body></html>\n')
    return '\n'.join(out)


def driver_page(col):
    d = lambda k: DRIVER[k][col]
    out = [HEAD % (LANGS[col], d('title')), '<h1>%s</h1><p>%s</p>' % (d('title'), d('intro'))]
    out.append('<h2><a name="s7"></a>%s</h2><p>%s</p>' % (d('s7'), d('s7text')))
    out += field_list(DRIVER_FIELDS['s7'], DRIVER_TEXT, col)
    out.append('<h2><a name="s5"></a>%s</h2><p>%s</p>' % (d('s5'), d('s5text')))
    out += field_list(DRIVER_FIELDS['s5'], DRIVER_TEXT, col)
    out.append('<h2>%s</h2>' % d('common'))
    out += field_list(DRIVER_FIELDS['common'], DRIVER_TEXT, col)
    out.append('</body></html>\n')
    return '\n'.join(out)


def main():
    menu, strings = read_menu()
    for col, name in enumerate(['korGER.html', 'korENG.html', 'korFRA.html']):
        open(os.path.join(HERE, name), 'w', encoding='utf-8').write(program_page(col, menu, strings))
    for col, name in enumerate(['vexger.html', 'vexeng.html']):
        open(os.path.join(HERE, name), 'w', encoding='utf-8').write(driver_page(col))


if __name__ == '__main__':
    main()
