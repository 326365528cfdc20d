<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ChecksumListImport</name>
    <message>
        <source>the folder it was given in no longer exists</source>
        <translation>le dossier où elle a été donnée n’existe plus</translation>
    </message>
    <message>
        <source>a file of the launch that handed the list over, which it could not hand over by name</source>
        <translation>un fichier du lancement qui a transmis la liste, qu’il n’a pas pu transmettre par son nom</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Essayez «&#xa0;%1 --help&#xa0;» pour plus d’informations.</translation>
    </message>
    <message>
        <source>Usage: </source>
        <translation>Utilisation&#xa0;: </translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Options&#xa0;:</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>Arguments&#xa0;:</translation>
    </message>
    <message>
        <source>options</source>
        <translation>options</translation>
    </message>
    <message>
        <source>Computes the MD5 digests of files and checks them against expected digests.
Each FILE is listed and hashed. When kelVR8 already runs, the files go to
its window and this launch ends.</source>
        <translation>Calcule les sommes MD5 de fichiers et les compare aux sommes attendues.
Chaque FILE est listé et calculé. Si kelVR8 tourne déjà, les fichiers vont
à sa fenêtre et ce lancement se termine.</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Afficher cette aide et quitter.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Afficher la version et quitter.</translation>
    </message>
    <message>
        <source>Verify each argument as a checksum list, as the &quot;md5sum&quot; button does.</source>
        <translation>Vérifier chaque argument comme liste de sommes de contrôle, comme le fait le bouton «&#xa0;md5sum&#xa0;».</translation>
    </message>
    <message>
        <source>Take each folder among the FILEs as a drop does: its regular files in all its sub-folders, sorted by path; links to folders are not followed; more than 1,000 files ask first. Without it folders are skipped.</source>
        <translation>Prendre chaque dossier parmi les FILE comme un dépôt&#xa0;: ses fichiers ordinaires dans tous ses sous-dossiers, triés par chemin&#xa0;; les liens vers des dossiers ne sont pas suivis&#xa0;; au-delà de 1&#xa0;000 fichiers, une question est posée. Sans cette option, les dossiers sont ignorés.</translation>
    </message>
    <message>
        <source>A file to hash, or with --check a list to verify.</source>
        <translation>Un fichier à calculer, ou avec --check une liste à vérifier.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option inconnue «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>option &apos;--check&apos; needs a checksum list</source>
        <translation>l’option «&#xa0;--check&#xa0;» demande une liste de sommes de contrôle</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>MD5 Checksum Tool</source>
        <translation>Outil de sommes de contrôle MD5</translation>
    </message>
    <message>
        <source>Compute the MD5 digests of files and check them against expected digests</source>
        <translation>Calculer les sommes MD5 de fichiers et les comparer aux sommes attendues</translation>
    </message>
    <message>
        <source>md5;md5sum;checksum;digest;hash;verify;</source>
        <translation>md5;md5sum;somme de contrôle;empreinte;hachage;vérifier;</translation>
    </message>
    <message>
        <source>kelVR8 (verify checksum list)</source>
        <translation>kelVR8 (vérifier une liste de sommes de contrôle)</translation>
    </message>
    <message>
        <source>Checksum List Verifier</source>
        <translation>Vérificateur de listes de sommes de contrôle</translation>
    </message>
    <message>
        <source>Verify the files that a checksum list names</source>
        <translation>Vérifier les fichiers que nomme une liste de sommes de contrôle</translation>
    </message>
    <message>
        <source>Compute checksums with kelVR8</source>
        <translation>Calculer les sommes de contrôle avec kelVR8</translation>
    </message>
    <message>
        <source>Verify with kelVR8</source>
        <translation>Vérifier avec kelVR8</translation>
    </message>
    <message>
        <source>Hash the chosen files, and the files in the chosen folders</source>
        <translation>Calculer les fichiers choisis, et les fichiers des dossiers choisis</translation>
    </message>
    <message>
        <source>Verify the files that the chosen checksum lists name</source>
        <translation>Vérifier les fichiers que nomment les listes de sommes de contrôle choisies</translation>
    </message>
</context>
<context>
    <name>DropIntake</name>
    <message>
        <source>The drop holds more than %1 files. Add them all to the list?</source>
        <translation>Le dépôt contient plus de %1 fichiers. Les ajouter tous à la liste&#xa0;?</translation>
    </message>
