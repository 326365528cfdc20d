<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ChecksumListImport</name>
    <message>
        <source>the folder it was given in no longer exists</source>
        <translation>der Ordner, in dem sie übergeben wurde, existiert nicht mehr</translation>
    </message>
    <message>
        <source>a file of the launch that handed the list over, which it could not hand over by name</source>
        <translation>eine Datei des Aufrufs, der die Liste übergab, die er nicht mit Namen übergeben konnte</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>„%1 --help“ gibt weitere Informationen.</translation>
    </message>
    <message>
        <source>Usage: </source>
        <translation>Aufruf: </translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>Argumente:</translation>
    </message>
    <message>
        <source>options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Computes the MD5 digests of files and checks them against expected digests.
Each FILE is listed and hashed. When kelVR8 already runs, the files go to
its window and this launch ends.</source>
        <translation>Berechnet die MD5-Prüfsummen von Dateien und vergleicht sie mit erwarteten.
Jede als FILE genannte Datei wird aufgelistet und berechnet. Läuft kelVR8
bereits, gehen die Dateien an sein Fenster, und dieser Aufruf endet.</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe anzeigen und beenden.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Die Version anzeigen und beenden.</translation>
    </message>
    <message>
        <source>Verify each argument as a checksum list, as the &quot;md5sum&quot; button does.</source>
        <translation>Jedes Argument als Prüfsummenliste prüfen, wie es die Schaltfläche „md5sum“ tut.</translation>
    </message>
    <message>
        <source>Take each folder among the FILEs as a drop does: its regular files in all its sub-folders, sorted by path; links to folders are not followed; more than 1,000 files ask first. Without it folders are skipped.</source>
        <translation>Jeden Ordner unter den FILE-Argumenten wie beim Ablegen aufnehmen: seine regulären Dateien in allen Unterordnern, nach Pfad sortiert; Verknüpfungen zu Ordnern werden nicht verfolgt; bei mehr als 1.000 Dateien wird vorher gefragt. Ohne diese Option werden Ordner übersprungen.</translation>
    </message>
    <message>
        <source>A file to hash, or with --check a list to verify.</source>
        <translation>Eine Datei zum Berechnen, mit --check eine zu prüfende Liste.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>option &apos;--check&apos; needs a checksum list</source>
        <translation>Option „--check“ braucht eine Prüfsummenliste</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>MD5 Checksum Tool</source>
        <translation>MD5-Prüfsummenwerkzeug</translation>
    </message>
    <message>
        <source>Compute the MD5 digests of files and check them against expected digests</source>
        <translation>MD5-Prüfsummen von Dateien berechnen und mit erwarteten vergleichen</translation>
    </message>
    <message>
        <source>md5;md5sum;checksum;digest;hash;verify;</source>
        <translation>md5;md5sum;Prüfsumme;Hashwert;Hash;prüfen;</translation>
    </message>
    <message>
        <source>kelVR8 (verify checksum list)</source>
        <translation>kelVR8 (Prüfsummenliste prüfen)</translation>
    </message>
    <message>
        <source>Checksum List Verifier</source>
        <translation>Prüfsummenlisten-Prüfer</translation>
    </message>
    <message>
        <source>Verify the files that a checksum list names</source>
        <translation>Die Dateien prüfen, die eine Prüfsummenliste nennt</translation>
    </message>
    <message>
        <source>Compute checksums with kelVR8</source>
        <translation>Prüfsummen mit kelVR8 berechnen</translation>
    </message>
    <message>
        <source>Verify with kelVR8</source>
        <translation>Mit kelVR8 prüfen</translation>
    </message>
    <message>
        <source>Hash the chosen files, and the files in the chosen folders</source>
        <translation>Die gewählten Dateien berechnen, auch die Dateien in den gewählten Ordnern</translation>
    </message>
    <message>
        <source>Verify the files that the chosen checksum lists name</source>
        <translation>Die Dateien prüfen, die die gewählten Prüfsummenlisten nennen</translation>
    </message>
