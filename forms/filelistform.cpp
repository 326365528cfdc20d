#include "filelistform.h"

#include "base/filepath.h"
#include "controls.h"
#include "filedialogs.h"
#include "lists/listfile.h"
#include "model/filelistmodel.h"
#include "prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

using namespace Qt::StringLiterals;

Tmd5filelist *md5filelist = nullptr;

namespace {

// The client area the positions below were designed for, at 96 dpi.
constexpr int DesignWidth = 642;
constexpr int DesignHeight = 368;

// Places a check or radio button at its designed spot, wider where this
// platform's font needs more room, so that no caption is clipped.
void placeButton(QAbstractButton *button, int left, int top, int width, int height) {
    const QSize hint = button->sizeHint();
    button->setGeometry(left, top, std::max(width, hint.width()), std::max(height, hint.height()));
}

// The width at which the button shows its whole caption.
int buttonWidthFor(QPushButton *button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, 100, 25);
    option.text = button->text();
    const int bevel =
        100 -
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    QString caption = button->text();
    caption.remove(u'&');
    return button->fontMetrics().horizontalAdvance(caption) + bevel;
}

} // namespace

Tmd5filelist::Tmd5filelist(const FileListModel *files, QWidget *parent)
    : QDialog(parent), m_files(files) {
    // Set first: code run from here on may already reach the form through it.
    md5filelist = this;
    setObjectName(u"md5filelist"_s);
    setWindowTitle(tr("md5 file list"));
    setFixedSize(DesignWidth, DesignHeight);
    createControls();
}

Tmd5filelist::~Tmd5filelist() {
    if (md5filelist == this)
        md5filelist = nullptr;
}

void Tmd5filelist::createControls() {
    txtList = new QPlainTextEdit(this);
    txtList->setObjectName(u"txtList"_s);
    txtList->setAccessibleName(tr("List"));
    txtList->setGeometry(8, 136, 625, 193);
    txtList->setReadOnly(true);
    // Keyboard selection and copying still work in a read-only box.
    txtList->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    txtList->setFont(digestFont());
    txtList->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtList->setWordWrapMode(QTextOption::NoWrap);
    txtList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    GroupBox1 = new QGroupBox(tr("Display Options"), this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->setAccessibleName(tr("Display Options"));
    GroupBox1->setGeometry(8, 8, 625, 121);

    const auto makeRadio = [this](const char *name, const QString &caption) {
        auto *radio = new QRadioButton(caption, GroupBox1);
        radio->setObjectName(QLatin1StringView(name));
        radio->setAccessibleName(caption);
        return radio;
    };
    rbNoPath = makeRadio("rbNoPath", tr("No path"));
    rbLastFolder = makeRadio("rbLastFolder", tr("Include last folder"));
    rbbased = makeRadio("rbbased", tr("based on path"));
    rbNoPath->setChecked(true);

    txtPath = new QLineEdit(GroupBox1);
    txtPath->setObjectName(u"txtPath"_s);
    txtPath->setAccessibleName(tr("Base path"));
    txtPath->setGeometry(40, 80, 329, 21);

    btnChoosePath = new QPushButton(u"..."_s, GroupBox1);
    btnChoosePath->setObjectName(u"btnChoosePath"_s);
    btnChoosePath->setAccessibleName(u"..."_s);
    btnChoosePath->setAccessibleDescription(tr("Choose the base path"));
    btnChoosePath->setToolTip(tr("Choose the base path"));
    btnChoosePath->setGeometry(372, 80, 21, 21);

    cbUpperCase = new QCheckBox(tr("&MD5 Upper Case"), GroupBox1);
    cbUpperCase->setObjectName(u"cbUpperCase"_s);
    cbUpperCase->setAccessibleName(tr("MD5 Upper Case"));

    placeButton(rbNoPath, 24, 16, 113, 17);
    placeButton(rbLastFolder, 24, 40, 113, 17);
    placeButton(rbbased, 24, 64, 113, 17);
    placeButton(cbUpperCase, 496, 56, 121, 17);
    // Kept inside the group box's frame however wide the font makes it.
    const int innerRight = GroupBox1->contentsRect().right() - 2;
    if (cbUpperCase->geometry().right() > innerRight)
        cbUpperCase->move(innerRight - cbUpperCase->width() + 1, 56);

    // Enter in the base path box must not press a button.
    btnClipboard = makeButton(this, "btnClipboard", tr("C&lipboard"), tr("Clipboard"));
    btnClose = makeButton(this, "btnClose", tr("&Close"), tr("Close"));
    btnSave = makeButton(this, "btnSave", tr("&Save to ..."), tr("Save to ..."));
    btnChoosePath->setAutoDefault(false);
    // Right to left from the dialog's corner, 75 pixels each and 5 apart; a
    // caption that needs more (a longer language) widens its button leftwards.
    int right = 634;
    for (QPushButton *button : {btnClose, btnClipboard, btnSave}) {
        const int width = std::max(75, buttonWidthFor(button));
        button->setGeometry(right - width + 1, 336, width, 25);
        right -= width + 5;
    }

    // txtList, the options in the group box, then Clipboard, Close, Save.
    const QList<QWidget *> tabOrder{txtList,       rbNoPath,    rbLastFolder, rbbased,  txtPath,
                                    btnChoosePath, cbUpperCase, btnClipboard, btnClose, btnSave};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // A radio button reports when it becomes selected, the box every change.
    for (QRadioButton *radio : {rbNoPath, rbLastFolder, rbbased}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                rbClick();
        });
    }
    connect(cbUpperCase, &QCheckBox::toggled, this, &Tmd5filelist::rbClick);
    connect(btnChoosePath, &QPushButton::clicked, this, &Tmd5filelist::btnChoosePathClick);
    connect(btnClipboard, &QPushButton::clicked, this, &Tmd5filelist::btnClipboardClick);
    // Esc rejects the dialog; both only hide it.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSave, &QPushButton::clicked, this, &Tmd5filelist::btnSaveClick);
    txtPath->installEventFilter(this);
}

