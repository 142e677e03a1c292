// Condition programs as a model description or a cache file can carry them:
// every program that passes the program check runs on the condition
// evaluator over a real instance of the sample printer, whose settings the
// input sets first. The evaluator must stay inside the program and the
// stack, and leave the stack top where it found it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "settings/model/condition_eval.h"
#include "settings/model/condition_program.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte: how many (item, value) pairs of 6 bytes follow; the
  // rest is the program, 4 bytes a step.
  if (size == 0) return 0;
  size_t at = 1;
  struct Setting {
    uint16_t id;
    int32_t value;
  };
  std::vector<Setting> settings;
  for (unsigned n = data[0] % 8; n > 0 && size - at >= 6; --n, at += 6) {
    Setting s;
    std::memcpy(&s.id, data + at, 2);
    std::memcpy(&s.value, data + at + 2, 4);
    settings.push_back(s);
  }
  std::vector<ConditionStep> program((size - at) / sizeof(ConditionStep));
  if (!program.empty()) std::memcpy(program.data(), data + at, program.size() * sizeof(ConditionStep));
  const int checked = ModelCheckProgram(program.data(), program.size());
  ModelProgramLength(program.data(), program.size());
  if (!checked) return 0;

  fuzz::FreshHost();
  SettingsInstance* inst = fuzz::SampleInstance(0);
  if (inst == nullptr) fuzz::Broken("no instance of the sample printer");
  // Number and bit items only: a text or block item takes its value as the
  // address of the new contents.
  for (const Setting& s : settings) {
    const SettingItem* item = ItemFind(inst, s.id);
    if (item == nullptr) continue;
    const uint32_t type = ItemType(item);
    if ((type >= kItemTypeInt8 && type <= kItemTypeUInt32) || (type >= kItemTypeBitFirst && type <= kItemTypeBitLast))
      ItemSetValue(inst, s.id, static_cast<uint64_t>(static_cast<int64_t>(s.value)));
  }
  int32_t probe = 0;
  const int top = CondPush(inst, 0x5A5A) ? 1 : 0;
  CondEvaluate(program.data(), inst);
  if (top && (!CondPop(inst, &probe) || probe != 0x5A5A)) fuzz::Broken("the evaluator moved the stack top");
  fuzz::CloseAll();
  return 0;
}
