// Reads UTF-8 names, one a line, from standard input and writes
// PinyinInitials of each, one a line, to standard output. Built and run by
// genregions.py so that the tbyhmpy column comes from the program's own
// unit HzSpell.
#include "waybill/HzSpell.h"

#include <iostream>
#include <string>

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString name = QString::fromUtf8(line.data(), qsizetype(line.size()));
        std::cout << hzspell::PinyinInitials(name).toStdString() << '\n';
    }
    return 0;
}
