// For process tests: start a program with arguments given as bytes, and read
// what the test host's first instance writes to its state file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

struct HostEntry {
    int status = -1;
    QString digest; // "-" while none
    QByteArray path;
};

struct HostState {
    qint64 pid = 0;
    QString window;
    QList<QByteArray> runs;
    QList<HostEntry> entries;
    QString summary;       // the last list's, empty while none
    QStringList summaries; // every list's that the window still holds, in order
    QStringList errors;
    bool busy = false;
    // With KELVR8_TEST_STATE_COUNT_ONLY: the counts in place of the lines.
    qsizetype runCount = -1;
    qsizetype entryCount = -1;

    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const HostEntry &entry : entries)
            out << entry.path;
        return out;
    }
    // Digests by path; "-" for an entry not hashed yet.
    QMap<QByteArray, QString> digests() const {
        QMap<QByteArray, QString> out;
        for (const HostEntry &entry : entries)
            out.insert(entry.path, entry.digest);
        return out;
    }
};

inline HostState readHostState(const QString &path) {
    HostState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray key = line.left(space);
        const QByteArray rest = line.mid(space + 1);
        if (key == "pid") {
            state.pid = rest.toLongLong();
        } else if (key == "window") {
            state.window = QString::fromUtf8(rest);
        } else if (key == "run") {
            state.runs << rest;
        } else if (key == "summary") {
            state.summary = QString::fromUtf8(rest);
            state.summaries << state.summary;
        } else if (key == "error") {
            state.errors << QString::fromUtf8(rest);
        } else if (key == "runs") {
            state.runCount = rest.toLongLong();
        } else if (key == "entries") {
            state.entryCount = rest.toLongLong();
        } else if (key == "busy") {
            state.busy = rest == "yes";
        } else if (key == "entry") {
            const QList<QByteArray> fields = rest.split(' ');
            HostEntry entry;
            entry.status = fields.value(0).toInt();
            entry.digest = QString::fromLatin1(fields.value(1));
            const qsizetype second = rest.indexOf(' ', rest.indexOf(' ') + 1);
            entry.path = second < 0 ? QByteArray() : rest.mid(second + 1);
            state.entries << entry;
        }
    }
    return state;
}

// QProcess takes arguments as text, which cannot carry a file name that is
// not UTF-8: the shell's printf writes each argument's bytes instead.
inline void startWithBytes(QProcess &process, const QString &program,
                           const QList<QByteArray> &arguments) {
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray &argument : arguments) {
        QString octal;
        for (const char c : argument)
            octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        script += QStringLiteral(" \"$(printf '%1')\"").arg(octal);
    }
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, program});
}
