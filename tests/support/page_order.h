#pragma once

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace korax::test {

// The pages in which `next` differs from `now`, in the order a careful writer writes them: new
// pages at the end first, then the changed ones from the back to the front, so that the table
// definitions (near the front) change last.
inline std::vector<qsizetype> pagesToWrite(const QByteArray& now, const QByteArray& next,
                                           qsizetype pageSize) {
    const qsizetype pages = next.size() / pageSize;
    const qsizetype had = now.size() / pageSize;
    std::vector<qsizetype> order;
    for (qsizetype p = had; p < pages; ++p)
        order.push_back(p);
    for (qsizetype p = std::min(had, pages) - 1; p >= 0; --p)
        if (now.mid(p * pageSize, pageSize) != next.mid(p * pageSize, pageSize))
            order.push_back(p);
    return order;
}

} // namespace korax::test