void Tmd5filelist::setVisible(bool visible) {
    setVisibleInPlace(this, visible);
}

void Tmd5filelist::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool Tmd5filelist::eventFilter(QObject *watched, QEvent *event) {
    if (watched == txtPath && event->type() == QEvent::FocusOut) {
        // Only a move to another control leaves the box; a context menu or a
        // switch to another window does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            txtPathExit();
    }
    return QDialog::eventFilter(watched, event);
}

ListTextOptions Tmd5filelist::options() const {
    ListTextOptions options;
    // The first selected button decides.
    if (rbNoPath->isChecked())
        options.mode = ListPathMode::NoPath;
    else if (rbLastFolder->isChecked())
        options.mode = ListPathMode::LastFolder;
    else
        options.mode = ListPathMode::BasedOnPath;
    options.base = basePath();
    options.upperCase = cbUpperCase->isChecked();
    return options;
}

void Tmd5filelist::BuildList() {
    m_listBytes.clear();
    if (m_files != nullptr)
        m_listBytes = checksumListText(*m_files, options());
    // Shown with plain line ends: the box would show a CR as a character.
    QString shown = QString::fromUtf8(m_listBytes);
    shown.replace(u"\r\n"_s, u"\n"_s);
    txtList->setPlainText(shown);
}

QString Tmd5filelist::EntryDigestText(int index) const {
    return m_files != nullptr ? listDigestText(*m_files, index, options()) : QString();
}

QString Tmd5filelist::EntryPathText(int index) const {
    return m_files != nullptr ? listPathText(*m_files, index, options()) : QString();
}

void Tmd5filelist::FormShow() {
    BuildList();
}

void Tmd5filelist::rbClick() {
    BuildList();
}

void Tmd5filelist::useBasePath() {
    if (rbbased->isChecked())
        BuildList();
    else
        rbbased->setChecked(true); // fires rbClick, which rebuilds
}

void Tmd5filelist::txtPathExit() {
    const QString base = txtPath->text();
    if (base.isEmpty())
        return;
    const QString withSeparator = withFinalSeparator(base, hostPathSyntax());
    if (withSeparator != base)
        txtPath->setText(withSeparator);
    useBasePath();
}

QByteArray Tmd5filelist::basePath() const {
    const QString text = txtPath->text();
    // The chosen folder's own bytes, as long as the box shows it unchanged:
    // its name need not be UTF-8.
    if (!m_chosenBase.isEmpty() && text == pathDisplayText(m_chosenBase))
        return m_chosenBase;
    return pathFromText(text);
}

void Tmd5filelist::btnChoosePathClick() {
    const QString folder = chooseDirectory(this, tr("Choose a directory:"));
    if (folder.isEmpty())
        return;
    // With its final separator, as leaving the box by hand gives it: without
    // one, the names below the folder would begin with a separator and read
    // as absolute paths.
    const QString text = withFinalSeparator(
        chosenFolderText(QDir::toNativeSeparators(folder), hostPathSyntax()), hostPathSyntax());
    m_chosenBase = pathFromDialog(text);
    txtPath->setText(pathDisplayText(m_chosenBase));
    useBasePath();
}

void Tmd5filelist::btnClipboardClick() {
    txtList->selectAll();
    // The bytes a save writes, CR LF included, not the box's display form.
    QApplication::clipboard()->setText(QString::fromUtf8(m_listBytes));
}

QFileDialog *Tmd5filelist::saveDialog() {
    if (SaveDialog == nullptr) {
        SaveDialog = makeFileDialog(
            this, u"SaveDialog"_s, tr("Save to ..."), QFileDialog::AcceptSave,
            {{tr("md5sum Files (*.md5sum)"), u"*.md5sum"_s}, {tr("All Files (*.*)"), u"*.*"_s}});
        SaveDialog->setDefaultSuffix(u"md5sum"_s);
    }
    return SaveDialog;
}

void Tmd5filelist::btnSaveClick() {
    QFileDialog *dialog = saveDialog();
    // It starts in the base folder when one is set, and offers a name by the
    // digests' kind; a list of another kind than MD5 keeps that name
    // without the ".md5sum" ending, an .sfv gets ".sfv".
    const QByteArray base = basePath();
    if (!base.isEmpty() && QFileInfo(QFile::decodeName(base)).isDir())
        dialog->setDirectory(QFile::decodeName(base));
    if (m_files != nullptr) {
        const SuggestedListName suggestion = suggestedListName(*m_files, options());
        dialog->setDefaultSuffix(suggestion.suffix);
        dialog->selectFile(suggestion.name);
    }
    const QString chosen = chooseFile(dialog);
    if (chosen.isEmpty())
        return;
    const QString failure = saveListFile(pathFromDialog(chosen), m_listBytes);
    if (!failure.isEmpty())
        showCriticalError(this, failure);
}
