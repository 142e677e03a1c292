// Writers of the driver devmode's private header and flag bytes.
#include "settings/devmode/driver_devmode.h"

#include <cstring>

#include "platform/text.h"
#include "settings/model/item_store.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {

// Goes through memcpy because fields of the private part lie at odd addresses, the private size at
// devmode byte 353 for one, where a plain typed store would be misaligned.
void Put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, sizeof(v)); }
void Put32(uint8_t* at, int32_t v) { std::memcpy(at, &v, sizeof(v)); }

}  // namespace

// The buffer must have room for both parts, 220 + 1016 = 1236 bytes: only null is checked here,
// not the size.
void DevmodeWritePrivateHeaderValues(uint8_t* devmode, int32_t modelId, int32_t dataVersion) {
  if (devmode == nullptr) return;
  uint8_t* priv = devmode + kDevmodePublicSize;
  std::memcpy(priv + kPrivSignature, "ZELT", 4);
  Put32(priv + kPrivPlyfold, 0);
  Put32(priv + kPrivModelId, modelId);
  Put32(priv + kPrivSize, static_cast<int32_t>(kDevmodePrivateSize));
  Put32(priv + kPrivDataVersion, dataVersion);
  DevmodeSetRegionBases(devmode);
}

void DevmodeSetRegionBases(uint8_t* devmode) {
  if (devmode == nullptr) return;
  // The three 16-bit bases follow each other at devmode bytes 361, 363 and 365, so exactly six
  // bytes change.
  uint8_t* bases = devmode + kDevmodePublicSize + kPrivRegionBases;
  Put16(bases, kDevmodeRegionBase1);
  Put16(bases + 2, kDevmodeRegionBase2);
  Put16(bases + 4, kDevmodeRegionBase3);
}

int DevmodeHasRegionBases(const uint8_t* devmode) {
  if (devmode == nullptr) return 0;
  // Copied out first, as the words start at an odd offset. All three must match; a null devmode
  // counts as having none.
  uint16_t words[3];
  std::memcpy(words, devmode + kDevmodePublicSize + kPrivRegionBases, sizeof(words));
  return words[0] == kDevmodeRegionBase1 && words[1] == kDevmodeRegionBase2 && words[2] == kDevmodeRegionBase3;
}

void DevmodeSetCallSrc(SettingsInstance* instance) { InstSetCallSrc(instance, 1); }
// The four kinds share one value, so the last call wins: 0 Win95, 1 legacy, 2 Nt5, 3 Win98.
void DevmodeSetOSKindWin95(SettingsInstance* instance) { InstSetOsKind(instance, 0); }
void DevmodeSetOSKindLegacy(SettingsInstance* instance) { InstSetOsKind(instance, 1); }
void DevmodeSetOSKindNt5(SettingsInstance* instance) { InstSetOsKind(instance, 2); }
void DevmodeSetOSKindWin98(SettingsInstance* instance) { InstSetOsKind(instance, 3); }
void DevmodeSetBatchInst(SettingsInstance* instance) { InstSetBatchInst(instance, 1); }
void DevmodeClearPrintLog(SettingsInstance* instance) { InstSetPrintLog(instance, 0); }
void DevmodeClearBiDirect(SettingsInstance* instance) { InstSetBiDirect(instance, 0); }
void DevmodeSetBiDirect(SettingsInstance* instance) { InstSetBiDirect(instance, 1); }
void DevmodeClearNoPermission(SettingsInstance* instance) { InstSetNoPermission(instance, 0); }
void DevmodeClearPresentUIMode(SettingsInstance* instance) { InstSetPresentUiMode(instance, 0); }
void DevmodeSetPresentUIMode(SettingsInstance* instance) { InstSetPresentUiMode(instance, 1); }
void DevmodeClearBidiSupport(SettingsInstance* instance) { InstSetBidiSupport(instance, 0); }
void DevmodeSetBidiSupport(SettingsInstance* instance) { InstSetBidiSupport(instance, 1); }
void DevmodeClearServerClientMode(SettingsInstance* instance) { InstSetServerClientMode(instance, 0); }
void DevmodeSetServerClientMode(SettingsInstance* instance) { InstSetServerClientMode(instance, 1); }
void DevmodeClearUserCodeFIX(SettingsInstance* instance) { InstSetUserCodeFix(instance, 0); }
void DevmodeSetUserCodeFIX(SettingsInstance* instance) { InstSetUserCodeFix(instance, 1); }
void DevmodeClearUserCodeGet(SettingsInstance* instance) { InstSetUserCodeGet(instance, 0); }
void DevmodeClearPYInstalled(SettingsInstance* instance) { InstSetPlyfoldInstalled(instance, 0); }
void DevmodeSetPYInstalled(SettingsInstance* instance) { InstSetPlyfoldInstalled(instance, 1); }
// This pair writes the preview-installed flag, item 705, while the PY pair above writes the
// plyfold-installed flag, item 717.
void DevmodeClearKEInstalled(SettingsInstance* instance) { InstSetPreviewInstalled(instance, 0); }
void DevmodeSetKEInstalled(SettingsInstance* instance) { InstSetPreviewInstalled(instance, 1); }
void DevmodeSetPropertyTypeDocument(SettingsInstance* instance) { InstSetPropertyType(instance, 0); }
void DevmodeClearUserCodeDLL(SettingsInstance* instance) { InstSetUserCodeDll(instance, 0); }

