#include "statusbar.h"

#include "listactions.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "session/session.h"
#include "statuscounts.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include <algorithm>

StatusText::StatusText(const QString &accessibleName, bool elides, QWidget *parent)
    : QLabel(parent), m_elides(elides) {
    setAccessibleName(accessibleName);
    setObjectName(accessibleName);
    setTextFormat(Qt::PlainText);
    // Clear of the window's edge and of the neighbouring text.
    setContentsMargins(4, 0, 4, 0);
}

void StatusText::setFullText(const QString &text) {
    if (text == m_fullText)
        return;
    m_fullText = text;
    setToolTip(text);
    setAccessibleDescription(text);
    setVisible(!text.isEmpty());
    updateGeometry();
    elide();
}

void StatusText::setKeptWhole(const QString &text, int most) {
    m_keptWhole = text;
    m_keptMost = most;
    updateGeometry();
}

// The width a text needs is what the label asks for, never what it insists
// on; but for the part that must stay whole, as far as it is not too long.
QSize StatusText::minimumSizeHint() const {
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    int least = m_elides ? 0 : sizeHint().width();
    if (m_elides && !m_keptWhole.isEmpty())
        least = std::min(fontMetrics().horizontalAdvance(
                             m_keptWhole == m_fullText ? m_keptWhole : m_keptWhole + u'\u2026') +
                             margins,
                         m_keptMost);
    return {least, QLabel::minimumSizeHint().height()};
}

QSize StatusText::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return {fontMetrics().horizontalAdvance(m_fullText) + margins, hint.height()};
}

void StatusText::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void StatusText::elide() {
    // Whole clauses and words go, never half a word.
    const QFontMetrics metrics = fontMetrics();
    const QString shown = !m_elides ? m_fullText
                                    : abbreviatedText(m_fullText, contentsRect().width(),
                                                      [&metrics](const QString &t) {
                                                          return metrics.horizontalAdvance(t);
                                                      });
    if (shown != text())
        setText(shown);
}

QueueStatusBar::QueueStatusBar(QWidget *parent, Session *session, FileListFilter *filter,
                               FileListActions *actions)
    : QStatusBar(parent), m_queue(session->queue()), m_status(session->files()) {
    setObjectName(QStringLiteral("statusBar"));
    setAccessibleName(tr("Status"));
    // The window's border resizes it; a grip would be one more control.
    setSizeGripEnabled(false);

    progressLabel = new StatusText(tr("Queue progress"), true, this);
    summaryLabel = new StatusText(tr("List summary"), true, this);
    counts = new StatusCounts(session->files(), filter, this);
    progressLabel->hide();
    summaryLabel->hide();
    addWidget(progressLabel, 1);
    addWidget(summaryLabel, 1);
    addPermanentWidget(counts);
    connect(counts, &StatusCounts::kindChosen, actions, &FileListActions::showOnly);

    m_clock.start();
    m_ticker.setInterval(TickMilliseconds);
    m_idleCheck.setSingleShot(true);
    m_idleCheck.setInterval(0);
    m_countsLater.setSingleShot(true);
    m_countsLater.setInterval(0);
    connect(&m_ticker, &QTimer::timeout, this, &QueueStatusBar::tick);
    connect(&m_idleCheck, &QTimer::timeout, this, &QueueStatusBar::checkIdle);
    connect(&m_countsLater, &QTimer::timeout, this, &QueueStatusBar::showCounts);

    // A queue of small files changes the counts for every file; they are
    // shown at the tick's rate then, not at the runs' rate.
    connect(session->files(), &FileListModel::statusCountsChanged, this, [this] {
        m_countsDirty = true;
        if (!m_ticker.isActive() && !m_countsLater.isActive())
            m_countsLater.start();
    });
    connect(m_queue, &WindowQueue::runStarted, this, &QueueStatusBar::onRunStarted);
    connect(m_queue, &WindowQueue::runFinished, this,
            [this](const QByteArray &path, const FileHashResult &, qint64 bytes,
                   const QModelIndex &entry) { onRunFinished(path, bytes, entry); });
    connect(session, &Session::listImported, this, &QueueStatusBar::onListImported);
    connect(session, &Session::referenceReplaced, &m_status, &QueueStatus::referenceReplaced);
    connect(&m_status, &QueueStatus::summaryChanged, this, &QueueStatusBar::showSummary);
    showCounts();
}

