#include "statusbar.h"

#include "listactions.h"
#include "mainform.h"
#include "model/filelistmodel.h"
#include "statuscounts.h"

#include <QResizeEvent>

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

// The width a text needs is what the label asks for, never what it insists on.
QSize StatusText::minimumSizeHint() const {
    return {m_elides ? 0 : sizeHint().width(), QLabel::minimumSizeHint().height()};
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
    const QString shown =
        !m_elides ? m_fullText
                  : fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
    if (shown != text())
        setText(shown);
}

QueueStatusBar::QueueStatusBar(TMainForm *form)
    : QStatusBar(form), m_form(form), m_status(form->files()) {
    setObjectName(QStringLiteral("statusBar"));
    setAccessibleName(tr("Status"));
    // The window's border resizes it; a grip would be one more control.
    setSizeGripEnabled(false);

    progressLabel = new StatusText(tr("Queue progress"), true, this);
    summaryLabel = new StatusText(tr("List summary"), true, this);
    counts = new StatusCounts(form->files(), form->listFilter(), this);
    progressLabel->hide();
    summaryLabel->hide();
    addWidget(progressLabel, 1);
    addWidget(summaryLabel, 1);
    addPermanentWidget(counts);
    connect(counts, &StatusCounts::kindChosen, form->listActions, &FileListActions::showOnly);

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
    connect(form->files(), &FileListModel::statusCountsChanged, this, [this] {
        m_countsDirty = true;
        if (!m_ticker.isActive() && !m_countsLater.isActive())
            m_countsLater.start();
    });
    connect(form, &TMainForm::runStarted, this, &QueueStatusBar::onRunStarted);
    connect(form, &TMainForm::runFinished, this,
            [this](const QByteArray &path, const QString &, qint64 bytes) {
                onRunFinished(path, bytes);
            });
    connect(form, &TMainForm::listImported, this, &QueueStatusBar::onListImported);
    connect(&m_status, &QueueStatus::summaryChanged, this, &QueueStatusBar::showSummary);
    showCounts();
}

void QueueStatusBar::onListImported(const QByteArray &listPath, const QList<QByteArray> &paths,
                                    qsizetype notUnderstood, const QStringList &uncheckedKinds,
                                    qsizetype nameTooLong, qsizetype afterNul,
                                    const QList<LengthKind> &lengthKinds) {
    QList<KindFound> kinds;
    for (const LengthKind &found : lengthKinds)
        kinds.append({QString::fromStdString(digestName(found.kind)), found.byDigests});
    m_status.listImported(listPath, paths, notUnderstood, uncheckedKinds, nameTooLong, afterNul,
                          kinds);
}

void QueueStatusBar::onRunStarted(const QByteArray &path) {
    m_status.runStarted(path, m_clock.elapsed());
    if (!m_ticker.isActive()) {
        m_ticker.start();
        showProgress();
    }
}

void QueueStatusBar::onRunFinished(const QByteArray &path, qint64 bytes) {
    m_status.runFinished(path, bytes);
    // Whether a next run starts is decided after this signal.
    if (!m_idleCheck.isActive())
        m_idleCheck.start();
}

void QueueStatusBar::checkIdle() {
    if (m_form->queue()->busy())
        return;
    m_ticker.stop();
    m_status.queueEnded();
    progressLabel->setFullText(QString());
    showCounts();
}

void QueueStatusBar::tick() {
    if (!m_form->queue()->busy()) {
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
    const WindowQueue &queue = *m_form->queue();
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
    summaryLabel->setFullText(m_status.summary());
}
