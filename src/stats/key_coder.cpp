#include "stats/key_coder.h"

#include <cmath>

namespace korax::stats {

namespace {

// A key that is a whole number in the direct range codes as that number, as direct() does.
quint32 directNumber(const base::EqualityKey& key, qint64 limit) {
    const double* d = std::get_if<double>(&key);
    if (d && *d >= 0 && *d < double(limit) && *d == std::trunc(*d))
        return quint32(*d) + 1;
    return 0;
}

} // namespace

quint32 KeyCoder::intern(const base::Value& v) {
    std::optional<base::EqualityKey> key = base::equalityKey(domain_, v);
    if (!key)
        return 0;
    if (const quint32 c = directNumber(*key, kDirect))
        return c;
    const auto next = quint32(kDirect + 1 + qint64(interned_.size()));
    return interned_.try_emplace(std::move(*key), next).first->second;
}

quint32 KeyCoder::lookup(const base::Value& v) const {
    const std::optional<base::EqualityKey> key = base::equalityKey(domain_, v);
    if (!key)
        return 0;
    if (const quint32 c = directNumber(*key, kDirect))
        return c;
    const auto it = interned_.find(*key);
    return it == interned_.end() ? 0 : it->second;
}

} // namespace korax::stats
