#include "commandline.h"

#include "base/filepath.h"
#include "translations.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView ProgramName = "kelvr8";

QByteArray tryHelp() {
    return cliTranslate("CommandLine", "Try '%1 --help' for more information.")
               .arg(QString::fromLatin1(ProgramName))
               .toLocal8Bit() +
           '\n';
}

// The parser's own headings are Qt's texts, which need an application
// object to be translated; they are said in the program's words instead.
QString translatedHelp(QString text) {
    const QString usage = u"Usage: "_s;
    if (text.startsWith(usage))
        text.replace(0, usage.size(), cliTranslate("CommandLine", "Usage: "));
    text.replace(u"\nOptions:\n"_s, u'\n' + cliTranslate("CommandLine", "Options:") + u'\n');
    text.replace(u"\nArguments:\n"_s, u'\n' + cliTranslate("CommandLine", "Arguments:") + u'\n');
    text.replace(u" [options] "_s, u" ["_s + cliTranslate("CommandLine", "options") + u"] "_s);
    return text;
}

// An option as the user wrote it, from a name that the parser reports.
QByteArray optionAsWritten(const QString &name) {
    const QByteArray bytes = name.toLatin1();
    return (bytes.size() == 1 ? "-" : "--") + bytes;
}

} // namespace

QByteArray versionLine() {
    return QByteArrayLiteral("kelVR8 " KELVR8_VERSION_TEXT);
}

CommandLine parseCommandLine(const QList<QByteArray> &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        cliTranslate("CommandLine",
                     "Computes the MD5 digests of files and checks them against expected digests.\n"
                     "Each FILE is listed and hashed. When kelVR8 already runs, the files go to\n"
                     "its window and this launch ends."));
    const QCommandLineOption help({u"h"_s, u"help"_s},
                                  cliTranslate("CommandLine", "Show this help and exit."));
    const QCommandLineOption version({u"v"_s, u"version"_s},
                                     cliTranslate("CommandLine", "Show the version and exit."));
    const QCommandLineOption check(
        {u"c"_s, u"check"_s},
        cliTranslate("CommandLine",
                     "Verify each argument as a checksum list, as the \"md5sum\" button does."));
    const QCommandLineOption recursive(
        {u"r"_s, u"recursive"_s},
        cliTranslate(
            "CommandLine",
            "Take each folder among the FILEs as a drop does: its regular files in all "
            "its sub-folders, sorted by path; links to folders are not followed; more than "
            "1,000 files ask first. Without it folders are skipped."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
    parser.addOption(recursive);
    parser.addPositionalArgument(
        u"FILE"_s, cliTranslate("CommandLine", "A file to hash, or with --check a list to verify."),
        u"[FILE...]"_s);

    // Latin-1 maps every byte to one character and back, so the arguments
    // come out of the parser as the very bytes that went in, whatever the
    // file names are. The parser itself only looks at ASCII.
    QStringList texts{QString::fromLatin1(ProgramName)};
    for (const QByteArray &argument : arguments)
        texts.append(QString::fromLatin1(argument));

    CommandLine result;
    if (!parser.parse(texts)) {
        result.action = CommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        QByteArray why;
        if (!unknown.isEmpty()) {
            why = cliTranslate("CommandLine", "unknown option '%1'")
                      .arg(pathDisplayText(optionAsWritten(unknown.first())))
                      .toLocal8Bit();
        } else {
            why = pathDisplayText(parser.errorText().toLatin1()).toLocal8Bit();
        }
        result.text = ProgramName.toByteArray() + ": " + why + '\n' + tryHelp();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Message;
        QString text = translatedHelp(parser.helpText());
        text.replace(u"<executable_name>"_s, QString::fromLatin1(ProgramName));
        text.replace(u"[FILE...]"_s, u"[FILE...]\n       kelvr8 --check LIST...\n"_s);
        result.text = text.toUtf8();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Message;
        result.text = versionLine() + '\n';
        return result;
    }
    QList<QByteArray> paths;
    for (const QString &argument : parser.positionalArguments())
        paths.append(argument.toLatin1());
    // Nothing to verify is a mistake when typed; a launcher that passes no
    // file writes "--check --" and opens the window.
    if (parser.isSet(check) && paths.isEmpty() && !arguments.contains("--")) {
        result.action = CommandLine::Action::Error;
        result.text =
            ProgramName.toByteArray() + ": " +
            cliTranslate("CommandLine", "option '--check' needs a checksum list").toLocal8Bit() +
            '\n' + tryHelp();
        return result;
    }
    (parser.isSet(check) ? result.lists : result.files) = paths;
    result.recursive = parser.isSet(recursive);
    return result;
}
