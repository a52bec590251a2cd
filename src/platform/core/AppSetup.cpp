/*
 * Process-wide setup on Linux: core dumps are turned off through the resource limit and prctl, and
 * the Windows CJK font names the forms ask for are mapped to whichever of the listed CJK fonts are
 * installed.
 */
#include "core/AppSetup.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace core {

bool disableCoreDumps()
{
    const struct rlimit none = {0, 0};
    // Both calls are made even when the first fails; the result is true only if both succeed.
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

void installFontSubstitutes()
{
    // 宋体/SimSun do not exist here; without a substitute the metrics of
    // forms and printed pages drift. Prefer Simplified Chinese shapes.
    const QStringList candidates = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
        QStringLiteral("AR PL UMing CN")};
    // Only installed candidates are kept, in the listed order, which is the order Qt tries
    // substitutes in.
    const QStringList families = QFontDatabase::families();
    QStringList present;
    for (const QString &c : candidates)
        if (families.contains(c, Qt::CaseInsensitive))
            present << c;
    // With none of them installed, the font names are left unmapped.
    if (present.isEmpty())
        return;
    // Both the Chinese and the Latin name of each family are mapped, since a form may name either.
    for (const QString &name :
         {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
          QStringLiteral("NSimSun"), QStringLiteral("黑体"), QStringLiteral("SimHei")})
        QFont::insertSubstitutions(name, present);
}

} // namespace core