</context>
<context>
    <name>FileArguments</name>
    <message>
        <source>%1: skipped: %2</source>
        <translation>%1&#xa0;: ignoré&#xa0;: %2</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>fichier introuvable</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>a folder (-r takes the files in it)</source>
        <translation>un dossier (-r prend les fichiers qu’il contient)</translation>
    </message>
    <message>
        <source>more than 1,000 files in the folders, not confirmed</source>
        <translation>plus de 1&#xa0;000 fichiers dans les dossiers, non confirmé</translation>
    </message>
    <message>
        <source>no regular file in the folder</source>
        <translation>aucun fichier ordinaire dans le dossier</translation>
    </message>
</context>
<context>
    <name>FileHasher</name>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Impossible d’ouvrir le fichier «&#xa0;%1&#xa0;». %2</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Ce n’est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>User canceled</source>
        <translation>Annulé par l’utilisateur</translation>
    </message>
    <message>
        <source>Cannot start a thread for the run</source>
        <translation>Impossible de démarrer un fil d’exécution pour le calcul</translation>
    </message>
</context>
<context>
    <name>FileListActions</name>
    <message>
        <source>File list actions</source>
        <translation>Actions de la liste de fichiers</translation>
    </message>
    <message>
        <source>Copy &amp;digest</source>
        <translation>Copier l’&amp;empreinte</translation>
    </message>
    <message>
        <source>Copy full &amp;path</source>
        <translation>Copier le &amp;chemin complet</translation>
    </message>
    <message>
        <source>Copy as &amp;checksum line</source>
        <translation>Copier comme &amp;ligne de somme de contrôle</translation>
    </message>
    <message>
        <source>&amp;Hash again</source>
        <translation>&amp;Recalculer</translation>
    </message>
    <message>
        <source>&amp;Open containing folder</source>
        <translation>&amp;Ouvrir le dossier parent</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>Re&amp;tirer</translation>
    </message>
    <message>
        <source>Remove &amp;all</source>
        <translation>Retirer &amp;tout</translation>
    </message>
    <message>
        <source>&amp;Show all files</source>
        <translation>&amp;Afficher tous les fichiers</translation>
    </message>
    <message>
        <source>Files are being hashed. Stop and remove all files from the list?</source>
        <translation>Des fichiers sont en cours de calcul. Arrêter et retirer tous les fichiers de la liste ?</translation>
    </message>
    <message>
        <source>Cannot open the folder of &quot;%1&quot;.</source>
        <translation>Impossible d’ouvrir le dossier de « %1 ».</translation>
    </message>
    <message>
        <source>Copy sho&amp;wn rows as checksum lines</source>
        <translation>Copier les lignes &amp;visibles comme sommes de contrôle</translation>
    </message>
    <message>
        <source>Sa&amp;ve report…</source>
        <translation>Enre&amp;gistrer un rapport…</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Enregistrer un rapport</translation>
    </message>
    <message>
        <source>Text report (*.txt)</source>
        <translation>Rapport texte (*.txt)</translation>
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
        <translation>Fichier</translation>
    </message>
    <message>
        <source>MD5</source>
        <translation>MD5</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Comparaison</translation>
    </message>
    <message>
        <source>Digest</source>
        <translation>Empreinte</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
</context>
<context>
    <name>GraphicalSession</name>
    <message>
        <source>the platform plugin &quot;%1&quot; is not installed</source>
        <translation>le module de plateforme «&#xa0;%1&#xa0;» n’est pas installé</translation>
    </message>
    <message>
        <source>the platform plugin &quot;%1&quot; is not installed (Debian: the package %2)</source>
        <translation>le module de plateforme «&#xa0;%1&#xa0;» n’est pas installé (Debian&#xa0;: le paquet %2)</translation>
    </message>
    <message>
        <source>kelVR8 needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>kelVR8 a besoin d’une session graphique&#xa0;: ni DISPLAY ni WAYLAND_DISPLAY n’est défini</translation>
    </message>
    <message>
        <source>kelVR8 needs a graphical session: the platform could not start</source>
        <translation>kelVR8 a besoin d’une session graphique&#xa0;: la plateforme n’a pas pu démarrer</translation>
    </message>
