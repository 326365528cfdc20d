// Small helpers that several tests share.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// The file's bytes, or none when it cannot be read.
inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The widgets that Tab visits, in order, starting at first.
inline QList<QWidget *> tabSequence(QWidget *first, int count) {
    QList<QWidget *> sequence{first};
    QWidget *w = first;
    while (sequence.size() < count) {
        w = w->nextInFocusChain();
        if (w == first)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(first->window()) && w->isEnabled())
            sequence.append(w);
    }
    return sequence;
}

// Paths as the program carries them: the system's bytes.
inline QList<QByteArray> pathBytes(const QStringList &paths) {
    QList<QByteArray> bytes;
    for (const QString &path : paths)
        bytes.append(path.toUtf8());
    return bytes;
}
