#include "settings/storage/registry_helpers.h"

#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/model/settings_instance.h"

namespace {

constexpr char16_t kDriverKey[] = u"SOFTWARE\\VARKO\\ZeltDrv";

struct KeyCloser {
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key != nullptr) RegCloseKey(key);
  }
};

}  // namespace

int PrnReadData(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD* readBytes) {
  if (readBytes != nullptr) *readBytes = 0;
  if (buffer == nullptr || size == 0 || valueName == nullptr) return 0;
  DWORD type = 0;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size,
                             &needed);
  if (rc != ERROR_SUCCESS || needed > size) return 0;
  if (readBytes != nullptr) *readBytes = needed;
  return 1;
}

int PrnWriteDataTyped(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName) {
  if (data == nullptr || valueName == nullptr) return 0;
  DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                             static_cast<LPBYTE>(const_cast<void*>(data)), size);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int PrnWriteData(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName) {
  return PrnWriteDataTyped(printer, data, size, REG_BINARY, valueName);
}

int PrnReadHelpFileName(WCHAR* buffer, DWORD size, SettingsInstance* inst) {
  if (buffer == nullptr || size < sizeof(WCHAR) || inst == nullptr) return 0;
  DWORD chars = size / sizeof(WCHAR);
  DWORD got = 0;
  buffer[0] = 0;
  if (!PrnReadData(inst->printer, buffer, chars * sizeof(WCHAR), u"HelpFileName", &got)) {
    buffer[0] = 0;
    return 0;
  }
  // A stored text need not carry its terminator.
  DWORD end = got / sizeof(WCHAR);
  buffer[end < chars ? end : chars - 1] = 0;
  buffer[chars - 1] = 0;
  return 1;
}

int PrnReadMachineValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size) {
  if (subkey == nullptr || buffer == nullptr) return 0;
  KeyCloser key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key.key) != ERROR_SUCCESS) {
    key.key = nullptr;
    return 0;
  }
  DWORD type = 0;
  DWORD bytes = size;
  return RegQueryValueExW(key.key, valueName, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes) == ERROR_SUCCESS
             ? 1
             : 0;
}

int PrnReadDriverKey(const WCHAR* valueName, void* buffer, DWORD size) {
  return PrnReadMachineValue(kDriverKey, valueName, buffer, size);
}

int PrnIsCompanionInstalled(int which, SettingsInstance* inst) {
  (void)inst;
  const WCHAR* subkey = nullptr;
  const WCHAR* value = nullptr;
  if (which == 2) {
    subkey = u"Software\\VARKO\\Quorlane\\Plyfold";
    value = u"INSTALL_COUNT";
  } else if (which == 8) {
    subkey = u"Software\\VARKO\\Quorlane\\Preview";
    value = u"VERSION";
  } else {
    return 0;
  }
  DWORD data = 0;
  if (!PrnReadMachineValue(subkey, value, &data, sizeof(data))) return 0;
  return data != 0 ? 1 : 0;
}
