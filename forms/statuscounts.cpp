#include "statuscounts.h"

#include "model/filelistfilter.h"
#include "model/filelistmodel.h"
#include "model/queuestatus.h"
#include "model/status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

#include <array>

namespace {

// In the order of the counts' text; the failures view, which gathers some of
// them, after them all.
constexpr std::array<int, 7> ShownOrder{KindPending, KindMatch,    KindNoMatch, KindNotCompared,
                                        KindError,   KindCanceled, KindFailures};

QToolButton *makeLinkButton(QWidget *parent, const QString &objectName) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab like any button, but a click leaves the focus where
    // it was, in the list as a rule.
    button->setFocusPolicy(Qt::TabFocus);
    // Drawn as a link, so that the counts read as text that can be chosen.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    return button;
}

} // namespace

StatusCounts::StatusCounts(const FileListModel *files, FileListFilter *filter, QWidget *parent)
    : QWidget(parent), m_files(files), m_filter(filter) {
    setObjectName(QStringLiteral("fileCounts"));
    setAccessibleName(tr("File counts"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("filterNote"));
    m_note->setAccessibleName(tr("Filter"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setContentsMargins(4, 0, 2, 0);
    m_note->hide();
    layout->addWidget(m_note);
    m_showAll = makeLinkButton(this, QStringLiteral("btnShowAll"));
    m_showAll->setText(tr("Show all"));
    m_showAll->setAccessibleName(tr("Show all"));
    m_showAll->setToolTip(tr("Show every file of the list"));
    m_showAll->hide();
    connect(m_showAll, &QToolButton::clicked, this,
            [this] { emit kindChosen(FileListFilter::AllKinds); });
    layout->addWidget(m_showAll);
    layout->addSpacing(8);

    m_noFiles = new QLabel(tr("No files"), this);
    m_noFiles->setObjectName(QStringLiteral("noFiles"));
    m_noFiles->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_noFiles);

    m_buttons.resize(KindFailures + 1);
    for (const int kind :
         std::initializer_list<int>{KindPending, KindMatch, KindNoMatch, KindNotCompared, KindError,
                                    KindCanceled, KindFailures}) {
        QString name = kindName(kind);
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        QToolButton *button = makeLinkButton(this, QStringLiteral("count-") + name);
        button->setCheckable(true);
        button->hide();
        // A click, Space and a screen reader's "Press" and "Toggle" all
        // toggle the button; the choice is made there, once for each.
        connect(button, &QToolButton::toggled, this, [this, kind] {
            if (m_showingFilter)
                return;
            emit kindChosen(m_filter->kind() == kind ? FileListFilter::AllKinds : kind);
            // The button's own toggle follows the filter, not the click.
            showFilter();
        });
        layout->addWidget(button);
        m_buttons[kind] = button;
    }

    // The note's numbers follow the counts, which the status bar reads at
    // its own pace; a new choice shows at once.
    connect(m_filter, &FileListFilter::kindChanged, this, &StatusCounts::refresh);
    refresh();
}

void StatusCounts::refresh() {
    const QList<ShownCount> counts = kindCounts(*m_files);
    m_fullText = countsText(*m_files);
    setAccessibleDescription(m_fullText);
    m_noFiles->setVisible(counts.isEmpty());
    QList<bool> shown(KindFailures + 1, false);
    for (const ShownCount &count : counts) {
        QToolButton *button = m_buttons.at(count.kind);
        if (button->text() != count.text) {
            button->setText(count.text);
            button->setAccessibleName(count.text);
        }
        shown[count.kind] = true;
    }
    // The failures view is worth offering once there is anything to gather.
    if (const int failures = m_files->kindCount(KindFailures); failures > 0) {
        QToolButton *button = m_buttons.at(KindFailures);
        const QString text = kindCountText(KindFailures, failures);
        if (button->text() != text) {
            button->setText(text);
            button->setAccessibleName(text);
        }
        shown[KindFailures] = true;
    }
    for (int kind = 0; kind <= KindFailures; ++kind) {
        QToolButton *button = m_buttons.at(kind);
        // The kind shown alone keeps its button, so that it can be chosen
        // again even once none is left.
        if (!shown.at(kind) && kind == m_filter->kind()) {
            const QString text = kindCountText(kind, 0);
            button->setText(text);
            button->setAccessibleName(text);
            shown[kind] = true;
        }
        button->setVisible(shown.at(kind));
    }
    showFilter();
}

QList<QWidget *> StatusCounts::tabOrder() const {
    QList<QWidget *> order{m_showAll};
    for (const int kind : ShownOrder)
        order.append(m_buttons.at(kind));
    return order;
}

QWidget *StatusCounts::firstShown() const {
    for (QWidget *w : tabOrder()) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

void StatusCounts::showFilter() {
    // The states set here are the filter's, not a choice of the user's.
    const QScopedValueRollback<bool> showing(m_showingFilter, true);
    const bool filtering = m_filter->filtering();
    for (int kind = 0; kind <= KindFailures; ++kind) {
        QToolButton *button = m_buttons.at(kind);
        const bool chosen = kind == m_filter->kind();
        button->setChecked(chosen);
        QFont font = button->font();
        if (font.bold() != chosen) {
            font.setBold(chosen);
            button->setFont(font);
        }
        const QString hint = chosen ? tr("Only these are shown; choose again to "
                                         "show every file")
                                    : tr("Show only these files");
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    }
    m_showAll->setVisible(filtering);
    m_note->setVisible(filtering);
    if (filtering) {
        const QString note = tr("Showing %1 of %2").arg(m_filter->rowCount()).arg(m_files->count());
        if (m_note->text() != note) {
            m_note->setText(note);
            m_note->setAccessibleDescription(note);
        }
    }
}
