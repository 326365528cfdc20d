#include "controls.h"

#include <QDialog>
#include <QPushButton>

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption,
                        const QString &accessibleName) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1StringView(name));
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    return button;
}

void setVisibleInPlace(QDialog *dialog, bool visible) {
    dialog->QDialog::setVisible(visible);
    // Qt centres a dialog over its parent at every showing unless it was
    // placed; once shown it counts as placed.
    if (visible)
        dialog->setAttribute(Qt::WA_Moved);
}
