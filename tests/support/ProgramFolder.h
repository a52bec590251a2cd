#pragma once
#include "support/TestApp.h"
// A program folder in a temporary directory: a new database made from the
// schema (or a copy of a given one), the templates, and the program's paths
// pointed at it.
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QDialog;

namespace app {
class Program;
struct Wiring;
} // namespace app

namespace testsupport {

class ProgramFolder {
public:
    // An empty database argument means a fresh one.
    explicit ProgramFolder(const QString &database = QString());
    ~ProgramFolder();

    QString dir() const; // with a trailing '/'
    QString path(const QString &relative) const { return dir() + relative; }
    QString iniPath() const;
    QString databasePath() const;

private:
    QTemporaryDir m_tmp;
};

// A whole run of the program on a program folder, started and logged in
// through the dialog hook (operator "001" with the default password).
class RunningProgram {
public:
    explicit RunningProgram(bool logIn = true);
    ~RunningProgram();

    app::Program &program() { return *m_program; }
    ProgramFolder &folder() { return m_folder; }

private:
    ProgramFolder m_folder;
    std::unique_ptr<app::Program> m_program;
};

// The database key and default operator password of a fresh folder.
QString defaultPassword();

// A program made and started afresh, the program-wide state and the end
// request of an earlier run cleared; its show() is the caller's.
std::unique_ptr<app::Program> startProgram(const app::Wiring &wiring);

// Fills in and confirms the login dialog as operator "001" with the default
// password; a DialogAnswers handler.
int logInAsDefaultOperator(QDialog *login);

} // namespace testsupport
