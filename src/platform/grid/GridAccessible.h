#pragma once
// The grid as assistive technology (a screen reader) reads it: a table of
// cells, with the column titles and row numbers as headers. It answers
// from the rows asked for and from the selection's ranges, never from
// every cell, so that a list of a million rows answers at once.
namespace grid {

// The factory that gives every DBGridEh its accessible table; installed
// once, by the first grid.
void installGridAccessible();

} // namespace grid
