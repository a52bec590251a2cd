#include "ui/Errors.h"

#include "ui/MsgBox.h"

#include <QApplication>

namespace ui {

QString errorText(const std::exception &e)
{
    if (auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

QString withFullStop(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showErrorBox(const QString &text)
{
    messageBox(withFullStop(text), QString::fromLatin1(appTitle()), QMessageBox::Critical,
               QMessageBox::Ok, nullptr);
}

bool runGuarded(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        showErrorBox(errorText(e));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace ui
