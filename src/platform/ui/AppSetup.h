#pragma once
// What every run of the program (and every GUI test) sets up once the
// application object exists: fonts, Qt's Chinese standard buttons.
namespace ui {

void setupApplication();

} // namespace ui