</context>
<context>
    <name>DropIntake</name>
    <message>
        <source>The drop holds more than %1 files. Add them all to the list?</source>
        <translation>Die abgelegten Elemente enthalten mehr als %1 Dateien. Alle in die Liste aufnehmen?</translation>
    </message>
</context>
<context>
    <name>FileArguments</name>
    <message>
        <source>%1: skipped: %2</source>
        <translation>%1: übersprungen: %2</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>keine solche Datei</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>a folder (-r takes the files in it)</source>
        <translation>ein Ordner (-r nimmt die Dateien darin auf)</translation>
    </message>
    <message>
        <source>more than 1,000 files in the folders, not confirmed</source>
        <translation>mehr als 1.000 Dateien in den Ordnern, nicht bestätigt</translation>
    </message>
    <message>
        <source>no regular file in the folder</source>
        <translation>keine reguläre Datei im Ordner</translation>
    </message>
</context>
<context>
    <name>FileHasher</name>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Keine reguläre Datei</translation>
    </message>
    <message>
        <source>User canceled</source>
        <translation>Vom Benutzer abgebrochen</translation>
    </message>
    <message>
        <source>Cannot start a thread for the run</source>
        <translation>Für den Lauf kann kein Thread gestartet werden</translation>
    </message>
</context>
<context>
    <name>FileListActions</name>
    <message>
        <source>File list actions</source>
        <translation>Aktionen der Dateiliste</translation>
    </message>
    <message>
        <source>Copy &amp;digest</source>
        <translation>&amp;Prüfsumme kopieren</translation>
    </message>
    <message>
        <source>Copy full &amp;path</source>
        <translation>Vollständigen &amp;Pfad kopieren</translation>
    </message>
    <message>
        <source>Copy as &amp;checksum line</source>
        <translation>Als &amp;Prüfsummenzeile kopieren</translation>
    </message>
    <message>
        <source>&amp;Hash again</source>
        <translation>&amp;Erneut berechnen</translation>
    </message>
    <message>
        <source>&amp;Open containing folder</source>
        <translation>Enthaltenden &amp;Ordner öffnen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>E&amp;ntfernen</translation>
    </message>
    <message>
        <source>Remove &amp;all</source>
        <translation>&amp;Alle entfernen</translation>
    </message>
    <message>
        <source>&amp;Show all files</source>
        <translation>Alle Dateien &amp;zeigen</translation>
    </message>
    <message>
        <source>Files are being hashed. Stop and remove all files from the list?</source>
        <translation>Dateien werden gerade berechnet. Anhalten und alle Dateien aus der Liste entfernen?</translation>
    </message>
    <message>
        <source>Cannot open the folder of &quot;%1&quot;.</source>
        <translation>Der Ordner von „%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Copy sho&amp;wn rows as checksum lines</source>
        <translation>Angezeigte Zeilen als Prüfsummenzeilen &amp;kopieren</translation>
    </message>
    <message>
        <source>Sa&amp;ve report…</source>
        <translation>&amp;Bericht speichern…</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>Text report (*.txt)</source>
        <translation>Textbericht (*.txt)</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
</context>
<context>
    <name>FileListModel</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>MD5</source>
        <translation>MD5</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleich</translation>
    </message>
    <message>
        <source>Digest</source>
        <translation>Prüfsumme</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
</context>
<context>
    <name>GraphicalSession</name>
    <message>
        <source>the platform plugin &quot;%1&quot; is not installed</source>
        <translation>das Plattform-Plugin „%1“ ist nicht installiert</translation>
    </message>
    <message>
        <source>the platform plugin &quot;%1&quot; is not installed (Debian: the package %2)</source>
        <translation>das Plattform-Plugin „%1“ ist nicht installiert (Debian: das Paket %2)</translation>
    </message>
    <message>
        <source>kelVR8 needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>kelVR8 braucht eine grafische Sitzung: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt</translation>
    </message>
    <message>
        <source>kelVR8 needs a graphical session: the platform could not start</source>
        <translation>kelVR8 braucht eine grafische Sitzung: die Plattform konnte nicht starten</translation>
    </message>
