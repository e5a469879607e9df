/*
 * Turns a rule code and two times into replace, keep or ask. Both entry points work out their two
 * time comparisons first and pass the results to one shared switch, so how equal times fall is
 * settled by the caller, not by the switch.
 */
#include "core/container/existing_items.h"

#include "core/config/setting_codes.h"

namespace vaultine {

namespace {

// The rule once its two time comparisons are made; Never and unknown codes keep the item.
ExistingItemChoice Choose(std::uint32_t ruleCode, bool newerHolds, bool olderHolds) {
    switch (CodeAs<ExistingItemRule>(ruleCode)) {
    case ExistingItemRule::Ask:
        return ExistingItemChoice::Ask;
    case ExistingItemRule::Always:
        return ExistingItemChoice::Replace;
    case ExistingItemRule::Newer:
        return newerHolds ? ExistingItemChoice::Replace : ExistingItemChoice::Keep;
    case ExistingItemRule::Older:
        return olderHolds ? ExistingItemChoice::Replace : ExistingItemChoice::Keep;
    default:
        return ExistingItemChoice::Keep;
    }
}

} // namespace

ExistingItemChoice ChooseForStoredEntry(std::uint32_t ruleCode, std::uint64_t inputSeconds,
                                        std::uint64_t entrySeconds) {
    // The tests are complements: at 100 and 100, Newer keeps the entry and Older replaces it.
    return Choose(ruleCode, inputSeconds > entrySeconds, inputSeconds <= entrySeconds);
}

ExistingItemChoice ChooseForExistingFile(std::uint32_t ruleCode, std::uint64_t fileSeconds,
                                         std::uint64_t entrySeconds) {
    // Both tests are strict: at 100 and 100 neither holds, so the file stays.
    return Choose(ruleCode, fileSeconds > entrySeconds, fileSeconds < entrySeconds);
}

} // namespace vaultine
