#include "desktop/aboutinfo.h"

#include <QRegularExpression>
#include <QStringList>

TFileVersion parseFileVersion(QStringView text) {
    TFileVersion version{};
    const auto parts = text.split(u'.');
    if (parts.size() > int(version.size()))
        return {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        // An empty or absent part keeps its zero, while a bad part discards the whole version:
        // "7.x" gives zeros throughout.
        if (part.isEmpty())
            continue;
        // toUInt would accept a sign or blanks; a version number is digits only.
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return {};
        }
        bool ok = false;
        const uint number = part.toUInt(&ok);
        // 65535 is the most a quint16 holds; 65536 would be stored as 0.
        if (!ok || number > 65535)
            return {};
        version[size_t(i)] = quint16(number);
    }
    return version;
}

QString FileVersionText(const TFileVersion &version) {
    QStringList numbers;
    for (const quint16 number : version)
        numbers << QString::number(number);
    return numbers.join(u'.');
}

QString aboutNoticeText(const QString &licenseText, const QString &fallbackYear) {
    static const QRegularExpression ownNotice(
        QStringLiteral("^\\s*Copyright\\s+\\(c\\)\\s+(\\S+)\\s+The kelVR8 developers\\s*$"),
        QRegularExpression::CaseInsensitiveOption);

    QString year = fallbackYear;
    QStringList paragraphs;
    QStringList current;
    // Does nothing when no line is pending, so several blank lines in a row make no empty
    // paragraph.
    const auto endParagraph = [&] {
        if (!current.isEmpty())
            paragraphs << current.join(u' ');
        current.clear();
    };
    const QStringList lines = licenseText.split(u'\n');
    bool noticeFound = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            endParagraph();
            continue;
        }
        if (!noticeFound) {
            const auto match = ownNotice.match(trimmed);
            if (match.hasMatch()) {
                // It becomes the first line; a second copy below it would only repeat it.
                noticeFound = true;
                // The year is one run of non-blank characters, so "2019-2024" is taken whole.
                year = match.captured(1);
                endParagraph();
                continue;
            }
        }
        current << trimmed;
    }
    // Text that does not end in a line break still has its last paragraph pending.
    endParagraph();

    return QStringLiteral("Copyright (c) ") + year + QStringLiteral(" The kelVR8 developers\n\n") +
           paragraphs.join(QStringLiteral("\n\n"));
}