void DevmodeWritePrivateHeader(uint8_t* devmode, const SettingsInstance* instance) {
  // A missing instance, or one without a model, falls back on ModelGetRecord, whose result is used
  // unchecked and so must not be null.
  const ModelRecord* model = instance != nullptr && instance->model != nullptr ? instance->model : ModelGetRecord();
  DevmodeWritePrivateHeaderValues(devmode, static_cast<int32_t>(model->privateTag),
                                  static_cast<int32_t>(model->dataVersion));
}

namespace {

// The field is zeroed before anything can return, so a null, empty or unconvertible name ends as
// an empty string and a short one leaves no tail of an older name.
void PutAnsiName(uint8_t* field, const WCHAR* name) {
  std::memset(field, 0, kPrivNameFieldSize);
  if (name == nullptr) return;
  // Four bytes per character leave room for the whole conversion. Converting straight into the
  // 16-byte field would make WideCharToMultiByte fail on a long result instead of cutting it.
  char ansi[kPrivNameFieldSize * 4] = {};
  const int chars = static_cast<int>(StrLenW(name, kPrivNameFieldSize - 1));
  // With an explicit length the call adds no terminator, and a length of 0 is an error to it,
  // hence the separate case for an empty name.
  const int bytes =
      chars == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, name, chars, ansi, sizeof(ansi) - 1, nullptr, nullptr);
  if (bytes <= 0) return;
  // In a double-byte code page 15 characters can take 30 bytes, so the length is cut again, now in
  // bytes; the field's last zero stays as the terminator.
  std::memcpy(field, ansi, ItemAnsiCutLength(ansi, kPrivNameFieldSize - 1));
}

}  // namespace

void DevmodeInitCommonBlock(SettingsInstance* instance) {
  uint8_t* priv = InstGetPrivateDevmode(instance);
  if (priv == nullptr) return;
  const ModelRecord* model = instance->model != nullptr ? instance->model : ModelGetRecord();
  PutAnsiName(priv + kPrivIniName, model->settingsIniName);
  PutAnsiName(priv + kPrivVersion1, model->versionText1);
  PutAnsiName(priv + kPrivVersion2, model->versionText2);
  priv[kPrivCommonMark] = 0;  // the other seven mark bytes stay as they are
  priv[kPrivCommonVersion] = 0;
  // The two fills clear private offsets 65 to 128 and stop right before the model id at 129.
  std::memset(priv + kPrivCommonMember, 0, 32);
  std::memset(priv + kPrivCommonCaps, 0, 32);
}

namespace {
// One pointer for all instances, kept without a lock, so a writer should be installed before other
// threads use it.
CommonBlockWriter g_commonBlockWriter = nullptr;
}  // namespace

void DevmodeSetCommonBlockWriter(CommonBlockWriter writer) { g_commonBlockWriter = writer; }

void DevmodeWriteCommonBlockHead(SettingsInstance* instance) {
  if (g_commonBlockWriter != nullptr) {
    // An installed writer replaces the default completely: the names, mark and version are its
    // task unless it calls DevmodeInitCommonBlock itself.
    g_commonBlockWriter(instance);
  } else {
    DevmodeInitCommonBlock(instance);
  }
}
