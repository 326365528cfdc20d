// The checksum list dialog: the digests of the main window's list as the
// lines of a list file, with the choice of path mode and letter case, copied
// to the clipboard or saved. Created once; closing it only hides it, and the
// options stay as they were until the program ends.
#pragma once

#include "lists/listtext.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class FileListModel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class Tmd5filelist : public QDialog {
    Q_OBJECT
public:
    // Writes the entries of files, the main window's list.
    explicit Tmd5filelist(const FileListModel *files, QWidget *parent = nullptr);
    ~Tmd5filelist() override;

    void setVisible(bool visible) override;

    QPlainTextEdit *txtList = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *rbNoPath = nullptr;
    QRadioButton *rbLastFolder = nullptr;
    QRadioButton *rbbased = nullptr;
    QLineEdit *txtPath = nullptr;
    QPushButton *btnChoosePath = nullptr;
    QCheckBox *cbUpperCase = nullptr;
    QPushButton *btnClipboard = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnSave = nullptr;
    QFileDialog *SaveDialog = nullptr; // built on first use, see saveDialog()

    // Rebuilds the text from the main window's entries.
    void BuildList();
    // The digest and the name of the entry at index, as the options show them.
    QString EntryDigestText(int index) const;
    QString EntryPathText(int index) const;

    // The text as it would be saved or copied: the snapshot of the last build.
    QByteArray listBytes() const { return m_listBytes; }

    // Built when first asked for and kept, so that it remembers its folder.
    QFileDialog *saveDialog();

public slots:
    void FormShow();
    void rbClick();
    void txtPathExit();
    void btnChoosePathClick();
    void btnClipboardClick();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();

    // The list's owner may go first.
    QPointer<const FileListModel> m_files;
    // Rebuilds, or selects "based on path", which rebuilds.
    void useBasePath();
    ListTextOptions options() const;

    QByteArray m_listBytes;
    // The base path as the system's bytes: the chosen folder's own while the
    // box shows it, else the typed text.
    QByteArray basePath() const;
    QByteArray m_chosenBase;
};

extern Tmd5filelist *md5filelist;