</context>
<context>
    <name>Handoff</name>
    <message>
        <source>a file that only the launch that handed the list over could open (deleted, or out of reach by name)</source>
        <translation>un fichier que seul le lancement qui a transmis la liste pouvait ouvrir (supprimé, ou hors de portée par son nom)</translation>
    </message>
    <message>
        <source>a pipe or a terminal of the launch that handed the list over, which only it could read</source>
        <translation>un tube ou un terminal du lancement qui a transmis la liste, que lui seul pouvait lire</translation>
    </message>
    <message>
        <source>no such file for the launch that handed the list over</source>
        <translation>pas de tel fichier pour le lancement qui a transmis la liste</translation>
    </message>
    <message>
        <source>%1: %2 names that only this launch can resolve do not fit in the hand-off; their lines are not checked</source>
        <translation>%1 : %2 noms que seul ce lancement peut résoudre ne tiennent pas dans la transmission ; leurs lignes ne sont pas vérifiées</translation>
    </message>
    <message>
        <source>%1: its path from the root is longer than the system takes (%2 bytes); not handed over</source>
        <translation>%1 : son chemin depuis la racine est plus long que ce que le système accepte (%2 octets) ; non transmis</translation>
    </message>
    <message>
        <source>%1: a relative name, and the folder it is relative to cannot be told (removed?); not handed over</source>
        <translation>%1 : un nom relatif, et le dossier auquel il se rapporte est introuvable (supprimé ?) ; non transmis</translation>
    </message>
    <message>
        <source>%1; not handed over:</source>
        <translation>%1&#xa0;; non transmis&#xa0;:</translation>
    </message>
    <message>
        <source>%1: not a file the running window can open (a pipe or a terminal of this launch); not handed over</source>
        <translation>%1&#xa0;: pas un fichier que la fenêtre en cours peut ouvrir (un tube ou un terminal de ce lancement)&#xa0;; non transmis</translation>
    </message>
    <message>
        <source>%1: a file that only this launch can open (deleted, or out of reach by name); not handed over</source>
        <translation>%1&#xa0;: un fichier que seul ce lancement peut ouvrir (supprimé, ou hors d’atteinte par son nom)&#xa0;; non transmis</translation>
    </message>
    <message>
        <source>%1: path too long to hand over</source>
        <translation>%1&#xa0;: chemin trop long pour être transmis</translation>
    </message>
    <message>
        <source>the running instance did not answer</source>
        <translation>l’instance en cours n’a pas répondu</translation>
    </message>
    <message>
        <source>no running instance answered</source>
        <translation>aucune instance en cours n’a répondu</translation>
    </message>
    <message>
        <source>the running window sees other files (another mount namespace)</source>
        <translation>la fenêtre ouverte voit d&apos;autres fichiers (un autre espace de noms de montage)</translation>
    </message>
    <message>
        <source>the socket&apos;s listener is not a window of this user</source>
        <translation>le socket n&apos;est pas écouté par une fenêtre de cet utilisateur</translation>
    </message>
</context>
<context>
    <name>ListFile</name>
    <message>
        <source>Cannot read file &quot;%1&quot;. It is too large for a checksum list (%2 bytes; the limit is %3).</source>
        <translation>Impossible de lire le fichier «&#xa0;%1&#xa0;». Il est trop volumineux pour une liste de sommes de contrôle (%2&#xa0;octets&#xa0;; la limite est de %3).</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Impossible d’ouvrir le fichier «&#xa0;%1&#xa0;». %2</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. Not a regular file</source>
        <translation>Impossible d’ouvrir le fichier «&#xa0;%1&#xa0;». Ce n’est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>Impossible de lire le fichier «&#xa0;%1&#xa0;». %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Impossible de créer le fichier «&#xa0;%1&#xa0;». %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. It exists and is not a regular file.</source>
        <translation>Impossible de créer le fichier «&#xa0;%1&#xa0;». Il existe et n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>Impossible d’écrire le fichier «&#xa0;%1&#xa0;». %2</translation>
    </message>
