#include "progressform.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(KELVR8_HAVE_XCB) && QT_CONFIG(xcb)
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

TProgressForm *ProgressForm = nullptr;

namespace {

constexpr qint64 BarLimit = std::numeric_limits<int>::max();

#if defined(KELVR8_HAVE_XCB) && QT_CONFIG(xcb)
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
#endif

// Qt hands window managers the application's name for a window whose title
// is empty; the dialog's caption is empty there too.
void clearWindowManagerTitle([[maybe_unused]] QWidget &window) {
#if defined(KELVR8_HAVE_XCB) && QT_CONFIG(xcb)
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const xcb_atom_t name = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), name, utf8, 8, 0, nullptr);
    xcb_flush(connection);
#endif
}

} // namespace

TProgressForm::TProgressForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    // Set first: code run from here on may already reach the form through it.
    ProgressForm = this;
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QString());
    setModal(false);
    setFixedSize(250, 65);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(tr("Progress"));
    ProgressBar->setGeometry(8, 8, 235, 17);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(50);
    ProgressBar->setTextVisible(false);

    btnCancel = new QPushButton(tr("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(tr("Cancel"));
    btnCancel->setGeometry(87, 32, 75, 25);
    btnCancel->setDefault(true);
    setTabOrder(ProgressBar, btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, &TProgressForm::btnCancelClick);
}

TProgressForm::~TProgressForm() {
    if (ProgressForm == this)
        ProgressForm = nullptr;
}

void TProgressForm::showForRun() {
    if (!m_placed) {
        m_placed = true;
        if (const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr) {
            const QPoint centre = main->frameGeometry().center();
            move(std::max(0, centre.x() - width() / 2), std::max(0, centre.y() - height() / 2));
        }
    }
    if (!isVisible()) {
        show();
        raise();
    }
    if (!isActiveWindow())
        activateWindow();
    btnCancel->setFocus(Qt::ActiveWindowFocusReason);
}

void TProgressForm::setFileSize(qint64 size) {
    m_size = std::max<qint64>(size, 0);
    m_shift = 0;
    while ((m_size >> m_shift) > BarLimit)
        ++m_shift;
    // A range of 0 to 0 would make the bar an endless busy indicator; an
    // empty file shows an empty bar instead.
    ProgressBar->setRange(0, static_cast<int>(std::max<qint64>(m_size >> m_shift, 1)));
    ProgressBar->setValue(0);
}

void TProgressForm::setBytesRead(qint64 bytes) {
    const qint64 shown = std::clamp<qint64>(bytes, 0, m_size) >> m_shift;
    ProgressBar->setValue(static_cast<int>(shown));
    ProgressBar->repaint();
}

void TProgressForm::btnCancelClick() {
    emit cancelRequested();
}

void TProgressForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    clearWindowManagerTitle(*this);
}

void TProgressForm::closeEvent(QCloseEvent *event) {
    // The program's own closing (the main window has gone, or the dialog is
    // hidden) must not be refused: Qt asks every window before it quits.
    const QWidget *main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!isVisible() || (main != nullptr && !main->isVisible())) {
        event->accept();
        return;
    }
    event->ignore();
    btnCancel->click();
}

void TProgressForm::reject() {
    btnCancel->click();
}
