#pragma once
// What every run of the program sets up before its windows: no core
// dumps, the substitutes of the forms' font. The application's own setup
// (ui/AppSetup.h) uses them.
namespace core {

// Private by default: no core file and no dump of the process's memory
// (the database key, passwords typed at the login). Call first of all.
// False when the system refused either.
bool disableCoreDumps();

// The form font 宋体 at the forms' size, mapped to an installed CJK font.
void installFontSubstitutes();

} // namespace core
