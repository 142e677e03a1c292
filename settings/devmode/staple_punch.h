// Staple and punch positions a finisher can produce for the selected paper
// and input bin, the orientation of the printed sheet and the finishing
// feed class (short-edge, long-edge or either) the job needs.
#pragma once

#include <cstdint>

#include "settings/devmode/finisher_tables.h"

struct SettingsInstance;

// Staple type codes.
constexpr uint16_t kStapleNatural1 = 0x21;  // '!'
constexpr uint16_t kStapleCrossed1 = 0x22;  // '"'
constexpr uint16_t kStapleNatural2 = 0x41;  // 'A'
constexpr uint16_t kStapleCrossed2 = 0x42;  // 'B'
constexpr uint16_t kStapleCrossed3 = 0x43;  // 'C'
constexpr uint16_t kStapleFixed = 0x44;     // 'D'
constexpr uint16_t kStapleFree1 = 0x31;     // '1'
constexpr uint16_t kStapleFree2 = 0x32;     // '2'

// Feed classes.
constexpr int kFeedClassNone = 0;
constexpr int kFeedClassShortEdge = 1;
constexpr int kFeedClassLongEdge = 2;
constexpr int kFeedClassEither = 3;

// 1 when the printed sheet is landscape (condition item 819).
int RuleIsSheetLandscape(SettingsInstance* instance);

// The slot predicates of a finisher group (the roles its condition items
// share). Slots 0, 1, 2, 5 and 6 are defined for F1, F2C, F2, F3, F4D, F4
// and D4 (slots 0 to 2 also for T15 and D3); slot 3 for those seven; slot 4
// for every group with condition items (BF, T15, D3 and the seven). Any
// other combination is 0.
int RuleFinSefFeedOk(SettingsInstance* instance, FinGroup group);        // slot 0
int RuleFinLefFeedOk(SettingsInstance* instance, FinGroup group);        // slot 1
int RuleFinPaperListed(SettingsInstance* instance, FinGroup group);      // slot 2
int RuleFinPunchPositionOk(SettingsInstance* instance, FinGroup group);  // slot 3
int RuleFinStaplePositionOk(SettingsInstance* instance, FinGroup group); // slot 4
int RuleFinPaperListedExt(SettingsInstance* instance, FinGroup group);   // slot 5
int RuleFinPunchFallbackOk(SettingsInstance* instance, FinGroup group);  // slot 6
// Slot 0 to 6 of a group by number.
int RuleFinSlot(SettingsInstance* instance, FinGroup group, int slot);

// The group BF items 787 to 791.
int RuleBfLargeSefOk(SettingsInstance* instance);    // 787
int RuleBfSmallLefOk(SettingsInstance* instance);    // 788
int RuleBfA4LetterSefOk(SettingsInstance* instance); // 789
int RuleBfFixedSefOk(SettingsInstance* instance);    // 790
int RuleBfPaperListed(SettingsInstance* instance);   // 791

// 0, 1 (short-edge feed), 2 (long-edge feed) or 3 (either): decided by the
// first installed group of 2K3K, 1K, BF, T14, T15, F1, F2C, F2, F3, F4D.
int RuleFinishingFeedClass(SettingsInstance* instance);
int RuleIsFeedClass1(SettingsInstance* instance);  // 827
int RuleIsFeedClass2(SettingsInstance* instance);  // 828
