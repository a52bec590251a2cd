#pragma once
// gendb: fills a fresh program database (made by mkdb) with realistic
// waybills and address books, for measuring the program at its real sizes.
#include <QDate>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace gendb {

// Raised whenever what is generated changes, so that cached files made by
// an older generator are made again.
constexpr int FormatVersion = 1;

// The address books grow with the waybills, within these bounds.
constexpr int MinBookRows = 20000;
constexpr int MaxBookRows = 200000;
inline int defaultBookRows(int waybills)
{
    return std::clamp(waybills / 2, MinBookRows, MaxBookRows);
}

struct Options {
    QString out;     // the database file to write
    QString mkdb;    // the database tool that makes the empty file
    QString schema;  // data/schema.sql
    QString regions; // data/ (regions.tsv)
    int waybills = 100000;
    int senders = -1; // -1: defaultBookRows(waybills)
    int recipients = -1;
    int days = 730; // entry dates spread over this many days ...
    QDate today;    // ... ending here (invalid: today)
    std::uint64_t seed = 1;
};

struct Summary {
    int waybills = 0;
    int senders = 0;
    int recipients = 0;
    int printed = 0;
    qint64 fileBytes = 0;
    double seconds = 0;
};

// Makes opt.out: the empty database through mkdb, then every row in one
// transaction, written beside the target and renamed over it only when the
// commit has succeeded. Throws core::AppError (with the reason) on failure;
// the target is then left as it was.
Summary generate(const Options &opt);

} // namespace gendb
