/*
 * Turns a caught error into the text the user is shown. An AppError gives its QString message with
 * its full Unicode text; any other std::exception gives what(), decoded in the local 8-bit
 * encoding.
 */
#include "core/AppError.h"

namespace core {

QString errorText(const std::exception &e)
{
    if (auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

// The stored error is rethrown so its type can be tested. The pointer must not be null, since
// rethrowing a null exception_ptr is undefined.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace core
