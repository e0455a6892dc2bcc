#pragma once

#include "jet/byte_view.h"

#include <cstdint>

namespace korax::jet {

// Pages by number, for the parts of a row that live elsewhere (long values, moved rows).
// The view stays valid as long as the source lives. Throws FormatError when the page cannot
// be had.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual ByteView page(std::uint32_t number) const = 0;
};

} // namespace korax::jet