</context>
<context>
    <name>Metainfo</name>
    <message>
        <source>Compute MD5 digests of files and check them against expected digests</source>
        <translation>Calculer les sommes MD5 de fichiers et les comparer aux sommes attendues</translation>
    </message>
    <message>
        <source>kelVR8 computes the MD5 digest of files and checks them against expected digests. It keeps a list of files with a status for each: pending, match, no match or error.</source>
        <translation>kelVR8 calcule la somme MD5 de fichiers et la compare aux sommes attendues. Il tient une liste des fichiers avec un état pour chacun&#xa0;: en attente, concordant, non concordant ou erreur.</translation>
    </message>
    <message>
        <source>Hash one file or a queue of files, with progress and Cancel</source>
        <translation>Calculer un fichier ou une file de fichiers, avec progression et Annuler</translation>
    </message>
    <message>
        <source>Compare a digest with a pasted reference, character by character</source>
        <translation>Comparer une somme avec une référence collée, caractère par caractère</translation>
    </message>
    <message>
        <source>Verify whole checksum lists as md5sum writes them (.md5sum, .md5, MD5SUMS)</source>
        <translation>Vérifier des listes entières de sommes de contrôle telles que md5sum les écrit (.md5sum, .md5, MD5SUMS)</translation>
    </message>
    <message>
        <source>Write such lists from the computed digests, to the clipboard or a file</source>
        <translation>Écrire de telles listes à partir des sommes calculées, dans le presse-papiers ou un fichier</translation>
    </message>
    <message>
        <source>Keep to one window: later launches hand their files to it</source>
        <translation>S’en tenir à une fenêtre&#xa0;: les lancements suivants lui transmettent leurs fichiers</translation>
    </message>
    <message>
        <source>Opening a checksum list from the file manager verifies it; opening any other file with kelVR8 hashes it.</source>
        <translation>Ouvrir une liste de sommes de contrôle depuis le gestionnaire de fichiers la vérifie&#xa0;; ouvrir tout autre fichier avec kelVR8 le calcule.</translation>
    </message>
    <message>
        <source>The main window with a verified checksum list</source>
        <translation>La fenêtre principale avec une liste de sommes de contrôle vérifiée</translation>
    </message>
    <message>
        <source>The same window in a dark colour scheme</source>
        <translation>La même fenêtre avec un jeu de couleurs sombre</translation>
    </message>
    <message>
        <source>Command-line options, verifying checksum lists from the file manager while other files opened with kelVR8 are hashed, file names that are not UTF-8, and desktop integration.</source>
        <translation>Options de la ligne de commande, vérification des listes de sommes de contrôle depuis le gestionnaire de fichiers tandis que les autres fichiers ouverts avec kelVR8 sont calculés, noms de fichiers qui ne sont pas en UTF-8, et intégration au bureau.</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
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
        <translation>%1&#xa0;s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1&#xa0;min %2&#xa0;s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1&#xa0;h %2&#xa0;min</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>Aucun fichier</translation>
    </message>
    <message>
        <source>file %1 of %2</source>
        <translation>fichier %1 sur %2</translation>
    </message>
    <message>
        <source>%1 done</source>
        <translation>%1 traités</translation>
    </message>
    <message>
        <source>%1 of about %2</source>
        <translation>%1 sur environ %2</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>encore %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <source>; </source>
        <translation>&#xa0;; </translation>
    </message>
    <message>
        <source>%1 match</source>
        <comment>one</comment>
        <translation>%1 correspondance</translation>
    </message>
    <message>
        <source>%1 match</source>
        <comment>many</comment>
        <translation>%1 correspondances</translation>
    </message>
    <message>
        <source>%1 no match</source>
        <comment>one</comment>
        <translation>%1 différent</translation>
    </message>
    <message>
        <source>%1 no match</source>
        <comment>many</comment>
        <translation>%1 différents</translation>
    </message>
    <message>
        <source>%1 error</source>
        <comment>one</comment>
        <translation>%1 erreur</translation>
    </message>
    <message>
        <source>%1 errors</source>
        <comment>many</comment>
        <translation>%1 erreurs</translation>
    </message>
    <message>
        <source>%1 pending</source>
        <comment>one</comment>
        <translation>%1 en attente</translation>
    </message>
    <message>
        <source>%1 pending</source>
        <comment>many</comment>
        <translation>%1 en attente</translation>
    </message>
    <message>
        <source>%1 line not understood</source>
        <comment>one</comment>
        <translation>%1 ligne non comprise</translation>
    </message>
    <message>
        <source>%1 lines not understood</source>
        <comment>many</comment>
        <translation>%1 lignes non comprises</translation>
    </message>
    <message>
        <source>%1 not compared</source>
        <comment>one</comment>
        <translation>%1 non comparé</translation>
    </message>
    <message>
        <source>%1 not compared</source>
        <comment>many</comment>
        <translation>%1 non comparés</translation>
    </message>
    <message>
        <source> (%1 is not checked)</source>
        <translation> (%1 n’est pas vérifié)</translation>
    </message>
    <message>
        <source> (%1 and %2 are not checked)</source>
        <translation> (%1 et %2 ne sont pas vérifiés)</translation>
    </message>
    <message>
        <source>%1 line not checked: name too long</source>
        <comment>one</comment>
        <translation>%1 ligne non vérifiée&#xa0;: nom trop long</translation>
    </message>
    <message>
        <source>%1 lines not checked: name too long</source>
        <comment>many</comment>
        <translation>%1 lignes non vérifiées&#xa0;: nom trop long</translation>
    </message>
    <message>
        <source>%1 line not checked: after a NUL byte</source>
        <comment>one</comment>
        <translation>%1 ligne non vérifiée&#xa0;: après un octet NUL</translation>
    </message>
    <message>
        <source>%1 lines not checked: after a NUL byte</source>
        <comment>many</comment>
        <translation>%1 lignes non vérifiées&#xa0;: après un octet NUL</translation>
    </message>
    <message>
        <source>not read whole: out of memory</source>
        <translation>pas lue en entier : mémoire épuisée</translation>
    </message>
    <message>
        <source>%1 canceled</source>
        <comment>one</comment>
        <translation>%1 annulé</translation>
    </message>
    <message>
        <source>%1 canceled</source>
        <comment>many</comment>
        <translation>%1 annulés</translation>
    </message>
    <message>
        <source>%1 failure</source>
        <comment>one</comment>
        <translation>%1 échec</translation>
    </message>
    <message>
        <source>%1 failures</source>
        <comment>many</comment>
        <translation>%1 échecs</translation>
    </message>
    <message>
        <source>%1 % – %2 of %3</source>
        <translation>%1 % – %2 sur %3</translation>
    </message>
    <message>
        <source>%1: no checksum lines found</source>
        <translation>%1&#xa0;: aucune ligne de somme de contrôle trouvée</translation>
    </message>
    <message>
        <source>%1 by its digests</source>
        <translation>%1 d&apos;après ses empreintes</translation>
    </message>
    <message>
        <source>%1 by its digests&apos; length, which no file gave in another kind</source>
        <translation>%1 d&apos;après la longueur de ses empreintes, qu&apos;aucun fichier n&apos;a donnée dans une autre sorte</translation>
    </message>
