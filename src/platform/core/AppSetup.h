#pragma once
// What every run of the program (and every GUI test) sets up once the
// application object exists: fonts, Qt's Chinese standard buttons.
namespace core {

void setupApplication();

// The form font 宋体 at the forms' size, mapped to an installed CJK font.
void installFontSubstitutes();

} // namespace core