</context>
<context>
    <name>Handoff</name>
    <message>
        <source>a file that only the launch that handed the list over could open (deleted, or out of reach by name)</source>
        <translation>eine Datei, die nur der Aufruf öffnen konnte, der die Liste übergab (gelöscht oder mit Namen nicht erreichbar)</translation>
    </message>
    <message>
        <source>a pipe or a terminal of the launch that handed the list over, which only it could read</source>
        <translation>eine Pipe oder ein Terminal des Aufrufs, der die Liste übergab, die nur er lesen konnte</translation>
    </message>
    <message>
        <source>no such file for the launch that handed the list over</source>
        <translation>keine solche Datei für den Aufruf, der die Liste übergab</translation>
    </message>
    <message>
        <source>%1: %2 names that only this launch can resolve do not fit in the hand-off; their lines are not checked</source>
        <translation>%1: %2 Namen, die nur dieser Aufruf auflösen kann, passen nicht in die Übergabe; ihre Zeilen werden nicht geprüft</translation>
    </message>
    <message>
        <source>%1: its path from the root is longer than the system takes (%2 bytes); not handed over</source>
        <translation>%1: sein Pfad ab der Wurzel ist länger, als das System annimmt (%2 Bytes); nicht übergeben</translation>
    </message>
    <message>
        <source>%1: a relative name, and the folder it is relative to cannot be told (removed?); not handed over</source>
        <translation>%1: ein relativer Name, und der Ordner, auf den er sich bezieht, ist nicht feststellbar (entfernt?); nicht übergeben</translation>
    </message>
    <message>
        <source>%1; not handed over:</source>
        <translation>%1; nicht übergeben:</translation>
    </message>
    <message>
        <source>%1: not a file the running window can open (a pipe or a terminal of this launch); not handed over</source>
        <translation>%1: keine Datei, die das laufende Fenster öffnen kann (eine Pipe oder ein Terminal dieses Aufrufs); nicht übergeben</translation>
    </message>
    <message>
        <source>%1: a file that only this launch can open (deleted, or out of reach by name); not handed over</source>
        <translation>%1: eine Datei, die nur dieser Aufruf öffnen kann (gelöscht oder über ihren Namen nicht erreichbar); nicht übergeben</translation>
    </message>
    <message>
        <source>%1: path too long to hand over</source>
        <translation>%1: Pfad zu lang zum Übergeben</translation>
    </message>
    <message>
        <source>the running instance did not answer</source>
        <translation>die laufende Instanz hat nicht geantwortet</translation>
    </message>
    <message>
        <source>no running instance answered</source>
        <translation>keine laufende Instanz hat geantwortet</translation>
    </message>
    <message>
        <source>the running window sees other files (another mount namespace)</source>
        <translation>das laufende Fenster sieht andere Dateien (ein anderer Mount-Namensraum)</translation>
    </message>
    <message>
        <source>the socket&apos;s listener is not a window of this user</source>
        <translation>der Empfänger am Socket ist kein Fenster dieses Benutzers</translation>
    </message>
</context>
<context>
    <name>ListFile</name>
    <message>
        <source>Cannot read file &quot;%1&quot;. It is too large for a checksum list (%2 bytes; the limit is %3).</source>
        <translation>Datei „%1“ kann nicht gelesen werden. Sie ist zu groß für eine Prüfsummenliste (%2 Bytes; die Grenze liegt bei %3).</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. Not a regular file</source>
        <translation>Datei „%1“ kann nicht geöffnet werden. Keine reguläre Datei</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht gelesen werden. %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. It exists and is not a regular file.</source>
        <translation>Datei „%1“ kann nicht angelegt werden. Sie existiert und ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht geschrieben werden. %2</translation>
    </message>
