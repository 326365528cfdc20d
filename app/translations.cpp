#include "translations.h"

#include "base/textlocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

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
    // The program is the command in the binaries' folder or, on Linux, the
    // window program that it starts.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QStringList installed{
        programFolder.filePath(QStringLiteral(KELVR8_TRANSLATIONS_FROM_BIN)),
        programFolder.filePath(QStringLiteral(KELVR8_TRANSLATIONS_FROM_WINDOW))};
    const QTranslator *own =
        installCatalog(app, locale, u"kelvr8"_s, installed + QStringList{u":/i18n"_s});
    if (own == nullptr)
        return false;
    // Numbers in the texts follow the language they are written in.
    setTextLocale(QLocale(own->language()));
    return true;
}

QString cliTranslate(const char *context, const char *source) {
    // The built-in catalog: the folder beside the program is known only
    // once the application object is there.
    static const std::unique_ptr<QTranslator> catalog = [] {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QLocale::system(), u"kelvr8"_s, u"_"_s, u":/i18n"_s))
            translator.reset();
        return translator;
    }();
    if (catalog) {
        const QString text = catalog->translate(context, source);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(source);
}
