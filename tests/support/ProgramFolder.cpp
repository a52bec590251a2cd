/*
 * Builds a program folder in a temporary directory and starts the program on it. ProgramFolder
 * copies the database (a fresh one unless another is given) and the report templates. Until it is
 * destroyed, it points the program's directory and file name at the folder. RunningProgram, whose
 * folder member is constructed first, then starts the program and shows it, answering the login
 * dialog through a dialog hook.
 */
#include "support/ProgramFolder.h"

#include "support/Hooks.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "print/Wiring.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include <gtest/gtest.h>

namespace testsupport {

QString defaultPassword() { return QStringLiteral("123456"); }

ProgramFolder::ProgramFolder(const QString &database)
{
    const QString src = QStringLiteral(TESMARK_PROGRAM_DIR);
    QDir d(m_tmp.path());
    d.mkpath(QStringLiteral("dat"));
    d.mkpath(QStringLiteral("report"));
    const QString from = database.isEmpty() ? QStringLiteral(TESMARK_FRESH_DB) : database;
    // A failed copy throws, so no test runs against a missing database.
    if (!QFile::copy(from, databasePath()))
        throw std::runtime_error("cannot copy the database " + from.toStdString());
    // The copy gets owner read and write permission, so the program can write to it even when the
    // source file was read-only.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    const QDir reports(src + QStringLiteral("/report"));
    for (const QString &f : reports.entryList({QStringLiteral("*.rmf")}, QDir::Files))
        QFile::copy(reports.filePath(f), dir() + QStringLiteral("report/") + f);
    core::setProgramDir(dir());
    core::setProgramFileName(QStringLiteral("tesmark"));
}

ProgramFolder::~ProgramFolder()
{
    core::setProgramDir(QString());
    core::setProgramFileName(QString());
}

QString ProgramFolder::dir() const { return m_tmp.path() + QLatin1Char('/'); }
QString ProgramFolder::iniPath() const { return dir() + QStringLiteral("tesmark.ini"); }
QString ProgramFolder::databasePath() const { return dir() + QStringLiteral("dat/dzxcb.mdb"); }

int logInAsDefaultOperator(QDialog *login)
{
    login->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setEditText(QStringLiteral("001"));
    login->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(defaultPassword());
    login->findChild<QPushButton *>(QStringLiteral("spSkinButton3"))->click();
    // -1 tells the dialog hook to use the result the dialog set itself after the button click.
    return -1;
}

std::unique_ptr<app::Program> startProgram(const app::Wiring &wiring)
{
    // Clears the end request and the program-wide state that an earlier run in the same test
    // process may have left.
    app::resetTerminateRequest();
    app::state() = app::ProgramState();
    auto program = std::make_unique<app::Program>(wiring);
    program->start();
    return program;
}

RunningProgram::RunningProgram(bool logIn) : m_program(startProgram(print::wiring()))
{
    // The hook exists only until this constructor returns, so the login dialog is answered only
    // while show() runs.
    DialogAnswers answers;
    answers.handlers[QStringLiteral("Formlogin")] = [logIn](QDialog *d) {
        return logIn ? logInAsDefaultOperator(d) : int(QDialog::Rejected);
    };
    m_program->show();
}

RunningProgram::~RunningProgram()
{
    // The program is destroyed before the folder, whose destructor clears the paths. The end
    // request is then cleared for the next run.
    m_program.reset();
    app::resetTerminateRequest();
}

} // namespace testsupport
