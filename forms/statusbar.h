// The status bar under the list: the list's counts by status, how far the
// queue of runs has got, and the outcome of the last checksum list. It reads
// the run in progress at a steady rate while runs go on, and does nothing
// at all while the program is idle.
#pragma once

#include "lists/checksumlist.h"
#include "model/queuestatus.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

class StatusCounts;
class FileListActions;
class FileListFilter;
class Session;
class WindowQueue;

// A label for a text of any length: it drops whole clauses and words that do
// not fit instead of widening the window, and offers the full text as its tooltip and to
// assistive technology. One that must stay whole (elides false) asks for
// its full width instead.
class StatusText : public QLabel {
    Q_OBJECT
public:
    StatusText(const QString &accessibleName, bool elides, QWidget *parent);
    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }
    // A beginning of the text that is never dropped, up to most pixels wide.
    void setKeptWhole(const QString &text, int most);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_fullText;
    QString m_keptWhole;
    int m_keptMost = 0;
    bool m_elides;
};

// The bar's texts side by side while they fit its width, each at its full
// width; a text that does not fit beside the ones before it starts a line of
// its own, so that none is cut short while another takes the room. The
// last (the counts) keeps to the right edge. Only a text wider than the
// whole bar is shortened, by whole words.
class StatusLines : public QWidget {
    Q_OBJECT
public:
    explicit StatusLines(QWidget *parent);
    // In their order: the last one keeps to the right.
    void setItems(const QList<QWidget *> &items);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Place {
        QWidget *item;
        QRect rect;
    };
    QList<Place> places(int width) const;
    void relayout();

    QList<QWidget *> m_items;
    int m_height = -1; // as last laid out
    static constexpr int Spacing = 6;
};

class QueueStatusBar : public QStatusBar {
    Q_OBJECT
public:
    // Shows the queue and the counts of session's list; a count chosen
    // narrows the list through actions.
    QueueStatusBar(QWidget *parent, Session *session, FileListFilter *filter,
                   FileListActions *actions);

    // The counts, each a choice of what the list shows.
    StatusCounts *counts = nullptr;

    // Puts the counts in the tab order after previous, and gives the window
    // a key (F6) that moves to them.
    void followInTabOrder(QWidget *previous);
    StatusText *progressLabel = nullptr;
    StatusText *summaryLabel = nullptr;
    // Holds the two texts and the counts.
    StatusLines *textLines = nullptr;

    QueueStatus &queueStatus() { return m_status; }
    // The rate at which the queue's progress is shown.
    static constexpr int TickMilliseconds = 250;
    // True while the queue's progress is being followed.
    bool ticking() const { return m_ticker.isActive(); }

private:
    void onListImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                        qsizetype notUnderstood, const QStringList &uncheckedKinds,
                        qsizetype nameTooLong, qsizetype afterNul, bool outOfMemory,
                        const QList<LengthKind> &lengthKinds, const QList<ListLineCheck> &lines,
                        const QList<std::uint64_t> &orders);
    void onRunStarted(const QByteArray &path);
    void onRunFinished(const QByteArray &path, qint64 bytes, const QModelIndex &entry);
    void tick();
    void checkIdle();
    void showCounts();
    void showProgress();
    void showSummary();

    WindowQueue *m_queue;
    QueueStatus m_status;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    // Single shots: the first turn of the event loop after a run has ended
    // tells whether the queue goes on; the counts follow a change of the
    // list at once while no queue runs.
    QTimer m_idleCheck;
    QTimer m_countsLater;
    bool m_countsDirty = true;
};
