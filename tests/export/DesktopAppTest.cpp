// Whether the desktop has an application for a file type, asked of a
// stand-in xdg-mime on PATH that records its arguments.
#include "export/DesktopApp.h"
#include "export/Readers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// PATH holds only a folder with an xdg-mime running this shell script body
// (or none when the body is null), until the end of the scope.
class XdgMimeOnPath {
public:
    explicit XdgMimeOnPath(const char *body) : oldPath_(qgetenv("PATH"))
    {
        if (body) {
            QFile script(dir_.filePath("xdg-mime"));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            // Nothing else is on PATH: the script uses shell built-ins only.
            const QByteArray record = QFile::encodeName(dir_.filePath("arguments"));
            script.write("#!/bin/sh\necho \"$@\" > '" + record + "'\n");
            script.write(body);
            script.write("\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir_.path()));
    }
    ~XdgMimeOnPath() { qputenv("PATH", oldPath_); }
    QString arguments() const
    {
        QFile file(dir_.filePath("arguments"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

} // namespace

TEST(DesktopApp, AnApplicationIsOneThatXdgMimeNamesAsDefault)
{
    const struct {
        const char *body; // nullptr: no xdg-mime at all
        bool has;
    } cases[] = {
        {"echo libreoffice-calc.desktop", true},
        {"true", false},                        // names none
        {"echo ' '", false},                    // names none, in blanks
        {"echo wps-et.desktop; exit 4", false}, // failed
        {nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body ? c.body : "no xdg-mime");
        XdgMimeOnPath xdgMime(c.body);
        EXPECT_EQ(gridexport::desktopHasApplicationFor(gridexport::XlsMimeType), c.has);
        if (c.body) {
            EXPECT_EQ(xdgMime.arguments(), "query default application/vnd.ms-excel");
        }
    }
}
