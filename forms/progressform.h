// The progress dialog of a hashing run: the bar follows the bytes read, and
// Cancel (also Esc, Enter, the close box) asks the main window to stop the
// run in progress.
#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);
    ~TProgressForm() override;

    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnCancel = nullptr;

    // Shows the dialog in front with the keyboard focus on Cancel; the first
    // time, centred over the main window.
    void showForRun();
    // Sets the bar's range for a file of the given size and its position to 0.
    void setFileSize(qint64 size);
    // Moves the bar to the given byte count (clamped to the file's size).
    void setBytesRead(qint64 bytes);
    // The bar's range is the file size divided by 2^scaleShift(), so that a
    // file of any size fits the bar's int range.
    int scaleShift() const { return m_shift; }

public slots:
    void btnCancelClick();

signals:
    // Cancel was pressed (or Esc, Enter, the close box while showing).
    void cancelRequested();

protected:
    // Closing (close box, Alt+F4) and Esc leave the dialog up and cancel the
    // run; the run's end hides it. Once the main window has closed, the
    // dialog closes too.
    void closeEvent(QCloseEvent *event) override;
    // The caption stays empty for the window manager too.
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    qint64 m_size = 0;
    int m_shift = 0;
    bool m_placed = false;
};

extern TProgressForm *ProgressForm;
