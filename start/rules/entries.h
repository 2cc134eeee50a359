#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

namespace start {

struct Settings {
    std::int16_t maxAdd = 0;
    std::int16_t maxNumber = 0;
};

// The start screen's check of its two entries. Both are always examined; the pair is accepted
// only when each passes the numeric test and fits a 16-bit integer. A refused pair yields
// nullopt, so the caller writes neither setting.
std::optional<Settings> acceptEntries(QStringView maxAddText, QStringView maxNumberText);

} // namespace start
