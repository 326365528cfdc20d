// The progress dialog of a hashing run: the bar follows the bytes read, and
// Cancel (also Esc, Enter, the close box) asks the main window to stop the
// run in progress.
#pragma once

#include "model/queuestatus.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);
    ~TProgressForm() override;

    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnCancel = nullptr;
    // Below the bar and Cancel: the file's name, then how far the run has
    // got ("54 % – 1.1 GiB of 2.1 GiB") and how fast ("325.6 MiB/s, 3 s
    // left"). Each wraps at a space rather than lose a word.
    QLabel *lbRunFile = nullptr;
    QLabel *lbRunFigures = nullptr;
    QLabel *lbRunSpeed = nullptr;

    // Shows the dialog in front with the keyboard focus on Cancel: the
    // first time centred over the main window, later where the user left
    // it relative to that window, so that it follows a window moved since.
    void showForRun();
    // The file that the run reads, as the window shows its path.
    void setFileName(const QString &displayPath);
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
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void showFigures(qint64 bytes);
    QWidget *mainWindow() const;

    qint64 m_size = 0;
    int m_shift = 0;
    bool m_placed = false;
    // Where the main window stood when the dialog was last hidden.
    QPoint m_mainPlace;
    SpeedMeter m_speed;
    QElapsedTimer m_clock;
    qint64 m_lastFigures = -1; // when the figures were last written (ms)
};

extern TProgressForm *ProgressForm;
