<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DropIntake</name>
    <message>
        <source>The drop holds more than %1 files. Add them all to the list?</source>
        <translation>Die abgelegten Elemente enthalten mehr als %1 Dateien. Alle in die Liste aufnehmen?</translation>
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
        <source>The folders hold more than %1 files. Add them all to the list?</source>
        <translation>Die Ordner enthalten mehr als %1 Dateien. Alle zur Liste hinzufügen?</translation>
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
