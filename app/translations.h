// The user's language: the program's own catalog and Qt's (file dialogs,
// message boxes, standard buttons), chosen from the locale.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// Installs the catalogs that match `locale` (by default the user's, as
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG say) into `app`, which keeps them
// until it ends. A language without a catalog keeps the English texts.
// Returns whether the program's own catalog was found.
bool installTranslations(QCoreApplication &app, const QLocale &locale = QLocale::system());

// `source` in the user's language (the locale's, as above), from the
// program's own catalog, for what the program says on the terminal: the
// command line is read before there is an application object, so this
// asks the catalog itself. lupdate finds these calls as it finds translate().
QString cliTranslate(const char *context, const char *source);
