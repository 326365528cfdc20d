#include "aboutform.h"

#include "controls.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

TAboutForm *AboutForm = nullptr;

QString FileVersionText() {
    return FileVersionText(FileVersionNumbers());
}

QString homePageAddress() {
    return QStringLiteral(KELVR8_HOMEPAGE);
}

// The licence comes from the resources of a static library, which are only
// registered when asked for.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

QString licenceText() {
    initResources();
    QFile file(QStringLiteral(":/LICENSE"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Used only when the licence carries no notice of its own. It comes from the
// build's configuration rather than the clock, so that rebuilding a commit
// gives the same program.
QString buildYear() {
    return QStringLiteral(KELVR8_BUILD_YEAR);
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent) {
    // Set first: code run from here on may already reach the form through it.
    AboutForm = this;
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(tr("About"));
    setFixedSize(477, 363);

    Label3 = new QLabel(QStringLiteral("kelVR8"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("Verdana")});
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPixelSize(33);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    // A substitute for Verdana may run wider; the name must never be cut.
    const int titleWidth =
        std::max(148, QFontMetrics(titleFont).horizontalAdvance(Label3->text()) + 2);
    Label3->setGeometry(8, 8, titleWidth, 40);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(std::max(157, 8 + titleWidth + 1), 32);

    Label4 = new QLabel(homePageAddress(), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QPalette linkPalette = Label4->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    Label4->setPalette(linkPalette);
    QFont linkFont = Label4->font();
    linkFont.setUnderline(true);
    Label4->setFont(linkFont);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setTextFormat(Qt::PlainText);
    Label4->move(8, 48);
    Label4->setMaximumWidth(width() - 16);
    Label4->adjustSize();
    Label4->setAccessibleName(homePageAddress());
    Label4->setAccessibleDescription(tr("Home page"));
    Label4->installEventFilter(this);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 72, 457, 257);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo1->setPalette(memoPalette);
    Memo1->setPlainText(aboutNoticeText(licenceText(), buildYear()));
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    Memo1->setAccessibleName(tr("Copyright and licence"));
    Memo1->installEventFilter(this);

    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(392, 336, 75, 25);
    btnClose->setDefault(true);
    btnClose->setAccessibleName(tr("Close"));
    // Esc already closes a dialog; the button also answers Enter as the default.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(btnClose, Memo1);
    btnClose->setFocus();

    FormCreate();
}

TAboutForm::~TAboutForm() {
    if (AboutForm == this)
        AboutForm = nullptr;
}

void TAboutForm::setVisible(bool visible) {
    setVisibleInPlace(this, visible);
}

void TAboutForm::FormCreate() {
    Label2->setText(FileVersionText());
    Label2->adjustSize();
}

void TAboutForm::Label4Click() {
    // Nothing to report if no handler opens it; the dialog stays open either way.
    QDesktopServices::openUrl(QUrl(homePageAddress()));
}

void TAboutForm::Memo1Enter() {
    btnClose->setFocus();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Memo1 && event->type() == QEvent::FocusIn) {
        Memo1Enter();
        return false;
    }
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label4->rect().contains(mouse->position().toPoint()))
            Label4Click();
    }
    return QDialog::eventFilter(watched, event);
}
