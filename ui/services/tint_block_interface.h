// The tint-block plug-in's binary interface: its two exports, the
// four-slot table they hand out and the parameter record of its page.
// Shared by the driver and the stand-in plug-in; nothing here depends on
// the settings library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct _PSP;
using HPROPSHEETPAGE = _PSP*;

// The interface version the driver asks for.
constexpr uint32_t kTintBlockVersion = 256;

// What CreatePage is given, 40 bytes.
struct TintBlockPageParams {
  uint32_t size;              // 40
  uint32_t reserved1;
  const WCHAR* printerName;   // the printer's section name, UTF-16
  uint32_t editable;          // 0 when the user lacks the right to change the printer
  uint32_t colorMachine;      // 1 for a colour machine
  uint32_t authenticationMode;
  uint16_t modelWords[3];     // the driver variant's model words
  uint16_t structVersion;     // 17
  uint16_t pageKind;          // 1
  uint16_t reserved2;
};
static_assert(sizeof(TintBlockPageParams) == 40);
static_assert(offsetof(TintBlockPageParams, printerName) == 8);
static_assert(offsetof(TintBlockPageParams, editable) == 16);
static_assert(offsetof(TintBlockPageParams, colorMachine) == 20);
static_assert(offsetof(TintBlockPageParams, authenticationMode) == 24);
static_assert(offsetof(TintBlockPageParams, modelWords) == 28);
static_assert(offsetof(TintBlockPageParams, structVersion) == 34);
static_assert(offsetof(TintBlockPageParams, pageKind) == 36);
static_assert(offsetof(TintBlockPageParams, reserved2) == 38);

constexpr uint16_t kTintBlockParamsVersion = 17;
constexpr uint16_t kTintBlockPageKind = 1;

// The operation table, in slot order; slot 0 is not used. Create gives the
// page object's handle (0: failed); CreatePage answers 0 with the page.
struct TintBlockInterface {
  void* unused;
  uint32_t (*Create)(uint64_t* handle);
  uint32_t (*Destroy)(uint64_t handle);
  uint32_t (*CreatePage)(const TintBlockPageParams* params, HPROPSHEETPAGE* page, uint64_t handle);
};
static_assert(sizeof(TintBlockInterface) == 4 * sizeof(void*));

// TBUIGetInterface answers 0 when it handed out the table for that version.
using TintBlockGetInterfaceFn = uint32_t (*)(uint32_t version, TintBlockInterface** out);
using TintBlockDisposeInterfaceFn = void (*)(TintBlockInterface* table);
