#include "filedialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFileSystemModel>
#include <QPointer>

#ifdef KELVR8_HAVE_QPA
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>
#endif

namespace {

// The name box's completer can still hold its popup open once the dialog
// has closed: Enter that accepts a typed path leaves it up. An open popup
// takes the next click in the window only to close itself, so the user's
// first click after the dialog would be lost. The popups go with the dialog,
// and one that comes up while the dialog is hidden goes at once.
class CompleterPopupGuard : public QObject {
public:
    explicit CompleterPopupGuard(QFileDialog *dialog) : QObject(dialog), m_dialog(dialog) {
        dialog->installEventFilter(this);
        for (QCompleter *completer : dialog->findChildren<QCompleter *>())
            completer->popup()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_dialog) {
            if (event->type() == QEvent::Hide)
                closePopups();
        } else if (event->type() == QEvent::Show && !m_dialog->isVisible()) {
            // Not from inside its own show.
            QPointer<QWidget> popup = qobject_cast<QWidget *>(watched);
            QMetaObject::invokeMethod(
                this,
                [popup] {
                    if (popup)
                        popup->hide();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void closePopups() {
        for (QCompleter *completer : m_dialog->findChildren<QCompleter *>()) {
            if (completer->popup()->isVisible())
                completer->popup()->hide();
        }
    }

    QFileDialog *m_dialog;
};

} // namespace

void guardCompleterPopups(QFileDialog *dialog) {
    new CompleterPopupGuard(dialog);
}

bool desktopFileDialogOffered() {
    if (QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
        return false;
#ifdef KELVR8_HAVE_QPA
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return theme != nullptr && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
#else
    return false;
#endif
}

QFileDialog *makeFileDialog(QWidget *parent, const QString &objectName, const QString &title,
                            QFileDialog::AcceptMode mode, const QList<NameFilter> &filters) {
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setSizeGripEnabled(true);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    if (desktopFileDialogOffered()) {
        // The desktop's own dialog (GTK's, the portal's): its bookmarks,
        // recent files and network places, and the one a sandbox allows.
        // It reads the globs from the filter texts.
        QStringList native;
        for (const NameFilter &filter : filters)
            native.append(nativeNameFilter(filter));
        dialog->setNameFilters(native);
        dialog->selectNameFilter(native.value(0));
        // A dialog without a title of its own has the title Qt's own open
        // dialog has; the desktop's would show the program's name instead.
        if (title.isEmpty() && mode == QFileDialog::AcceptOpen)
            dialog->setWindowTitle(QFileDialog::tr("Open"));
        return dialog;
    }
    // The built-in dialog, so that the filter globs below take effect.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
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
    guardCompleterPopups(dialog);
    return dialog;
}

QFileDialog *makeFolderDialog(QWidget *parent, const QString &objectName, const QString &caption) {
    auto *dialog = new QFileDialog(parent, caption);
    dialog->setObjectName(objectName);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    guardCompleterPopups(dialog);
    return dialog;
}
