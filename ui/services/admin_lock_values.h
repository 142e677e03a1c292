// The administrator's locked values in printer data (each a 4-byte
// REG_BINARY holding the locked item's value), the direct reader of the two
// one-byte lock groups and the reader of the authentication mode.
#pragma once

#include <cstdint>
#include <span>

#include "platform/types.h"

struct SettingsInstance;

// One lock: its test, then the values it writes with the items they hold.
struct AdminLockValue {
  int (*inForce)(const SettingsInstance* instance);
  const WCHAR* valueName;
  uint16_t item;
};

// The locked values in the order they are written.
std::span<const AdminLockValue> AdminLockValueTable();

// Writes the value of every lock in force, in table order: 1 when every
// write succeeded, 0 at the first failed write (no later value is written).
int PrnSaveAdminLocks(HANDLE printer, SettingsInstance* instance);
// Item 10418 reads "zdmLock000InfoBit", item 10426 "zdmLock001InfoBit" (one
// byte each) into *out: 1/0. Any other item, or no out, answers 0 without
// reading.
int PrnReadLockInfoBit(HANDLE printer, uint8_t* out, uint16_t itemId);
// "AuthenticationMode" (4 bytes) into *out: 1/0 (out unchanged on 0).
int PrnReadAuthenticationMode(HANDLE printer, uint32_t* out);
