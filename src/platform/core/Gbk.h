#pragma once
// Text in code page 936 (GBK), as the ini file and the pinyin initials
// need it. Characters GBK cannot hold become '?'.
#include <QByteArray>
#include <QString>

namespace core {

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

} // namespace core