</context>
<context>
    <name>Metainfo</name>
    <message>
        <source>Compute MD5 digests of files and check them against expected digests</source>
        <translation>MD5-Prüfsummen von Dateien berechnen und mit erwarteten vergleichen</translation>
    </message>
    <message>
        <source>kelVR8 computes the MD5 digest of files and checks them against expected digests. It keeps a list of files with a status for each: pending, match, no match or error.</source>
        <translation>kelVR8 berechnet die MD5-Prüfsumme von Dateien und vergleicht sie mit erwarteten Prüfsummen. Es führt eine Liste der Dateien mit einem Status für jede: ausstehend, stimmt überein, stimmt nicht überein oder Fehler.</translation>
    </message>
    <message>
        <source>Hash one file or a queue of files, with progress and Cancel</source>
        <translation>Eine Datei oder eine Warteschlange von Dateien berechnen, mit Fortschritt und Abbrechen</translation>
    </message>
    <message>
        <source>Compare a digest with a pasted reference, character by character</source>
        <translation>Eine Prüfsumme Zeichen für Zeichen mit einer eingefügten Referenz vergleichen</translation>
    </message>
    <message>
        <source>Verify whole checksum lists as md5sum writes them (.md5sum, .md5, MD5SUMS)</source>
        <translation>Ganze Prüfsummenlisten prüfen, wie md5sum sie schreibt (.md5sum, .md5, MD5SUMS)</translation>
    </message>
    <message>
        <source>Write such lists from the computed digests, to the clipboard or a file</source>
        <translation>Solche Listen aus den berechneten Prüfsummen schreiben, in die Zwischenablage oder eine Datei</translation>
    </message>
    <message>
        <source>Keep to one window: later launches hand their files to it</source>
        <translation>Bei einem Fenster bleiben: spätere Aufrufe übergeben ihm ihre Dateien</translation>
    </message>
    <message>
        <source>Opening a checksum list from the file manager verifies it; opening any other file with kelVR8 hashes it.</source>
        <translation>Eine Prüfsummenliste, die im Dateimanager geöffnet wird, wird geprüft; jede andere Datei, die mit kelVR8 geöffnet wird, wird berechnet.</translation>
    </message>
    <message>
        <source>The main window with a verified checksum list</source>
        <translation>Das Hauptfenster mit einer geprüften Prüfsummenliste</translation>
    </message>
    <message>
        <source>The same window in a dark colour scheme</source>
        <translation>Dasselbe Fenster in einem dunklen Farbschema</translation>
    </message>
    <message>
        <source>Command-line options, verifying checksum lists from the file manager while other files opened with kelVR8 are hashed, file names that are not UTF-8, and desktop integration.</source>
        <translation>Befehlszeilenoptionen, Prüfen von Prüfsummenlisten aus dem Dateimanager, während andere mit kelVR8 geöffnete Dateien berechnet werden, Dateinamen, die kein UTF-8 sind, und Einbindung in die Arbeitsumgebung.</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
