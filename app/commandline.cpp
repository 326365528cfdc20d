#include "commandline.h"

#include "base/filepath.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView ProgramName = "kelvr8";

QByteArray tryHelp() {
    return "Try '" + ProgramName.toByteArray() + " --help' for more information.\n";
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
        u"Computes the MD5 digests of files and checks them against expected digests.\n"
        "Each FILE is listed and hashed. When kelVR8 already runs, the files go to\n"
        "its window and this launch ends."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Show the version and exit."_s);
    const QCommandLineOption check(
        {u"c"_s, u"check"_s},
        u"Verify each argument as a checksum list, as the \"md5sum\" button does."_s);
    const QCommandLineOption recursive(
        {u"r"_s, u"recursive"_s},
        u"Take each folder among the FILEs as a drop does: its regular files in all "
        "its sub-folders, sorted by path; links to folders are not followed; more than "
        "1,000 files ask first. Without it folders are skipped."_s);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
    parser.addOption(recursive);
    parser.addPositionalArgument(u"FILE"_s, u"A file to hash, or with --check a list to verify."_s,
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
            why = "unknown option '" + pathDisplayText(optionAsWritten(unknown.first())).toUtf8() +
                  '\'';
        } else {
            why = pathDisplayText(parser.errorText().toLatin1()).toUtf8();
        }
        result.text = ProgramName.toByteArray() + ": " + why + '\n' + tryHelp();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Message;
        QString text = parser.helpText();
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
            ProgramName.toByteArray() + ": option '--check' needs a checksum list\n" + tryHelp();
        return result;
    }
    (parser.isSet(check) ? result.lists : result.files) = paths;
    result.recursive = parser.isSet(recursive);
    return result;
}
