// The graphics DLL's client of the job-control plug-in "VRKJC64.DLL": at
// every document start it reads the printing user's job-account values
// through the item interface and converts the authentication password
// through the conversion interface. The plug-in is loaded, used and freed
// within one read.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct JobControlInterface;
struct JobConvertInterface;

// The codes asked for at document start: 1 to 5, 8, 9, 10 and 11.
constexpr uint32_t kJobPluginMask = 0x389F;
// Bytes of the password after conversion (wdmAuthenticationPassword less its zero).
constexpr uint32_t kJobConvertedBytes = 192;

// JobReadPluginValues with the mask above; 1.
uint32_t JobRunPlugin(SettingsInstance* instance, HANDLE printer, uint32_t jobId);
// 1 when the plug-in was opened and the items of the mask were read, else 0
// (the settings are then untouched).
uint32_t JobReadPluginValues(SettingsInstance* instance, HANDLE printer, uint32_t jobId, uint32_t mask);
// One item as ANSI text into out (size / 2 bytes, terminated); *length
// the size the plug-in announced. FALSE for an unsupported or empty item.
BOOL JobGetPluginItem(uint32_t version, JobControlInterface* table, uint64_t handle, uint32_t code, uint32_t type,
                      uint32_t size, const WCHAR* user, char* out, uint32_t* length);
// GetItem of the interface version's table.
uint32_t JobCallGetItem(uint32_t version, JobControlInterface* table, uint64_t handle, uint32_t item, uint32_t type,
                        void* buffer, uint32_t size, uint32_t* needed);
// An item as UTF-16 into out (size bytes, terminated): 0, -1 without a
// value, or the plug-in's error.
int32_t JobReadPluginString(JobControlInterface* table, uint32_t item, uint32_t size, WCHAR* out, uint64_t handle);
// The password converted into out (at least 193 bytes, 192 and a zero at
// most): its length, or -1 or the plug-in's error.
int32_t JobConvertAuthValue(HANDLE printer, char* out, JobConvertInterface* convert, JobControlInterface* table,
                            uint64_t handle);
// The parameters of a conversion kind (kind 2: the user name and network
// key). 0 or the plug-in's error.
uint32_t JobSetConvertParams(uint32_t kind, JobConvertInterface* convert, JobControlInterface* table, void* context,
                             uint64_t handle);
// One conversion into output (size bytes, terminated): the bytes written,
// or -1.
int32_t JobConvertBytes(const void* input, uint32_t length, void* output, uint32_t size,
                        JobConvertInterface* convert, void* context);
// Printer data "AuthenticationSecureMode" (a DWORD) is readable and has bit 0.
BOOL JobIsSecureAuthMode(HANDLE printer);
