#pragma once
// The operators window: adds, changes and deletes the logins of table userb.
// Passwords are stored as salted hashes, so a clicked operator's password
// is shown as a placeholder that stands for the stored one.
#include <QDialog>

#include <memory>

class QSortFilterProxyModel;

namespace Ui {
class TFormusergl;
}

namespace app {

class TFormusergl : public QDialog {
    Q_OBJECT
public:
    explicit TFormusergl(QWidget *parent = nullptr);
    ~TFormusergl() override;

    // What both password edits show for a clicked operator: never the
    // password or its hash.
    static QString storedPasswordPlaceholder();

    // Handlers.
    void FormShow();
    void FormClose();
    void DBGrid1CellClick();
    void spSkinButton1Click(); // 保存
    void spSkinButton2Click(); // 删除
    void spSkinButton3Click(); // 返回

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    // Empties the edits, puts the focus into Edit1 and reopens the list.
    void restart();
    void openList();
    void showQueryRow();
    bool placeholderUnchanged() const;

    std::unique_ptr<Ui::TFormusergl> ui;
    QSortFilterProxyModel *m_columns;
    // The hash of the operator clicked last, for a save that keeps it.
    QString m_clickedHash;
    bool m_placeholderShown = false;
};

// Writes one operator keyed by its code: updates the rows with that code,
// or inserts one. mm is the stored form of the password (a hash).
void SaveOperator(const QString &code, const QString &name, const QString &mm);

} // namespace app
