#include "base/collation.h"

#include "base/db_error.h"
#include "platform/per_thread.h"

#include <memory>
#include <unicode/ucol.h>

namespace korax::base {

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const noexcept { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr openCollator() {
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr c(ucol_open("de", &status));
    if (U_FAILURE(status) || !c)
        throw DbError(QStringLiteral("Die Sortierregeln für Texte (ICU) sind nicht verfügbar."));
    // Secondary strength: letters and accents decide, case does not.
    ucol_setStrength(c.get(), UCOL_SECONDARY);
    return c;
}

// A collator must not be used by two threads at once; each thread keeps its own.
UCollator* collator() {
    static platform::PerThread<CollatorPtr> collators(&openCollator);
    return collators.get().get();
}

const UChar* chars(QStringView s) {
    return reinterpret_cast<const UChar*>(s.utf16());
}

} // namespace

int collate(QStringView a, QStringView b) {
    switch (ucol_strcoll(collator(), chars(a), int32_t(a.size()), chars(b), int32_t(b.size()))) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

QByteArray collationKey(QStringView text) {
    QByteArray key(int(text.size()) * 2 + 16, Qt::Uninitialized);
    for (;;) {
        const int32_t needed = ucol_getSortKey(collator(), chars(text), int32_t(text.size()),
                                               reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (needed <= key.size()) {
            // The key ends in a zero byte that takes no part in the order.
            key.truncate(needed > 0 ? needed - 1 : 0);
            return key;
        }
        key.resize(needed);
    }
}

} // namespace korax::base
