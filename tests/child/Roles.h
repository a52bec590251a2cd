#pragma once
// The roles of the test child program, one file each. A role gets the
// arguments after its name, talks with the test that started it through
// testsupport::tellParent and lineFromParent, and returns the exit code.
#include <QStringList>

namespace testchild {

// <database>: takes the database file (BEGIN EXCLUSIVE), says "held", lets
// it go on the line "release", says "released" and ends with its input.
int holdDatabase(int &argc, char **argv, const QStringList &args);

// <database> <runtime folder>: one start of the program. It says "ready",
// waits for the instant to start (the system's monotonic clock in ns) on
// its input, starts, says whether it runs ("first") or ended ("second")
// and any message ("message:<text>"); the one that runs says "restored"
// on each restore request until its input ends.
int instanceStart(int &argc, char **argv, const QStringList &args);

// <database>: marks the staged waybills and stops for good half-way,
// after saying "marking", to be killed there.
int markUntilKilled(int &argc, char **argv, const QStringList &args);

// <from> <to>: copies a file safely and stops for good once the copy is
// whole under its temporary name, after saying "written:<temporary>".
int copyUntilKilled(int &argc, char **argv, const QStringList &args);

// <program folder>: a start of the program on that folder, as whichever
// user runs the child; says "message:<text>" for each message box and
// "done" at the end.
int startAsAnotherUser(int &argc, char **argv, const QStringList &args);

} // namespace testchild