</context>
<context>
    <name>QueueStatusBar</name>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Queue progress</source>
        <translation>Progression de la file</translation>
    </message>
    <message>
        <source>List summary</source>
        <translation>Bilan de la liste</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>%1: a named pipe, not a checksum list file</source>
        <translation>%1 : un tube nommé, pas un fichier de liste de sommes de contrôle</translation>
    </message>
    <message>
        <source>%1: a folder, not a checksum list file</source>
        <translation>%1 : un dossier, pas un fichier de liste de sommes de contrôle</translation>
    </message>
    <message>
        <source>%1: not a regular file, so no checksum list</source>
        <translation>%1 : pas un fichier ordinaire, donc pas une liste de sommes de contrôle</translation>
    </message>
    <message>
        <source>the folders hold more than %1 files, and asking whether to add them all needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); nothing handed over</source>
        <translation>les dossiers contiennent plus de %1 fichiers, et demander s’il faut tous les ajouter exige une session graphique (ni DISPLAY ni WAYLAND_DISPLAY n’est défini) ; rien n’a été transmis</translation>
    </message>
    <message>
        <source>too few file descriptors to open the window: %1 free, %2 needed (see ulimit -n)</source>
        <translation>trop peu de descripteurs de fichiers pour ouvrir la fenêtre : %1 libres, %2 nécessaires (voir ulimit -n)</translation>
    </message>
    <message>
        <source>The folders hold more than %1 files. Add them all to the list?</source>
        <translation>Les dossiers contiennent plus de %1 fichiers. Les ajouter tous à la liste ?</translation>
    </message>
    <message>
        <source>%1: no such checksum list</source>
        <translation>%1&#xa0;: liste de sommes de contrôle introuvable</translation>
    </message>
    <message>
        <source>the window program %1 cannot be started: %2</source>
        <translation>le programme de la fenêtre %1 ne peut pas être lancé&#xa0;: %2</translation>
    </message>
    <message>
        <source>not enough memory to start the window&apos;s threads (see ulimit -v)</source>
        <translation>pas assez de mémoire pour démarrer les threads de la fenêtre (voir ulimit -v)</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>Pending</source>
        <translation>En attente</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>Différent</translation>
    </message>
    <message>
        <source>Match</source>
        <translation>Identique</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>StatusCounts</name>
    <message>
        <source>File counts</source>
        <translation>Nombre de fichiers</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtre</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Tout afficher</translation>
    </message>
    <message>
        <source>Show every file of the list</source>
        <translation>Afficher tous les fichiers de la liste</translation>
    </message>
    <message>
        <source>No files</source>
        <translation>Aucun fichier</translation>
    </message>
    <message>
        <source>Only these are shown; choose again to show every file</source>
        <translation>Seuls ceux-ci sont affichés ; choisir à nouveau pour afficher tous les fichiers</translation>
    </message>
    <message>
        <source>Show only these files</source>
        <translation>N’afficher que ces fichiers</translation>
    </message>
    <message>
        <source>Showing %1 of %2</source>
        <translation>%1 sur %2 affichés</translation>
    </message>