void QueueStatusBar::onListImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                                    qsizetype notUnderstood, const QStringList &uncheckedKinds,
                                    qsizetype nameTooLong, qsizetype afterNul, bool outOfMemory,
                                    const QList<LengthKind> &lengthKinds,
                                    const QList<ListLineCheck> &lines) {
    QList<KindFound> kinds;
    for (const LengthKind &found : lengthKinds)
        kinds.append({QString::fromStdString(digestName(found.kind)), found.byDigests});
    m_status.listImported(listPath, paths, notUnderstood, uncheckedKinds, nameTooLong, afterNul,
                          outOfMemory, kinds, lines);
}

void QueueStatusBar::onRunStarted(const QByteArray &path) {
    m_status.runStarted(path, m_clock.elapsed());
    if (!m_ticker.isActive()) {
        m_ticker.start();
        showProgress();
    }
}

void QueueStatusBar::onRunFinished(const QByteArray &path, qint64 bytes, const QModelIndex &entry) {
    // The entry recorded is at hand; an entry queued again or removed
    // meanwhile is looked up.
    if (entry.isValid())
        m_status.runFinished(
            path, bytes, &static_cast<const FileListModel *>(entry.model())->entry(entry.row()));
    else
        m_status.runFinished(path, bytes);
    // Whether a next run starts is decided after this signal.
    if (!m_idleCheck.isActive())
        m_idleCheck.start();
}

void QueueStatusBar::checkIdle() {
    if (m_queue->busy())
        return;
    m_ticker.stop();
    m_status.queueEnded();
    progressLabel->setFullText(QString());
    showCounts();
}

void QueueStatusBar::tick() {
    if (!m_queue->busy()) {
        checkIdle();
        return;
    }
    showProgress();
    if (m_countsDirty)
        showCounts();
}

void QueueStatusBar::showCounts() {
    m_countsDirty = false;
    counts->refresh();
}

void QueueStatusBar::showProgress() {
    const WindowQueue &queue = *m_queue;
    qint64 bytes = 0;
    qint64 size = -1;
    if (queue.busy()) {
        // Files read ahead, in lanes beside the current one, are work done
        // for the queue too.
        bytes = queue.bytesRead() + queue.bytesReadAhead();
        size = queue.fileSize();
    }
    progressLabel->setFullText(progressText(m_status.progress(bytes, size, m_clock.elapsed())));
}

void QueueStatusBar::showSummary() {
    const QString summary = m_status.summary();
    // The list's counts stay whole, whatever else the bar shows.
    summaryLabel->setKeptWhole(summaryCore(summary), width() / 2);
    summaryLabel->setFullText(summary);
    // The lists verified before it stay within reach, the last one last.
    const QStringList all = m_status.summaries();
    if (!summary.isEmpty() && all.size() > 1) {
        summaryLabel->setToolTip(all.join(u'\n'));
        summaryLabel->setAccessibleDescription(all.join(u'\n'));
    }
}

void QueueStatusBar::followInTabOrder(QWidget *previous) {
    // After the window's own controls, Tab visits the counts; F6 goes there
    // from anywhere in the window.
    for (QWidget *w : counts->tabOrder()) {
        setTabOrder(previous, w);
        previous = w;
    }
    auto *toCounts = new QShortcut(QKeySequence(Qt::Key_F6), window());
    toCounts->setObjectName(QStringLiteral("goToCounts"));
    connect(toCounts, &QShortcut::activated, this, [this] {
        if (QWidget *first = counts->firstShown())
            first->setFocus(Qt::ShortcutFocusReason);
    });
}
