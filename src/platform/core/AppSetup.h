#pragma once
// What every run of the program (and every GUI test) sets up once the
// application object exists: fonts, Qt's Chinese standard buttons.
namespace core {

// Private by default: no core file and no dump of the process's memory
// (the database key, passwords typed at the login). Call first of all.
// False when the system refused either.
bool disableCoreDumps();

void setupApplication();

// The form font 宋体 at the forms' size, mapped to an installed CJK font.
void installFontSubstitutes();

} // namespace core