</context>
<context>
    <name>TAboutForm</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Page d’accueil</translation>
    </message>
    <message>
        <source>Copyright and licence</source>
        <translation>Copyright et licence</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Out of memory while reading the checksum list &quot;%1&quot;: it was not read whole. The %2 entries taken from it so far stay in the list.</source>
        <translation>Mémoire épuisée pendant la lecture de la liste de sommes de contrôle « %1 » : elle n’a pas été lue en entier. Les %2 entrées déjà reprises restent dans la liste.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Select a file</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>File MD5</source>
        <translation>MD5 du fichier</translation>
    </message>
    <message>
        <source>Compare with</source>
        <translation>Comparer avec</translation>
    </message>
    <message>
        <source>&amp;Compare with</source>
        <translation>&amp;Comparer avec</translation>
    </message>
    <message>
        <source>Result of compare</source>
        <translation>Résultat de la comparaison</translation>
    </message>
    <message>
        <source>md5</source>
        <translation>md5</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Copy to Clipboard</source>
        <translation>Copier dans le presse-papiers</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>Insert from Clipboard</source>
        <translation>Insérer depuis le presse-papiers</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>md5 list</source>
        <translation>liste md5</translation>
    </message>
    <message>
        <source>about</source>
        <translation>à propos</translation>
    </message>
    <message>
        <source>md5sum</source>
        <translation>md5sum</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Zip Files (*.zip;*.tar;*.gz;*.rar)</source>
        <translation>Archives (*.zip;*.tar;*.gz;*.rar)</translation>
    </message>
    <message>
        <source>md5sum file</source>
        <translation>Fichier md5sum</translation>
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
        <translation>%1 du fichier</translation>
    </message>
    <message>
        <source>Kind compared</source>
        <translation>Sorte comparée</translation>
    </message>
    <message>
        <source>matches as %1</source>
        <translation>correspond en %1</translation>
    </message>
    <message>
        <source>comparing with %1…</source>
        <translation>comparaison avec %1…</translation>
    </message>
    <message>
        <source>no kind of %1 digits matches; shown as %2</source>
        <translation>aucune sorte à %1 chiffres ne correspond ; affiché en %2</translation>
    </message>
    <message>
        <source>comparing with %1… (%2 %)</source>
        <translation>comparaison avec %1… (%2 %)</translation>
    </message>
</context>
<context>
    <name>TProgressForm</name>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lu</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Vitesse</translation>
    </message>
</context>
<context>
    <name>Tmd5filelist</name>
    <message>
        <source>md5 file list</source>
        <translation>Liste de fichiers md5</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Display Options</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>No path</source>
        <translation>Sans chemin</translation>
    </message>
    <message>
        <source>Include last folder</source>
        <translation>Avec le dernier dossier</translation>
    </message>
    <message>
        <source>based on path</source>
        <translation>relatif au chemin</translation>
    </message>
    <message>
        <source>Base path</source>
        <translation>Chemin de base</translation>
    </message>
    <message>
        <source>Choose the base path</source>
        <translation>Choisir le chemin de base</translation>
    </message>
    <message>
        <source>&amp;MD5 Upper Case</source>
        <translation>&amp;MD5 en majuscules</translation>
    </message>
    <message>
        <source>MD5 Upper Case</source>
        <translation>MD5 en majuscules</translation>
    </message>
    <message>
        <source>C&amp;lipboard</source>
        <translation>&amp;Presse-papiers</translation>
    </message>
    <message>
        <source>Clipboard</source>
        <translation>Presse-papiers</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>&amp;Save to ...</source>
        <translation>&amp;Enregistrer sous...</translation>
    </message>
    <message>
        <source>Save to ...</source>
        <translation>Enregistrer sous...</translation>
    </message>
    <message>
        <source>Choose a directory:</source>
        <translation>Choisir un dossier&#xa0;:</translation>
    </message>
    <message>
        <source>md5sum Files (*.md5sum)</source>
        <translation>Fichiers md5sum (*.md5sum)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
</context>
</TS>
