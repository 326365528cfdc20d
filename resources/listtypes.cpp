// Writes the shared-mime-info package of checksum lists from the digest
// table: kelvr8-listtypes OUT. Run at build time, so that a row added to the
// table reaches the desktop.
#include "algorithms.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Builds the whole package in memory, one mime-type element per table row, in table order. Table
// text goes in without XML escaping, so a row's strings must hold no ampersand, angle bracket or
// double quote, and a mimeNote no double hyphen.
std::string mimePackage() {
    // The XML declaration must be the very first bytes of the document, so the literal opens with
    // it and no line break before it.
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Checksum lists as md5sum, sha*sum and b2sum write them, and as download
     pages name them. shared-mime-info has no type for them; these step back
     should a system define the same globs. -->
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
)";
    for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
        xml += "  <mime-type type=\"" + std::string(row.mimeType) + "\">\n";
        xml += "    <comment>" + std::string(row.mimeComment) + "</comment>\n";
        xml += "    <sub-class-of type=\"text/plain\"/>\n";
        xml += "    <generic-icon name=\"text-x-generic\"/>\n";
        for (const DigestListSuffix &suffix : row.suffixes) {
            if (suffix.claimed)
                xml += "    <glob pattern=\"*." + std::string(suffix.suffix) + "\"/>\n";
        }
        for (const DigestListName &list : row.listNames) {
            if (!list.mimeNote.empty())
                xml += "    <!-- " + std::string(list.mimeNote) + " -->\n";
            // Closes the pattern attribute and the element. Both globs below share it, so a name
            // and its .txt form follow the same case rule.
            const std::string tail =
                list.mimeCaseSensitive ? "\" case-sensitive=\"true\"/>\n" : "\"/>\n";
            xml += "    <glob pattern=\"" + std::string(list.name) + tail;
            if (list.mimeWithTxt)
                xml += "    <glob pattern=\"" + std::string(list.name) + ".txt" + tail;
        }
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

bool write(const char *path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings out a late write error, such as a full disk; a failed open also ends here as
    // false.
    return bool(out.flush());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: kelvr8-listtypes OUT\n";
        return 2;
    }
    return write(argv[1], mimePackage()) ? 0 : 1;
}
