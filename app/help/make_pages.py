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
 'start': ('Erste Schritte', 'First steps', 'Premiers pas'),
 'steps': ((
  'Projekt &gt; Assistent \'Neues Projekt\': Namen eingeben, als Treiber den simulierten S7- oder S5-Treiber wählen, Adressen der Signale eingeben (z. B. E 0.0, MW 10) und fertigstellen.',
  'Erfassung &gt; Erfassung starten (F5): die Signale laufen im Onlinefenster ein. Erfassung stoppen (F6) beendet die Aufzeichnung und schreibt die Signaldatei.',
  'Ansehen: mit Zoom, Cursor und Markern die Signaldatei untersuchen; Zeitdifferenz misst zwischen zwei Stellen; die Suche findet Bitmuster, Flanken, Trigger und Zeiten.',
  'Exportieren: Signaldatei &gt; Exportieren schreibt die Werte als CSV-Text, Bild oder HTML. Zuletzt geöffnete Dateien und Projekte stehen unten in den Menüs.'), (
  'Project &gt; \'New project\' wizard: enter a name, choose the simulated S7 or S5 driver, enter the signals\' addresses (e.g. I 0.0, MW 10) and finish.',
  'Recording &gt; Start recording (F5): the signals come into the online window. Stop recording (F6) ends the recording and writes the signal file.',
  'Look: zoom, cursor and markers show the signal file; the time difference measures between two places; the searches find bit patterns, edges, triggers and times.',
  'Export: Signal file &gt; Export writes the values as CSV text, a picture or HTML. Recently opened files and projects are listed at the bottom of the menus.'), (
  'Projet &gt; Assistant \'Nouveau projet\' : saisir un nom, choisir le pilote S7 ou S5 simulé, saisir les adresses des signaux (p. ex. E 0.0, MW 10) et terminer.',
  'Acquisition &gt; Démarrer l\'acquisition (F5) : les signaux arrivent dans la fenêtre en ligne. Arrêter l\'acquisition (F6) termine l\'enregistrement et écrit le fichier de signaux.',
  'Regarder : zoom, curseur et marqueurs montrent le fichier de signaux ; la différence de temps mesure entre deux endroits ; les recherches trouvent motifs de bits, fronts, déclencheurs et heures.',
  'Exporter : Fichier de signaux &gt; Exporter écrit les valeurs en texte CSV, en image ou en HTML. Les fichiers et projets ouverts récemment figurent en bas des menus.')),
 'menus': ('Menübefehle', 'Menu commands', 'Commandes des menus'),
 'dialogs': ('Dialoge', 'Dialogs', 'Boîtes de dialogue'),
 'fields': ('Felder und Schaltflächen', 'Fields and buttons', 'Champs et boutons'),
 'window': ('Signalfenster', 'Signal window', 'Fenêtre de signaux'),
 'recent': ('Öffnet einen der zuletzt benutzten Einträge.', 'Opens one of the entries used last.', 'Ouvre une des dernières entrées utilisées.'),
}

# Dialogs: (anchors, title, what it is for, fields (popup ids) shown in it).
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
  ('Bedingungen, die eine Aufzeichnung auslösen, mit Vor- und Nachlaufzeit.', 'Conditions that set off a recording, with times before and after.', 'Conditions qui déclenchent un enregistrement, avec durées avant et après.'),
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
 ([0x0], ('Verzeichnisse', 'Folders', 'Dossiers'),
  ('Der Dialog Optionen &gt; Verzeichnisse: wie die Seite der Optionen.', 'The dialog Options &gt; Folders: as the options page.', 'La boîte Options &gt; Dossiers : comme la page des options.'),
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
 0x10076: ('Vorlaufzeit: aufgezeichnet vor dem Trigger.', 'Time before: recorded ahead of the trigger.', 'Durée avant : enregistrée avant le déclencheur.'),
 0x10077: ('Nachlaufzeit: aufgezeichnet nach dem Trigger.', 'Time after: recorded after the trigger.', 'Durée après : enregistrée après le déclencheur.'),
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
 (65843, ('Zoom der Zeitachse.', 'Zoom of the time axis.', 'Zoom de l\'axe du temps.')),
 (65844, ('Zeit am Cursor.', 'The time at the cursor.', 'L\'heure au curseur.')),
 (65845, ('Blättert in der Zeit.', 'Pages through time.', 'Fait défiler le temps.')),
 (65846, ('Springt zum Anfang oder Ende.', 'Jumps to the start or end.', 'Saute au début ou à la fin.')),
 (65847, ('Namen der Signale.', 'The signals\' names.', 'Les noms des signaux.')),
 (65848, ('Werte am Cursor.', 'The values at the cursor.', 'Les valeurs au curseur.')),
 (65849, ('Abtastpunkte.', 'Sample points.', 'Points d\'échantillonnage.')),
 (65856, ('Marker.', 'Markers.', 'Marqueurs.')),
]

DRIVER = {  # vexger (de) and vexeng (en)
 'title': ('Hilfe zu den Treibern', 'Driver help'),
 'intro': ('Die Einstellungen der Treiber S7 (brisel) und S5 (marvot), geöffnet mit "Einstellungen..." auf der Treiberseite des Projekts oder "Eigenschaften..." in der SPS-Ankopplung.',
           'The settings of the S7 (brisel) and S5 (marvot) drivers, opened with "Settings..." on the project\'s driver page or "Properties..." in the PLC connection.'),
 's7': ('S7-Treiber', 'S7 driver'),
 's7text': ('Verbindung über MPI zu einer S7; die simulierte Steuerung antwortet ohne Hardware.',
            'Connection over MPI to an S7; the simulated PLC answers without hardware.'),
 's5': ('S5-Treiber', 'S5 driver'),
 's5text': ('Verbindung über eine serielle Schnittstelle zu einer S5.', 'Connection over a serial port to an S5.'),
 'common': ('Gemeinsame Felder', 'Common fields', ''),
}
DRIVER_FIELDS = {
 's7': [0x10127, 0x10128, 0x10129, 0x10130],
 's5': [0x10120, 0x10123, 0x10124, 0x10125],
 'common': [0x10121, 0x10122, 0x10100, 0x10101],
}
DRIVER_TEXT = {
 0x10120: ('Die serielle Schnittstelle.', 'The serial port.'),
 0x10121: ('Zeitstempel: Intervall oder zyklusgenau.', 'Time stamps: at an interval or cycle-exact.'),
 0x10122: ('Das Abtastintervall.', 'The scan interval.'),
 0x10123: ('Zyklusgenau: jeder Zyklus der Steuerung wird erfasst.', 'Cycle-exact: every PLC cycle is recorded.'),
 0x10124: ('Sicherheitsstopp der Steuerung.', 'The PLC\'s safety stop.'),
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
    out.append('<h2><a name="start"></a>%s</h2><ol>' % t('start'))
    out += ['<li>%s</li>' % s for s in T['steps'][col]]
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
            out.append('<p>' + ', '.join('<a href="#%s">%s</a>' % (anchor(v), FIELDS[v][col].rstrip('.')) for v in ids) + '</p>')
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