</context>
<context>
    <name>QueueStatus</name>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>Keine Dateien</translation>
    </message>
    <message>
        <source>file %1 of %2</source>
        <translation>Datei %1 von %2</translation>
    </message>
    <message>
        <source>%1 done</source>
        <translation>%1 erledigt</translation>
    </message>
    <message>
        <source>%1 of about %2</source>
        <translation>%1 von etwa %2</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>; </source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1 match</source>
        <comment>one</comment>
        <translation>%1 Treffer</translation>
    </message>
    <message>
        <source>%1 match</source>
        <comment>many</comment>
        <translation>%1 Treffer</translation>
    </message>
    <message>
        <source>%1 no match</source>
        <comment>one</comment>
        <translation>%1 abweichend</translation>
    </message>
    <message>
        <source>%1 no match</source>
        <comment>many</comment>
        <translation>%1 abweichend</translation>
    </message>
    <message>
        <source>%1 error</source>
        <comment>one</comment>
        <translation>%1 Fehler</translation>
    </message>
    <message>
        <source>%1 errors</source>
        <comment>many</comment>
        <translation>%1 Fehler</translation>
    </message>
    <message>
        <source>%1 pending</source>
        <comment>one</comment>
        <translation>%1 ausstehend</translation>
    </message>
    <message>
        <source>%1 pending</source>
        <comment>many</comment>
        <translation>%1 ausstehend</translation>
    </message>
    <message>
        <source>%1 line not understood</source>
        <comment>one</comment>
        <translation>%1 Zeile nicht verstanden</translation>
    </message>
    <message>
        <source>%1 lines not understood</source>
        <comment>many</comment>
        <translation>%1 Zeilen nicht verstanden</translation>
    </message>
    <message>
        <source>%1 not compared</source>
        <comment>one</comment>
        <translation>%1 nicht verglichen</translation>
    </message>
    <message>
        <source>%1 not compared</source>
        <comment>many</comment>
        <translation>%1 nicht verglichen</translation>
    </message>
    <message>
        <source> (%1 is not checked)</source>
        <translation> (%1 wird nicht geprüft)</translation>
    </message>
    <message>
        <source> (%1 and %2 are not checked)</source>
        <translation> (%1 und %2 werden nicht geprüft)</translation>
    </message>
    <message>
        <source>%1 line not checked: name too long</source>
        <comment>one</comment>
        <translation>%1 Zeile nicht geprüft: Name zu lang</translation>
    </message>
    <message>
        <source>%1 lines not checked: name too long</source>
        <comment>many</comment>
        <translation>%1 Zeilen nicht geprüft: Name zu lang</translation>
    </message>
    <message>
        <source>%1 line not checked: after a NUL byte</source>
        <comment>one</comment>
        <translation>%1 Zeile nicht geprüft: nach einem NUL-Byte</translation>
    </message>
    <message>
        <source>%1 lines not checked: after a NUL byte</source>
        <comment>many</comment>
        <translation>%1 Zeilen nicht geprüft: nach einem NUL-Byte</translation>
    </message>
    <message>
        <source>not read whole: out of memory</source>
        <translation>nicht ganz gelesen: kein Speicher mehr</translation>
    </message>
    <message>
        <source>%1 canceled</source>
        <comment>one</comment>
        <translation>%1 abgebrochen</translation>
    </message>
    <message>
        <source>%1 canceled</source>
        <comment>many</comment>
        <translation>%1 abgebrochen</translation>
    </message>
    <message>
        <source>%1 failure</source>
        <comment>one</comment>
        <translation>%1 Fehlschlag</translation>
    </message>
    <message>
        <source>%1 failures</source>
        <comment>many</comment>
        <translation>%1 Fehlschläge</translation>
    </message>
    <message>
        <source>%1 % – %2 of %3</source>
        <translation>%1 % – %2 von %3</translation>
    </message>
    <message>
        <source>%1: no checksum lines found</source>
        <translation>%1: keine Prüfsummenzeilen gefunden</translation>
    </message>
    <message>
        <source>%1 by its digests</source>
        <translation>%1 nach den Prüfsummen</translation>
    </message>
    <message>
        <source>%1 by its digests&apos; length, which no file gave in another kind</source>
        <translation>%1 nach der Länge der Prüfsummen, die keine Datei in einer anderen Art ergab</translation>
    </message>
