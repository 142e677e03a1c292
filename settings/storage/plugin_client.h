// The driver's client of the job-control plug-in "VRKJC64.DLL" in the
// driver directory: binding it, opening it for the printer, and moving job
// values (user code, owner, passwords, fax number ...) between its numbered
// job items and the instance's setting items, event by event.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/storage/job_control_interface.h"
#include "settings/model/module_codes.h"

struct SettingsInstance;
struct JobControlSession;

// File name of the plug-in in the driver directory.
inline constexpr WCHAR kJobControlDllName[] = u"VRKJC64.DLL";

// Events of PluginDispatchJobControl.
constexpr uint32_t kJobEventImport = 256;
constexpr uint32_t kJobEventExport = 512;
constexpr uint32_t kJobEventClearAndExport = 1024;
constexpr uint32_t kJobEventOpen = 0x10004;
constexpr uint32_t kJobEventOpenAndImportAll = 0x10010;
constexpr uint32_t kJobEventClose = 0x20008;
constexpr uint32_t kJobEventCloseAlt = 0x20020;
constexpr uint32_t kJobEventClearUserCodeFlags = 0x30001;
constexpr uint32_t kJobEventImportCycle = 0x30040;  // open, import, close
constexpr uint32_t kJobEventExportCycle = 0x30080;  // open, export, close

// Data of the event that may rewrite the driver version sent as job item 257
// (kUcfEventJobDriverVersion).
struct JobVersionText {
  WCHAR* text;
  uint64_t capacity;  // characters, 16
};

// One row of the job item table: a plug-in job item and its mask bit.
struct JobItemRow {
  uint32_t jobItem;
  uint32_t maskBit;
};
constexpr int kJobItemRows = 14;
// The fourteen rows, in the order masked rows are processed.
const JobItemRow* PluginJobItemTable();
// The setting item of a job item 1 to 11 (job items 256 to 258 and any
// other: 0).
uint32_t PluginJobSettingItem(uint32_t jobItem);

// Runs one event over the rows whose mask bit is in itemMask. 0, or the
// failure code of binding or opening the plug-in (events that open).
uint32_t PluginDispatchJobControl(SettingsInstance* instance, uint32_t event, uint32_t itemMask);
// What the settings API calls: the whole import cycle and export cycle.
void PluginImportJobItems(SettingsInstance* instance, uint32_t itemMask);
void PluginExportJobItems(SettingsInstance* instance, uint32_t itemMask);

// Loads the DLL (when not loaded yet), looks up both exports and obtains
// the interface; 0 or a failure code (the last error, or the plug-in's
// answer). On failure the session is released again.
uint32_t PluginOpenJobControl(JobControlSession* session, SettingsInstance* instance);
// Disposes of the interface and frees the DLL. 0.
uint32_t PluginCloseJobControl(JobControlSession* session, SettingsInstance* instance);
// Opens the plug-in handle for the printer (nothing when open already); the
// plug-in's answer, 0 = open.
uint32_t PluginJobOpenHandle(SettingsInstance* instance);
// Closes the plug-in handle; Close's answer, 0 when none was open.
uint32_t PluginJobCloseHandle(SettingsInstance* instance);

// One job item from the plug-in into its setting item. 0 without an open
// handle or when the plug-in holds no value; 0x20000001 for a job item
// outside 1 to 11; else the plug-in's answer.
uint32_t PluginImportJobItem(SettingsInstance* instance, uint32_t jobItem);
// One job item to the plug-in (event 1024 first clears the setting). 0
// without an open handle; 0x20000001 for an unknown job item; else
// SetItem's answer.
uint32_t PluginExportJobItem(SettingsInstance* instance, uint32_t jobItem, uint32_t event);

// The byte limit of PluginQueryJobItem's output for a job item: twice the
// setting item's byte length for job items 1 to 6 and 8 to 11, 18 for job
// item 7, 2 for any other.
uint32_t PluginQueryJobItemLimit(uint32_t jobItem);
// One read of one job item with a binding of its own, for callers that hold
// only a printer handle. The text is cut to the smaller of the limit above
// and the caller's buffer (bufferChars characters) and always terminated.
// FALSE when the plug-in cannot be bound or opened or has no value.
BOOL PluginQueryJobItem(HANDLE printer, uint32_t jobItem, uint32_t valueType, WCHAR* buffer, uint32_t bufferChars);

// The value of property 9 between SetMode (2, 0) and SetMode (0, 2); 0 when
// it cannot be read.
uint32_t PluginGetJobProperty(JobControlInterface* table, uint64_t handle);
// SetMode's answer.
uint32_t PluginSetJobMode(JobControlInterface* table, uint64_t handle, uint32_t mode1, uint32_t mode2);
