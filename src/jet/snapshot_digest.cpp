/*
 * Boils a snapshot's stored bytes down to one digest in two stages: worker threads fill a vector
 * of page digests, then that vector is digested together with the table's definition and page map.
 */
#include "base/worker_count.h"
#include "jet/jet_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace korax::jet {

std::optional<PageDigest> JetTableSnapshot::storedDigest() const {
    const auto& columns = def().columns;
    // Memo and OLE values can live outside the row, where a change to them would go unnoticed
    // here.
    if (narrowedBy_ || std::any_of(columns.begin(), columns.end(), [](const ColumnDef& c) {
            return c.type == ColumnType::Memo || c.type == ColumnType::Ole || c.type == ColumnType::Complex;
        }))
        return std::nullopt;
    // Each page digested on its own, on a few threads; then the definition, the map and the
    // pages' numbers and digests in slot order.
    std::vector<PageDigest> digests(pages_.size());
    std::atomic<std::size_t> next{0};
    constexpr std::size_t kPages = 256;
    base::runWorkers(base::workersFor(pages_.size(), kPages * 4, 8), [&](std::size_t) {
        // Each claim takes 256 slots, so no two workers write the same element: 600 pages are
        // claimed from 0, 256 and 512, and a claim of 768 ends its worker.
        for (std::size_t from = next.fetch_add(kPages); from < pages_.size(); from = next.fetch_add(kPages))
            for (std::size_t i = from; i < std::min(pages_.size(), from + kPages); ++i)
                digests[i] = digestOf(pages_[i].data(), pages_[i].size);
    });
    std::vector<std::uint8_t> all;
    const auto add = [&all](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        all.insert(all.end(), b, b + n);
    };
    // The lengths go in first, so the same bytes divided differently between definition, map and
    // pages give a different input.
    const std::uint64_t sizes[] = {std::uint64_t(tdef_->raw.size()), mapPages_.size(), pages_.size(),
                                   mapSlotCount_};
    add(sizes, sizeof sizes);
    add(tdef_->raw.constData(), std::size_t(tdef_->raw.size()));
    add(mapPages_.data(), mapPages_.size() * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        add(&pages_[i].number, sizeof pages_[i].number);
        add(&digests[i], sizeof digests[i]);
    }
    return digestOf(all.data(), all.size());
}

} // namespace korax::jet
