// The host program's view of finishing: which staple and punch types the
// sample printer allows for a paper and an input tray, on a portrait and a
// landscape sheet, and the feed direction each needs. The host installs its
// own finisher and loads its own trays into the settings of a full instance;
// the answers come from the condition items the model's rules read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct SettingsInstance;

// dmPaperSize code of a paper name (case ignored) or of a decimal code;
// -1 for anything else.
int32_t HostPaperCode(const std::string& name);
// Name of a paper code, or none.
const char* HostPaperName(int32_t paper);
// dmDefaultSource bin code of a tray name (case ignored) or of a decimal
// code; -1 for anything else.
int32_t HostBinCode(const std::string& name);
// Name of a bin code, or none.
const char* HostBinName(int32_t bin);

// Writes the host's finisher, source options and tray loading into the
// instance's printer-level items: group F1 as its FIN1NA variant (punch
// types 1-3 and 17-19), the multi-purpose tray as bypass, trays 1 to 4 with
// their papers and feeds (tray 4 locked out of automatic selection), the
// other trays empty, the cover tray on bypass and the mark sheet tray on
// tray 2.
void HostSetUpFinishing(SettingsInstance* inst);

// The job: paper, source, one staple or punch type (type 0: neither) on a
// plain portrait or landscape page without N-up or booklet binding.
void HostSetFinishingJob(SettingsInstance* inst, int32_t paper, int32_t bin, bool punch, uint16_t type,
                         bool landscape);

// One staple or punch type asked for a paper and bin: whether the finisher
// can place it and the finishing feed class (0 none, 1 short-edge, 2
// long-edge, 3 either), for a portrait ([0]) and a landscape ([1]) sheet.
struct HostFinishingAnswer {
  int allowed[2];
  int feedClass[2];
};
HostFinishingAnswer HostFinishingAsk(SettingsInstance* inst, int32_t paper, int32_t bin, bool punch, uint16_t type);

// The staple and punch types the view lists, in order.
std::span<const uint16_t> HostStapleTypes();
std::span<const uint16_t> HostPunchTypes();

// Prints the set-up, the condition items of the finishing rules and every
// staple and punch type for the paper and tray (A4 and automatic selection
// when not given). 0, or 2 for a paper or tray it does not know.
int HostShowFinishingFor(SettingsInstance* inst, const char* paper, const char* tray);
// The same on a full settings instance of the sample printer.
int HostShowFinishing(const char* paper, const char* tray);