</context>
<context>
    <name>QueueStatusBar</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Queue progress</source>
        <translation>Fortschritt der Warteschlange</translation>
    </message>
    <message>
        <source>List summary</source>
        <translation>Ergebnis der Liste</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>%1: a named pipe, not a checksum list file</source>
        <translation>%1: eine benannte Pipe, keine Prüfsummenlisten-Datei</translation>
    </message>
    <message>
        <source>%1: a folder, not a checksum list file</source>
        <translation>%1: ein Ordner, keine Prüfsummenlisten-Datei</translation>
    </message>
    <message>
        <source>%1: not a regular file, so no checksum list</source>
        <translation>%1: keine reguläre Datei, also keine Prüfsummenliste</translation>
    </message>
    <message>
        <source>the folders hold more than %1 files, and asking whether to add them all needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); nothing handed over</source>
        <translation>die Ordner enthalten mehr als %1 Dateien, und die Frage, ob alle hinzugefügt werden sollen, braucht eine grafische Sitzung (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt); nichts übergeben</translation>
    </message>
    <message>
        <source>too few file descriptors to open the window: %1 free, %2 needed (see ulimit -n)</source>
        <translation>zu wenige Dateideskriptoren, um das Fenster zu öffnen: %1 frei, %2 nötig (siehe ulimit -n)</translation>
    </message>
    <message>
        <source>The folders hold more than %1 files. Add them all to the list?</source>
        <translation>Die Ordner enthalten mehr als %1 Dateien. Alle zur Liste hinzufügen?</translation>
    </message>
    <message>
        <source>%1: no such checksum list</source>
        <translation>%1: keine solche Prüfsummenliste</translation>
    </message>
    <message>
        <source>the window program %1 cannot be started: %2</source>
        <translation>das Fensterprogramm %1 lässt sich nicht starten: %2</translation>
    </message>
    <message>
        <source>not enough memory to start the window&apos;s threads (see ulimit -v)</source>
        <translation>zu wenig Speicher, um die Threads des Fensters zu starten (siehe ulimit -v)</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>Abweichend</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Übereinstimmung</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>StatusCounts</name>
    <message>
        <source>File counts</source>
        <translation>Anzahl der Dateien</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Alle zeigen</translation>
    </message>
    <message>
        <source>Show every file of the list</source>
        <translation>Jede Datei der Liste zeigen</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>Keine Dateien</translation>
    </message>
    <message>
        <source>Only these are shown; choose again to show every file</source>
        <translation>Nur diese werden gezeigt; erneut wählen, um alle Dateien zu zeigen</translation>
    </message>
    <message>
        <source>Show only these files</source>
        <translation>Nur diese Dateien zeigen</translation>
    </message>
    <message>
        <source>Showing %1 of %2</source>
        <translation>%1 von %2 gezeigt</translation>
    </message>
