#include "translations.h"

#include "base/textlocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// Loads `name`_<language>.qm from the first folder that has one for the
// locale's languages; the translator then belongs to `app`.
QTranslator *installCatalog(QCoreApplication &app, const QLocale &locale, const QString &name,
                            const QStringList &folders) {
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(&app);
        if (translator->load(locale, name, u"_"_s, folder) &&
            QCoreApplication::installTranslator(translator))
            return translator;
        delete translator;
    }
    return nullptr;
}

} // namespace

bool installTranslations(QCoreApplication &app, const QLocale &locale) {
    // Qt's own texts first: the program's are looked up before them, as the
    // last translator installed is asked first.
    installCatalog(app, locale, u"qtbase"_s, {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    // An installed catalog beside the program may be newer than the one
    // built in; the built-in one always matches the program.
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral(KELVR8_TRANSLATIONS_FROM_BIN));
    const QTranslator *own = installCatalog(app, locale, u"kelvr8"_s, {installed, u":/i18n"_s});
    if (own == nullptr)
        return false;
    // Numbers in the texts follow the language they are written in.
    setTextLocale(QLocale(own->language()));
    return true;
}
