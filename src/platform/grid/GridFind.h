#pragma once
// Finding text in the cells a grid shows, and the grid's find dialog.
#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace grid {

enum class FindResult { Found, NotFound, Stopped };

struct FindOptions {
    enum Direction { All, Down, Up };
    QString text;
    int column = -1; // a shown column, -1 for every column
    bool caseSensitive = false;
    bool wholeCell = false; // else any part of the cell
    Direction direction = All;
};

// The first cell after `from` (before it, searching up) whose shown text
// matches, walking row by row; All goes on from the top after the last row
// and ends at `from` itself. An invalid `from` starts at the first or last
// cell. Invalid when nothing matches.
QModelIndex findCell(const QAbstractItemModel &model, const QModelIndex &from,
                     const FindOptions &options);

// "查找": stays open while the user clicks "查找下一个"; each click calls the
// grid's find, which makes the found row current.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    using FindNext = std::function<FindResult(const FindOptions &)>;
    // columns: the captions of the grid's shown columns.
    GridFindDialog(const QStringList &columns, FindNext find, QWidget *parent = nullptr);

    FindOptions options() const;
    void setOptions(const FindOptions &o);
    void findNext();

private:
    FindNext m_findNext;
    QLineEdit *m_text;
    QComboBox *m_column;
    QCheckBox *m_case;
    QComboBox *m_match;
    QComboBox *m_direction;
};

} // namespace grid
