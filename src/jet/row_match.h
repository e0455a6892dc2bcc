#pragma once

#include "base/value_compare.h"
#include "jet/byte_view.h"
#include "jet/row_decoder.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace korax::jet {

class PageSource;

// Whether a validated row's column equals a key as an equality filter compares them. Rows
// are told apart by the stored bytes of the value, of which a lap table holds a few hundred
// distinct ones for two million rows: each is decoded once, and a row with the same bytes as
// the row before costs one comparison.
class RowMatch {
public:
    RowMatch(const RowDecoder& decoder, int column, base::Domain domain, base::EqualityKey key);

    enum class Answer : std::uint8_t { Yes, No, Decode };
    // From the row's own bytes; Decode when the value lives elsewhere (a memo, say). Inline:
    // a scan of a lap table asks this for every row.
    Answer quick(ByteView row) {
        ByteView form;
        switch (decoder_->validatedFixed(row, column_, form)) {
        case RowDecoder::Quick::Null:
            return Answer::No; // Null equals nothing
        case RowDecoder::Quick::Bytes:
            break;
        case RowDecoder::Quick::Decode:
            return quickStored(row);
        }
        if (haveLast_ && sameAsLast(form))
            return lastAnswer_ ? Answer::Yes : Answer::No;
        return decide(row, form) ? Answer::Yes : Answer::No;
    }
    // Decoding the value where it has to.
    bool matches(ByteView row, const PageSource& pages);

private:
    Answer quickStored(ByteView row);
    bool sameAsLast(ByteView form) const noexcept {
        if (form.size() != lastForm_.size())
            return false;
        const auto* last = reinterpret_cast<const std::uint8_t*>(lastForm_.data());
        // Most keys are whole numbers of four bytes.
        if (form.size() == 4)
            return loadU32(form.data()) == loadU32(last);
        return std::memcmp(form.data(), last, form.size()) == 0;
    }
    // Decodes the value of a form not seen before, once.
    bool decide(ByteView row, ByteView form);

    const RowDecoder* decoder_;
    int column_;
    base::Domain domain_;
    base::EqualityKey key_;
    std::string lastForm_;
    bool lastAnswer_ = false;
    bool haveLast_ = false;
    std::unordered_map<std::string, bool> known_;
};

} // namespace korax::jet
