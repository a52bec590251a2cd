#pragma once
// Whether the desktop has an application for a kind of file, asked before a
// file is written for it.
#include <QString>

#include <functional>

namespace gridexport {

// An Excel 97 workbook.
inline const QString XlsMimeType = QStringLiteral("application/vnd.ms-excel");

// True when the desktop names a default application for files of this MIME
// type (`xdg-mime query default`); false when xdg-mime is missing, fails or
// names none. A hook set by tests answers instead.
bool desktopHasApplicationFor(const QString &mimeType);
using DesktopAppHook = std::function<bool(const QString &mimeType)>;
void setDesktopAppHook(DesktopAppHook hook);

} // namespace gridexport
