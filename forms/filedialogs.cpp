#include "filedialogs.h"

#include <QFileSystemModel>

QFileDialog *makeFileDialog(QWidget *parent, const QString &objectName, const QString &title,
                            QFileDialog::AcceptMode mode, const QList<NameFilter> &filters) {
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(objectName);
    // The built-in dialog, so that the filter globs below take effect.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setSizeGripEnabled(true);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    QStringList captions;
    for (const NameFilter &filter : filters)
        captions.append(filter.caption);
    dialog->setNameFilters(captions);
    dialog->selectNameFilter(captions.value(0));

    auto *model = dialog->findChild<QFileSystemModel *>();
    if (model != nullptr) {
        const auto apply = [model, filters](const QString &caption) {
            for (const NameFilter &filter : filters) {
                if (filter.caption == caption)
                    model->setNameFilters(nameFilterGlobs(filter.patterns));
            }
        };
        apply(captions.value(0));
        // The dialog sets its own parse of the caption first, then reports the
        // choice; ours replaces it.
        QObject::connect(dialog, &QFileDialog::filterSelected, model, apply);
    }
    return dialog;
}
