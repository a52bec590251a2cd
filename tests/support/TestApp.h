#pragma once
#include <QApplication>
#include <QString>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

// Sets QT_QPA_PLATFORM=offscreen and the like before Qt starts.
void prepareEnvironment();

// The application object of a test program, set up like the program's own
// (fonts, translations, date formats).
class TestApp : public QApplication {
public:
    TestApp(int &argc, char **argv);
    ~TestApp() override;
};

} // namespace testsupport
