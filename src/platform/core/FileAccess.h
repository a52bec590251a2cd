#pragma once
// What may be done with a file, and who else has it: the causes the program
// names when it cannot write a file or must leave it alone.
#include <QString>

namespace core {

// Why the file (or a new file in the folder, when the path names a folder
// or a file that does not exist) cannot be written, as a sentence part for
// the user ("文件夹 … 是只读的"); empty when it can. A file or folder whose
// mode has no write bit counts as read-only for every user, root included.
QString readOnlyCause(const QString &path);

// Why the file cannot be opened at all by this user, from an errno of
// open(); a short sentence part for the user.
QString accessCause(int error);

// True when another process of this machine has the file open (any
// descriptor on the same device and inode). Processes of other users are
// seen only by root.
bool openedByOtherProcess(const QString &path);

// True when another process holds a record lock on any byte of the file,
// as database engines do while they read or write it. Opens no descriptor
// of this process on the file, except through the given one.
bool recordLockedElsewhere(int fd);

} // namespace core
