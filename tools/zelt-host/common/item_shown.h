// A setting item as the host program's listings print it: a number, a
// text in quotes, a secret masked, a block by a digest of its bytes.
#pragma once

#include <cstdint>
#include <string>

struct SettingsInstance;

// The item's key name ("zdmUserCode"), or "" for an id without one.
const char* HostItemName(uint32_t id);
// A password, a network key or a user code, by its name in any case (the
// items named after a dialog control are in capitals).
bool HostItemIsSecret(const char* name);
// The item's current value as printed: "3", "\"Mine\"", "<secret, 8 chars>"
// (a secret shows only its length), "block 0x1A2B3C4D"; "none" for an item
// the instance does not hold.
std::string HostItemShown(SettingsInstance* inst, uint32_t id);
// Whether the item holds a text (ANSI or UTF-16).
bool HostItemIsText(SettingsInstance* inst, uint32_t id);
