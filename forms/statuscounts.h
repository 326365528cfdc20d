// The list's counts in the status bar, each a flat button: choosing one shows
// only the entries it counts, choosing it again shows them all. While only
// some entries show, a note says how many and a "Show all" button is beside.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class FileListFilter;
class FileListModel;
class QLabel;
class QToolButton;

class StatusCounts : public QWidget {
    Q_OBJECT
public:
    StatusCounts(const FileListModel *files, FileListFilter *filter, QWidget *parent);

    // Reads the counts afresh.
    void refresh();
    // The counts as one text: "3 pending, 198 match, 2 no match, 1 error".
    QString fullText() const { return m_fullText; }

    // The button of a kind (see EntryKind); hidden while it has no count to show.
    QToolButton *button(int kind) const { return m_buttons.value(kind); }
    QToolButton *showAllButton() const { return m_showAll; }
    // "Showing 2 of 2000"; hidden while every entry shows.
    QLabel *filterNote() const { return m_note; }
    // The buttons as Tab visits them, and the first of them that shows.
    QList<QWidget *> tabOrder() const;
    QWidget *firstShown() const;

signals:
    // A kind was chosen; FileListFilter::AllKinds for every entry.
    void kindChosen(int kind);

private:
    void showFilter();

    const FileListModel *m_files;
    FileListFilter *m_filter;
    QLabel *m_noFiles = nullptr;
    QLabel *m_note = nullptr;
    QToolButton *m_showAll = nullptr;
    QList<QToolButton *> m_buttons; // by kind
    QString m_fullText;
    bool m_showingFilter = false;
};
