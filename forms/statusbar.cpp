#include "statusbar.h"

#include "listactions.h"
#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "session/session.h"
#include "statuscounts.h"

#include <QEvent>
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

StatusLines::StatusLines(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusLines"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatusLines::setItems(const QList<QWidget *> &items) {
    m_items = items;
    for (QWidget *item : items) {
        item->setParent(this);
        item->installEventFilter(this);
    }
    relayout();
}

QList<StatusLines::Place> StatusLines::places(int width) const {
    QList<Place> placed;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    const auto endLine = [&] {
        y += lineHeight;
        x = 0;
        lineHeight = 0;
    };
    for (QWidget *item : m_items) {
        if (item->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        if (x > 0 && x + Spacing + hint.width() > width)
            endLine();
        const int left = x > 0 ? x + Spacing : 0;
        const int itemWidth = std::max(0, std::min(hint.width(), width - left));
        placed.append({item, QRect(left, y, itemWidth, hint.height())});
        lineHeight = std::max(lineHeight, hint.height());
        x = left + itemWidth;
    }
    // The last one keeps to the right edge of its line; every item of a
    // line takes the line's height.
    if (!placed.isEmpty() && placed.last().item == m_items.last()) {
        QRect &last = placed.last().rect;
        last.moveRight(width - 1);
    }
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const int top = placed.at(i).rect.top();
        int height = 0;
        for (const Place &p : std::as_const(placed)) {
            if (p.rect.top() == top)
                height = std::max(height, p.rect.height());
        }
        placed[i].rect.setHeight(height);
    }
    return placed;
}

int StatusLines::heightForWidth(int width) const {
    int height = 0;
    for (const Place &p : places(width))
        height = std::max(height, p.rect.bottom() + 1);
    return std::max(height, fontMetrics().height());
}

QSize StatusLines::sizeHint() const {
    int width = 0;
    for (QWidget *item : m_items) {
        if (!item->isHidden())
            width += item->sizeHint().width() + Spacing;
    }
    const int at = this->width() > 0 ? this->width() : width;
    return {width, heightForWidth(at)};
}

QSize StatusLines::minimumSizeHint() const {
    // Never wider than the window makes it; as high as its lines are at
    // its width.
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

bool StatusLines::event(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

bool StatusLines::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
        event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void StatusLines::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void StatusLines::relayout() {
    for (const Place &p : places(width())) {
        if (p.item->geometry() != p.rect)
            p.item->setGeometry(p.rect);
    }
    // Another count of lines, or a taller text (the counts' buttons after
    // "No files"), changes the bar's height.
    const int height = heightForWidth(width());
    if (height != m_height) {
        m_height = height;
        updateGeometry();
    }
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
    textLines = new StatusLines(this);
    textLines->setItems({progressLabel, summaryLabel, counts});
    addWidget(textLines, 1);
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
                                    const QList<ListLineCheck> &lines,
                                    const QList<std::uint64_t> &orders) {
    QList<KindFound> kinds;
    for (const LengthKind &found : lengthKinds)
        kinds.append({QString::fromStdString(digestName(found.kind)), found.byDigests});
    m_status.listImported(listPath, paths, notUnderstood, uncheckedKinds, nameTooLong, afterNul,
                          outOfMemory, kinds, lines, orders);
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
