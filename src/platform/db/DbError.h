#pragma once
// A database error; its text is the engine's message.
#include "ui/Errors.h"

namespace db {

class DbError : public ui::AppError {
public:
    using ui::AppError::AppError;
};

} // namespace db
