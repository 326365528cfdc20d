#include "progressform.h"

#include "base/pathsyntax.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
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
// The area the bar and Cancel were designed in; the run's texts go below.
constexpr int DesignWidth = 250;
constexpr int DesignHeight = 65;
// The figures change at most this often: readable, and cheap beside the bar.
constexpr qint64 FiguresEvery = 250; // ms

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

    const auto makeText = [this](const char *name, const QString &accessible) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1StringView(name));
        label->setAccessibleName(accessible);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        return label;
    };
    lbRunFile = makeText("lbRunFile", tr("File"));
    lbRunFigures = makeText("lbRunFigures", tr("Read"));
    lbRunSpeed = makeText("lbRunSpeed", tr("Speed"));
    // Two lines for the name, one for each figure, whatever the font.
    const int line = fontMetrics().lineSpacing();
    int top = DesignHeight;
    lbRunFile->setGeometry(8, top, DesignWidth - 16, 2 * line);
    top += 2 * line + 2;
    lbRunFigures->setGeometry(8, top, DesignWidth - 16, line);
    top += line;
    lbRunSpeed->setGeometry(8, top, DesignWidth - 16, line);
    top += line + 8;
    setFixedSize(DesignWidth, top);
}

TProgressForm::~TProgressForm() {
    if (ProgressForm == this)
        ProgressForm = nullptr;
}

QWidget *TProgressForm::mainWindow() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void TProgressForm::showForRun() {
    if (const QWidget *main = mainWindow(); main != nullptr && !isVisible()) {
        QPoint place;
        if (!m_placed) {
            m_placed = true;
            const QPoint centre = main->frameGeometry().center();
            place = QPoint(centre.x() - width() / 2, centre.y() - height() / 2);
        } else {
            // Moved with the window since it was last shown.
            place = pos() + (main->frameGeometry().topLeft() - m_mainPlace);
        }
        // Whole on the window's screen, as far as it can be.
        if (const QScreen *screen = main->screen()) {
            const QRect area = screen->availableGeometry();
            place.setX(std::min(place.x(), area.right() - frameGeometry().width() + 1));
            place.setY(std::min(place.y(), area.bottom() - frameGeometry().height() + 1));
            place.setX(std::max(place.x(), area.left()));
            place.setY(std::max(place.y(), area.top()));
        }
        move(std::max(0, place.x()), std::max(0, place.y()));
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
    m_clock.start();
    m_speed.start(0);
    m_lastFigures = -1;
    showFigures(0);
}

void TProgressForm::setFileName(const QString &displayPath) {
    // The name in full; the folder for the tooltip and assistive technology.
    lbRunFile->setText(fileNamePart(displayPath, hostPathSyntax()));
    lbRunFile->setToolTip(displayPath);
    lbRunFile->setAccessibleDescription(displayPath);
}

void TProgressForm::setBytesRead(qint64 bytes) {
    const qint64 shown = std::clamp<qint64>(bytes, 0, m_size) >> m_shift;
    ProgressBar->setValue(static_cast<int>(shown));
    ProgressBar->repaint();
    showFigures(bytes);
}

void TProgressForm::showFigures(qint64 bytes) {
    const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
    const FileProgress progress = m_speed.sample(std::clamp<qint64>(bytes, 0, m_size), m_size, now);
    if (m_lastFigures >= 0 && now - m_lastFigures < FiguresEvery && bytes < m_size)
        return;
    m_lastFigures = now;
    lbRunFigures->setText(fileProgressText(progress));
    lbRunSpeed->setText(fileSpeedText(progress));
    ProgressBar->setAccessibleDescription(lbRunFigures->text());
}

void TProgressForm::btnCancelClick() {
    emit cancelRequested();
}

void TProgressForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    clearWindowManagerTitle(*this);
}

void TProgressForm::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    if (const QWidget *main = mainWindow())
        m_mainPlace = main->frameGeometry().topLeft();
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
