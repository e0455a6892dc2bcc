#include "jet/row_match.h"

#include "jet/page_source.h"

#include <cstring>

namespace korax::jet {

RowMatch::RowMatch(const RowDecoder& decoder, int column, base::Domain domain, base::EqualityKey key)
    : decoder_(&decoder), column_(column), domain_(domain), key_(std::move(key)) {}

RowMatch::Answer RowMatch::quickStored(ByteView row) {
    ByteView form;
    if (decoder_->isNull(row, column_))
        return Answer::No;
    if (!decoder_->storedForm(row, column_, form))
        return Answer::Decode;
    if (haveLast_ && sameAsLast(form))
        return lastAnswer_ ? Answer::Yes : Answer::No;
    return decide(row, form) ? Answer::Yes : Answer::No;
}

bool RowMatch::matches(ByteView row, const PageSource& pages) {
    switch (quick(row)) {
    case Answer::Yes:
        return true;
    case Answer::No:
        return false;
    case Answer::Decode:
        break;
    }
    const auto key = base::equalityKey(domain_, decoder_->value(row, column_, pages));
    return key && *key == key_;
}

bool RowMatch::decide(ByteView row, ByteView form) {
    // The form is copied: the row's page may be a buffer that the next read overwrites.
    lastForm_.assign(reinterpret_cast<const char*>(form.data()), form.size());
    haveLast_ = true;
    if (const auto it = known_.find(lastForm_); it != known_.end())
        return lastAnswer_ = it->second;
    // A value with a stored form lies within the row, so no page is needed to decode it.
    struct NoPages final : PageSource {
        ByteView page(std::uint32_t) const override { throw FormatError{"value outside its row"}; }
    } none;
    const auto key = base::equalityKey(domain_, decoder_->value(row, column_, none));
    lastAnswer_ = key && *key == key_;
    known_.emplace(lastForm_, lastAnswer_);
    return lastAnswer_;
}

} // namespace korax::jet