</context>
<context>
    <name>TAboutForm</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>Copyright and licence</source>
        <translation>Copyright und Lizenz</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Out of memory while reading the checksum list &quot;%1&quot;: it was not read whole. The %2 entries taken from it so far stay in the list.</source>
        <translation>Kein Speicher mehr beim Lesen der Prüfsummenliste „%1“: Sie wurde nicht ganz gelesen. Die %2 bisher aus ihr übernommenen Einträge bleiben in der Liste.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Select a file</source>
        <translation>Datei auswählen</translation>
    </message>
    <message>
        <source>File MD5</source>
        <translation>MD5 der Datei</translation>
    </message>
    <message>
        <source>Compare with</source>
        <translation>Vergleichen mit</translation>
    </message>
    <message>
        <source>&amp;Compare with</source>
        <translation>&amp;Vergleichen mit</translation>
    </message>
    <message>
        <source>Result of compare</source>
        <translation>Ergebnis des Vergleichs</translation>
    </message>
    <message>
        <source>md5</source>
        <translation>md5</translation>
    </message>
    <message>
        <source>C</source>
        <translation>K</translation>
    </message>
    <message>
        <source>Copy to Clipboard</source>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>I</source>
        <translation>E</translation>
    </message>
    <message>
        <source>Insert from Clipboard</source>
        <translation>Aus der Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>md5 list</source>
        <translation>md5-Liste</translation>
    </message>
    <message>
        <source>about</source>
        <translation>über</translation>
    </message>
    <message>
        <source>md5sum</source>
        <translation>md5sum</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Zip Files (*.zip;*.tar;*.gz;*.rar)</source>
        <translation>Archive (*.zip;*.tar;*.gz;*.rar)</translation>
    </message>
    <message>
        <source>md5sum file</source>
        <translation>md5sum-Datei</translation>
    </message>
    <message>
        <source>md5sum (*.md5sum)</source>
        <translation>md5sum (*.md5sum)</translation>
    </message>
    <message>
        <source>md5 (*.md5)</source>
        <translation>md5 (*.md5)</translation>
    </message>
    <message>
        <source>SHA, BLAKE2b (*.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.sha*sum *.b2 *.b2sum *SUMS *SUMS.txt)</source>
        <translation>SHA, BLAKE2b (*.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.sha*sum *.b2 *.b2sum *SUMS *SUMS.txt)</translation>
    </message>
    <message>
        <source>BLAKE3, SHA-3, SFV, xxHash (*.b3 *.blake3 *.sha3-224 *.sha3-256 *.sha3-384 *.sha3-512 *.sfv *.xxh32 *.xxh64 *.xxh *.xxh3 *.xxh128)</source>
        <translation>BLAKE3, SHA-3, SFV, xxHash (*.b3 *.blake3 *.sha3-224 *.sha3-256 *.sha3-384 *.sha3-512 *.sfv *.xxh32 *.xxh64 *.xxh *.xxh3 *.xxh128)</translation>
    </message>
    <message>
        <source>File %1</source>
        <translation>%1 der Datei</translation>
    </message>
    <message>
        <source>Kind compared</source>
        <translation>Verglichene Art</translation>
    </message>
    <message>
        <source>matches as %1</source>
        <translation>stimmt als %1 überein</translation>
    </message>
    <message>
        <source>comparing with %1…</source>
        <translation>Vergleich mit %1…</translation>
    </message>
    <message>
        <source>no kind of %1 digits matches; shown as %2</source>
        <translation>keine Art mit %1 Ziffern stimmt überein; gezeigt als %2</translation>
    </message>
    <message>
        <source>comparing with %1… (%2 %)</source>
        <translation>Vergleich mit %1… (%2 %)</translation>
    </message>
</context>
<context>
    <name>TProgressForm</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Gelesen</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
</context>
<context>
    <name>Tmd5filelist</name>
    <message>
        <source>md5 file list</source>
        <translation>md5-Dateiliste</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Display Options</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>No path</source>
        <translation>Ohne Pfad</translation>
    </message>
    <message>
        <source>Include last folder</source>
        <translation>Mit letztem Ordner</translation>
    </message>
    <message>
        <source>based on path</source>
        <translation>relativ zum Pfad</translation>
    </message>
    <message>
        <source>Base path</source>
        <translation>Basispfad</translation>
    </message>
    <message>
        <source>Choose the base path</source>
        <translation>Basispfad wählen</translation>
    </message>
    <message>
        <source>&amp;MD5 Upper Case</source>
        <translation>&amp;MD5 in Großbuchstaben</translation>
    </message>
    <message>
        <source>MD5 Upper Case</source>
        <translation>MD5 in Großbuchstaben</translation>
    </message>
    <message>
        <source>C&amp;lipboard</source>
        <translation>&amp;Zwischenablage</translation>
    </message>
    <message>
        <source>Clipboard</source>
        <translation>Zwischenablage</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Save to ...</source>
        <translation>&amp;Speichern unter ...</translation>
    </message>
    <message>
        <source>Save to ...</source>
        <translation>Speichern unter ...</translation>
    </message>
    <message>
        <source>Choose a directory:</source>
        <translation>Ordner wählen:</translation>
    </message>
    <message>
        <source>md5sum Files (*.md5sum)</source>
        <translation>md5sum-Dateien (*.md5sum)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
</context>
</TS>
