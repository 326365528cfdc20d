// Writes what the desktop learns of checksum lists from the digest table:
//   kelvr8-listtypes mime OUT        the shared-mime-info package
//   kelvr8-listtypes desktop IN OUT  IN with @KELVR8_LIST_MIME_TYPES@ made
//                                    the MIME types of every list
// Run at build time, so that a row added to the table reaches both.
#include "algorithms.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string mimePackage() {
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

std::string mimeTypes() {
    std::string types;
    for (const DigestAlgorithmInfo &row : DigestAlgorithms)
        types += std::string(row.mimeType) + ";";
    return types;
}

bool write(const char *path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

} // namespace

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "mime" && argc == 3)
        return write(argv[2], mimePackage()) ? 0 : 1;
    if (what == "desktop" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string entry = text.str();
        const std::string placeholder = "@KELVR8_LIST_MIME_TYPES@";
        const std::size_t at = entry.find(placeholder);
        if (!in || at == std::string::npos) {
            std::cerr << argv[2] << ": no " << placeholder << "\n";
            return 1;
        }
        entry.replace(at, placeholder.size(), mimeTypes());
        return write(argv[3], entry) ? 0 : 1;
    }
    std::cerr << "usage: kelvr8-listtypes mime OUT | desktop IN OUT\n";
    return 2;
}
