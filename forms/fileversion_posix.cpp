#include "aboutform.h"

// No version resource here: the project's version, compiled in.
TFileVersion FileVersionNumbers() {
    return parseFileVersion(QStringLiteral(KELVR8_VERSION_TEXT));
}
