#pragma once
// TFormusergl, the window "操作员管理".
// The operators window: adds, changes and deletes the logins of table userb.
// Passwords are stored as salted hashes, so for a clicked operator the
// password edits stay empty and show a placeholder for the stored one.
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

    // The placeholder both password edits show for a clicked operator while
    // they are empty: never the password or its hash, and never saved.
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
    // The placeholder of the password edits, for the operator clicked last.
    void showStoredPassword();
    // Both password edits empty after a click on an operator with a
    // stored password: the save keeps that password.
    bool keepsStoredPassword() const;

    std::unique_ptr<Ui::TFormusergl> ui;
    QSortFilterProxyModel *m_columns;
    // The stored password of the operator clicked last, for a save that
    // keeps it.
    QString m_clickedPassword;
};

// Writes one operator keyed by its code: updates the rows with that code,
// or inserts one. mm is the stored form of the password.
void saveOperator(const QString &code, const QString &name, const QString &mm);

} // namespace app
