/*
 * Helpers for dialogs: a named button, showing without re-centring, and a fixed-pitch font for
 * digests. digestFont() tries the system's fixed font and then a list of families, taking the
 * first that marksStandUnderDigits() accepts.
 */
#include "controls.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPushButton>

#include <cmath>

namespace {

bool marksStandUnderDigits(const QFont &font) {
    const QFontMetricsF metrics(font);
    const QString chars = QStringLiteral("0123456789abcdefx- ");
    const qreal advance = metrics.horizontalAdvance(u'0');
    if (advance <= 0)
        return false;
    for (const QChar c : chars) {
        if (metrics.horizontalAdvance(c) != advance)
            return false;
    }
    // Characters equally wide alone may still be spaced differently in a run, so the whole string
    // is measured too: at an advance of 8 its 19 characters must come to 152, give or take
    // rounding.
    return std::abs(metrics.horizontalAdvance(chars) - advance * chars.size()) < 0.01;
}

} // namespace

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                        const QString &accessibleName) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setAccessibleName(accessibleName);
    // Push buttons in a dialog are auto-default otherwise, and Enter would press the one with the
    // focus.
    button->setAutoDefault(false);
    return button;
}

void setVisibleInPlace(QDialog *dialog, bool visible) {
    // The qualified call bypasses virtual dispatch; a dialog whose setVisible() override calls
    // this function would otherwise recurse without end.
    dialog->QDialog::setVisible(visible);
    // Qt centres a dialog over its parent at every showing unless it was
    // placed; once shown it counts as placed.
    if (visible)
        dialog->setAttribute(Qt::WA_Moved);
}

QFont digestFont() {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (marksStandUnderDigits(system))
        return system;
    for (const char *family : {"monospace", "DejaVu Sans Mono", "Liberation Mono", "Noto Mono",
                               "Courier New", "Courier"}) {
        QFont candidate = system;
        candidate.setFamilies({QString::fromLatin1(family)});
        candidate.setStyleHint(QFont::TypeWriter);
        if (marksStandUnderDigits(candidate))
            return candidate;
    }
    return system;
}
