#include "base/number_text.h"
#include "race/schema.h"

#include <limits>

namespace korax::race {

base::Value keyValue(int koraxVers, qint64 n) {
    if (koraxVers >= 2) {
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return base::Value::int32(qint32(n));
        return base::Value::int64(n);
    }
    // The form in which the race program turned numbers into key texts: a blank stands where
    // a minus sign would.
    const QString digits = base::plainNumberText(n);
    return base::Value::text(n < 0 ? digits : QStringLiteral(" ") + digits);
}

double keyNumber(const base::Value& v) {
    return v.isText() ? base::leadingNumber(v.textValue()) : v.toDouble();
}

} // namespace korax::race
