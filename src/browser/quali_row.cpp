/*
 * Collects one row's texts from the parallel result lists; a row past their end gives empty texts
 * through value().
 */
#include "browser/quali_row.h"

#include "browser/race_detail.h"

namespace korax::browser {

QualiRow qualiRowOf(const RaceDetail& view, int row) {
    auto text = [&](std::size_t list) { return row < 0 ? QString() : view.lbErgebnis[list].value(row); };
    return {text(1), text(9), text(8), text(7), text(10)};
}

} // namespace korax::browser
