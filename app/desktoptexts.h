// The texts of the desktop entries, the file-manager actions and the
// AppStream metainfo, here only so that lupdate keeps them in the catalogs:
// scripts/translate-desktop.py writes their translations into those files
// at build time. Nothing includes this header.
#pragma once

#include <QtGlobal>

inline constexpr const char *DesktopEntryTexts[] = {
    // the menu's entry
    QT_TRANSLATE_NOOP("DesktopEntry", "MD5 Checksum Tool"),
    QT_TRANSLATE_NOOP("DesktopEntry",
                      "Compute the MD5 digests of files and check them against expected digests"),
    QT_TRANSLATE_NOOP("DesktopEntry", "md5;md5sum;checksum;digest;hash;verify;"),
    // the hidden entry that opens checksum lists
    QT_TRANSLATE_NOOP("DesktopEntry", "kelVR8 (verify checksum list)"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Checksum List Verifier"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Verify the files that a checksum list names"),
    // the right-click actions of Dolphin and Nemo
    QT_TRANSLATE_NOOP("DesktopEntry", "Compute checksums with kelVR8"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Verify with kelVR8"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Hash the chosen files, and the files in the chosen folders"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Verify the files that the chosen checksum lists name"),
};

inline constexpr const char *MetainfoTexts[] = {
    QT_TRANSLATE_NOOP("Metainfo",
                      "Compute MD5 digests of files and check them against expected digests"),
    QT_TRANSLATE_NOOP("Metainfo",
                      "kelVR8 computes the MD5 digest of files and checks them against expected "
                      "digests. It keeps a list of files with a status for each: pending, match, "
                      "no match or error."),
    QT_TRANSLATE_NOOP("Metainfo", "Hash one file or a queue of files, with progress and Cancel"),
    QT_TRANSLATE_NOOP("Metainfo",
                      "Compare a digest with a pasted reference, character by character"),
    QT_TRANSLATE_NOOP("Metainfo",
                      "Verify whole checksum lists as md5sum writes them (.md5sum, .md5, MD5SUMS)"),
    QT_TRANSLATE_NOOP("Metainfo",
                      "Write such lists from the computed digests, to the clipboard or a file"),
    QT_TRANSLATE_NOOP("Metainfo", "Keep to one window: later launches hand their files to it"),
    QT_TRANSLATE_NOOP("Metainfo",
                      "Opening a checksum list from the file manager verifies it; opening any "
                      "other file with kelVR8 hashes it."),
    QT_TRANSLATE_NOOP("Metainfo", "The main window with a verified checksum list"),
    QT_TRANSLATE_NOOP("Metainfo", "The same window in a dark colour scheme"),
    QT_TRANSLATE_NOOP("Metainfo",
                      "Command-line options, verifying checksum lists from the file manager "
                      "while other files opened with kelVR8 are hashed, file names that are not "
                      "UTF-8, and desktop integration."),
};
