#pragma once
// What reading a template or a saved report came to, as a value: taken,
// or why not and where. The engine shows nothing of it; the command that
// asked decides what the user reads.
#include <QString>

namespace report {

struct LoadResult {
    enum Status {
        Loaded,       // read whole and taken
        Missing,      // no such file (a folder is no file)
        Unreadable,   // the file cannot be opened
        NotOurFormat, // not a file of this kind: empty, garbage, too large
        NewerVersion, // of a newer format version than this program reads
        Invalid,      // of this kind, but a value is missing or out of range
    };
    Status status = Loaded;
    // The file read; empty when bytes were read.
    QString file;
    // The value at fault inside it, e.g. "对象 3 的 x"; empty when the
    // fault is the file as a whole.
    QString where;
    // What is wrong: "无效", "文件太大", or the system's reason.
    QString what;

    bool ok() const { return status == Loaded; }
    // True when loaded, as a bool result would be.
    explicit operator bool() const { return ok(); }
    // The file is there but was not taken.
    bool refused() const { return status != Loaded && status != Missing; }
    // Where and what as one phrase: "对象 3 的 x 无效", "文件太大".
    QString reason() const { return where.isEmpty() ? what : where + QLatin1Char(' ') + what; }

    static LoadResult failed(Status status, const QString &what, const QString &where = {})
    {
        LoadResult r;
        r.status = status;
        r.what = what;
        r.where = where;
        return r;
    }
};

} // namespace report
