#pragma once
// Where the program's files are, and the settings that are not the
// operator's: the database key and the default operator's password.
// Every path is relative to the folder of the program file.
#include <QByteArray>
#include <QString>

namespace core {

// The program's folder, with a trailing '/'. Tests point it elsewhere.
QString programDir();
void setProgramDir(const QString &dir);

// The program file's name; the ini file is named after it.
QString programFileName();
void setProgramFileName(const QString &name);

// <folder>/<program name less ".exe">.ini
QString iniPath();
// Ini path for a program file path (the rule alone, for tests).
QString iniPathFor(const QString &programFilePath);

QString databasePath(); // dat/dzxcb.mdb

// The database key: ini section [Database], key Password. Read, never
// written by the program.
QByteArray databaseKey();
QByteArray defaultDatabaseKey();

// The password the default operator "001" gets in a fresh database, which
// the login dialog's hint names: [Database] DefaultOperatorPassword.
QString defaultOperatorPassword();

} // namespace core
