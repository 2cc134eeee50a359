/*
 * Converts both texts before judging either: "3" and "21" give {3, 21}, while one failed
 * conversion refuses the pair.
 */
#include "start/rules/entries.h"

#include "rt/values/conversion.h"

namespace start {

std::optional<Settings> acceptEntries(QStringView maxAddText, QStringView maxNumberText) {
    const auto maxAdd = rt::tryToInt16(maxAddText);
    const auto maxNumber = rt::tryToInt16(maxNumberText);
    if (!maxAdd || !maxNumber)
        return std::nullopt;
    return Settings{*maxAdd, *maxNumber};
}

} // namespace start
