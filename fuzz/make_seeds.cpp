// Writes the seed inputs of every fuzz target into OUT/<target>/: the model
// descriptions of testdata/ and what the project's own writers make of them
// and of the sample printer (compiled images, condition programs, devmodes,
// setting files, INI files, printer data, the host's stores, device answers
// and stored results).
//   zelt-fuzz-seeds OUT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/dll_host.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/printer_data_records.h"
#include "platform/gdi/driver_host.h"
#include "platform/gdi/page_images.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/devmode/driver_devmode.h"
#include "settings/model/compile_context.h"
#include "settings/model/model_compiler.h"
#include "settings/model/model_image.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_files.h"

namespace fs = std::filesystem;

namespace {

// Set from the command line before the first call of Seed, which builds its paths on it.
fs::path g_out;
// Counts calls of Seed, so a name written twice for one target counts twice although one file
// remains.
int g_written = 0;

using Bytes = std::vector<uint8_t>;

// Creates the target's folder on first use and replaces a file of the same name. Binary mode keeps
// bytes such as line ends unchanged.
void Seed(const char* target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(g_out / target);
  std::ofstream(g_out / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ++g_written;
}

// A file that cannot be opened gives an empty vector; JobFiles relies on this to notice a missing
// job.
Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A braced part such as {0} or {k} is a vector holding that one byte, which is how callers put a
// selector or separator in front of the data.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Takes the characters alone; no terminating zero is added.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A string as FuzzedDataProvider::ConsumeRandomLengthString reads it back:
// backslashes doubled, ended by a backslash and one other byte.
Bytes Provided(const Bytes& text) {
  Bytes out;
  for (uint8_t c : text) {
    out.push_back(c);
    if (c == '\\') out.push_back(c);
  }
  out.push_back('\\');
  out.push_back('\n');
  return out;
}

// The stored image of a model description, or nothing.
Bytes StoredImage(const Bytes& text) {
  CompileContext* context = ModelCompileMemory(text, ModelLeadBytes{}, ModelDefaultVocabulary());
  if (context == nullptr) return {};
  // The serializer gets only a pointer and the context, so the block's size is stored in the four
  // bytes just after the header before the call.
  const uint32_t size = ModelSizeImage(context);
  Bytes block(size);
  std::memcpy(block.data() + ImgHeader::kSize, &size, sizeof size);
  return ModelSerializeImage(block.data(), context) ? block : Bytes{};  // frees the context
}

// The base texts of the tests, alone and followed by update lines.
void PjlTexts() {
  const fs::path folder = fs::path(fuzz::SourceDir()) / "testdata" / "pjl";
  std::error_code ec;
  // With an error code passed, a missing folder makes an empty loop instead of an exception, and
  // the run goes on without these seeds.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const Bytes base = FileBytes(entry.path());
    const std::string name = entry.path().filename().string();
    Seed("pjl_text", name, base);
    // A zero byte stands before each update line, so the input reads base, 0, NUP line, 0, COPIES
    // line, 0, TRAY line.
    Seed("pjl_text", name + "+updates",
         Join({base, {0}, Of("@PJL SET NUP = 2IN1P1\r\n"), {0}, Of("@PJL SET COPIES = 7\r\n"), {0},
               Of("@PJL SET TRAY = LCT\r\n")}));
  }
}

// Batch-install INIs: the project's, and one that names itself as the
// settings package and gives the package's lists.
void BatchInis() {
  Seed("ui_package", "ZELT.ini", FileBytes(fs::path(fuzz::SourceDir()) / "testdata" / "batch" / "ZELT.ini"));
  Seed("ui_package", "itself-as-package",
       Of("[Zelt Sample Printer]\r\nDefaultYst=C:\\Windows\\System32\\ZELT.ini\r\n[us]\r\nStampCount=2\r\n"
          "FreeSizeCount=1\r\nNumDefqualityfiles=1\r\nDefqualityfiles1=%sysdir%ZELT.ini\r\n"));
}

// Compiles each text twice: StoredImage gives up its context while making the image, and the
// condition programs have to be read from a live one. Needs no host, only the source folder, which
// must exist because this iterator throws on failure.
void Models() {
  for (const auto& entry : fs::directory_iterator(fs::path(fuzz::SourceDir()) / "testdata" / "models")) {
    const std::string stem = entry.path().stem().string();
    const Bytes text = FileBytes(entry.path());
    // The first byte is 1 for the model named cp932 and 0 for the others; the text follows
    // unchanged.
    Seed("model_text", stem, Join({{static_cast<uint8_t>(stem == "cp932" ? 1 : 0)}, text}));
    const Bytes image = StoredImage(text);
    if (!image.empty()) Seed("model_cache", stem, image);
    // A printer set up on the model: a few, each input being a whole set-up.
    if (stem == "sample" || stem == "job_header" || stem == "options_on_a_text_item") Seed("ui_setup", stem, text);
    // The condition programs the rule compiler made of the text.
    CompileContext* context = ModelCompileMemory(text, ModelLeadBytes{}, ModelDefaultVocabulary());
    // A text that does not compile still serves as a model_text seed; it just has no programs to
    // offer.
    if (context == nullptr) continue;
    int n = 0;
    for (JudgeEntry* judge = context->judges.head; judge != nullptr; judge = judge->next) {
      if (judge->program == nullptr || judge->length <= 0) continue;
      Bytes program(reinterpret_cast<const uint8_t*>(judge->program),
                    reinterpret_cast<const uint8_t*>(judge->program) + judge->length);
      // The number advances only for programs that are written, so skipped judges leave no gaps in
      // the names.
      Seed("condition_program", stem + "-" + std::to_string(n++), Join({{0}, program}));
    }
    // Freed after the loop because the judge list is reached through the context; the seeds hold
    // copies of the programs.
    ModelFreeCompileContext(context);
  }
}

// Copies the first n bytes of the instance's devmode. Nothing checks n, so it must not exceed the
// size of that buffer.
Bytes Buffer(const SettingsInstance* inst, size_t n) { return Bytes(inst->buffer, inst->buffer + n); }

void Devmodes(SettingsInstance* inst) {
  Seed("devmode", "driver", Buffer(inst, kDriverDevmodeSize));
  Seed("devmode", "public", Buffer(inst, kDevmodePublicSize));
  // Cutting the copy is not enough: the header still describes the full devmode. The three fields
  // below make it agree with the 156 bytes left, with no driver data after them.
  Bytes older = Buffer(inst, 156);
  const uint16_t spec = 0x320, size = 156, extra = 0;
  std::memcpy(older.data() + offsetof(DEVMODEW, dmSpecVersion), &spec, 2);
  std::memcpy(older.data() + offsetof(DEVMODEW, dmSize), &size, 2);
  std::memcpy(older.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
  Seed("devmode", "older", older);

  // The driver's devmode with requests in its common block.
  const auto request = [&](const char* name, std::initializer_list<uint8_t> members) {
    Bytes dm = Buffer(inst, kDriverDevmodeSize);
    // Overwrites consecutive bytes from the start of the common block's members. Members past the
    // end of the list keep the instance's values, so {2, 1} changes two bytes only.
    std::copy(members.begin(), members.end(), dm.begin() + kDevmodePublicSize + kPrivCommonMember);
    Seed("devmode_ui", name, dm);
  };
  // The first byte is 0 in these two rows and 2, 3 or 4 in the shorter ones below, which set
  // nothing past the second byte.
  request("apply", {0, 1, 3, 3, 2, 4, 6, 2, 2, 0, 0x03, 0x40, 2, 4});
  request("unknown-codes", {0, 1, 9, 9, 9, 13, 18, 4, 3, 0, 0xFF, 0xFF, 8, 16});
  request("defaults", {2, 1});
  request("device", {3, 1});
  request("defaults-and-device", {4, 1});
  Seed("devmode_ui", "public", Buffer(inst, kDevmodePublicSize));
}

void SettingFiles(SettingsInstance* inst) {
  WCHAR folder[MAX_PATH] = {};
  PathGetSettingsFolder(inst, folder, MAX_PATH);
  int n = 0;
  // Each flag set saves the same instance once, giving four files to compare.
  for (uint32_t flags : {kSetFileWrite, kSetFileWrite | kSetFilePreset, kSetFileWrite | kSetFileQuality,
                         kSetFileWrite | kSetFileStamp}) {
    // A single digit is built here, seed0.yst to seed3.yst; more than ten flag sets would run past
    // the character 9.
    const std::u16string file = std::u16string(folder) + u"\\seed" + std::u16string(1, u'0' + n) + u".yst";
    // The file is written to the host's disk and read back from there. A failed save gives no
    // seed, but n still advances, so a name keeps standing for the same flag set.
    if (SetFileSave(inst->printer, file.c_str(), flags, inst))
      Seed("setting_file", "saved-" + std::to_string(n), fuzz::ReadHostFile(file));
    ++n;
  }
}

void IniFiles() {
  // The text is produced through the profile functions, so the seed has the layout the host's own
  // writer gives it.
  const std::u16string file = u"C:\\Windows\\seed.ini";
  WritePrivateProfileStringW(u"Zelt Sample Printer", u"YstVersion", u"322", file.c_str());
  WritePrivateProfileStringW(u"Zelt Sample Printer", u"zdmPrinterMemory", u"512", file.c_str());
  WritePrivateProfileStringW(u"Other", u"Name", u"\"quoted value\"", file.c_str());
  const Bytes ansi = fuzz::ReadHostFile(file);
  // Three strings come first, a section, a key and a value; whatever follows them in the input is
  // the file itself.
  const Bytes names = Join({Provided(Of("Zelt Sample Printer")), Provided(Of("YstVersion")), Provided(Of("333"))});
  Seed("ini", "ansi", Join({names, ansi}));
  // The same text in UTF-16: the writer keeps a file's encoding.
  Bytes wide = {0xFF, 0xFE};
  // Adding a zero high byte is a correct conversion only because the text is plain ASCII: Z, 0x5A,
  // becomes 5A 00, little-endian as the FF FE mark announces.
  for (uint8_t c : ansi) {
    wide.push_back(c);
    wide.push_back(0);
  }
  Seed("ini", "utf16", Join({names, wide}));
  // ASCII is already valid UTF-8, so only the three-byte mark is put in front.
  Seed("ini", "utf8", Join({names, {0xEF, 0xBB, 0xBF}, ansi}));
  Seed("ini", "model-info", Join({Provided(Of("ZELT Universal Driver")), Provided(Of("Models")), Provided(Of("X")),
                                  fuzz::ReadHostFile(HostDriverFolder() + u"ZELTINFO.ini")}));
}

void PrinterData(SettingsInstance* inst) {
  HANDLE printer = inst->printer;
  // The three calls fill the printer data first; the enumeration below then collects what is
  // there, whoever wrote it.
  PrnSaveItems(printer, inst, kPrnClassPrinter, kPrnFlagForce);
  PrnWriteLockDefaults(printer, inst);
  PrnWriteFontTable(printer, inst, 0);
  std::vector<fuzz::PrinterDataRecord> records;
  // Indexes run from 0 until a call returns something other than ERROR_SUCCESS, which is how the
  // end of the values shows.
  for (DWORD index = 0;; ++index) {
    WCHAR name[256];
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    // 65536 bytes is one more than the longest value a record's 16-bit length can express.
    Bytes data(1 << 16);
    // The name size is passed in bytes, 512 for 256 characters, as this function expects.
    if (EnumPrinterDataW(printer, index, name, sizeof name, &nameBytes, &type, data.data(),
                         static_cast<DWORD>(data.size()), &dataBytes) != ERROR_SUCCESS)
      break;
    // Trims the buffer to the value's real length; otherwise each record would carry the unused
    // zeros.
    data.resize(dataBytes);
    records.push_back({name, type, data});
  }
  Seed("printer_data", "saved", fuzz::FormatPrinterData(records));
  // The same bytes serve two targets, since both read the record form.
  Seed("ui_lists", "saved", fuzz::FormatPrinterData(records));
  // One value a record: each loader alone.
  for (size_t k = 0; k < records.size() && k < 8; ++k)
    Seed("printer_data", "value-" + std::to_string(k), fuzz::FormatPrinterData({records[k]}));
}

// Puts values into the registry and a devmode into the spooler before copying the host's store
// files, so that those files have content to offer.
void HostStores(SettingsInstance* inst) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARKO\\ZeltDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const DWORD one = 1;
    RegSetValueExW(key, u"bIsBIDISupportForZELT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    const char16_t text[] = u"C:\\_zelt";
    // sizeof counts the terminating zero, which a REG_SZ value should include: 9 characters of 2
    // bytes, 18 in all.
    RegSetValueExW(key, u"SettingsRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
  }
  HostSetStoredDevmode(kHostSamplePrinterName, Buffer(inst, kDriverDevmodeSize));
  const char* stores[] = {
      "printers/queues/zelt sample printer/printer.ini",
      "printers/queues/zelt sample printer/data.bin",
      "printers/queues/zelt sample printer/devmode.bin",
      "printers/drivers/windows x64/zelt universal driver.ini",
      "registry/HKLM/SOFTWARE/VARKO/ZeltDrv/.values",
  };
  // The first byte of each seed is the store's index in the list, so reordering the list changes
  // both that byte and the file name.
  for (uint8_t k = 0; k < std::size(stores); ++k) {
    const fs::path path = fs::path(HostRootDir()) / stores[k];
    // A missing store is reported and passed over; the others keep their numbers.
    if (!fs::exists(path)) {
      std::fprintf(stderr, "zelt-fuzz-seeds: no store %s\n", stores[k]);
      continue;
    }
    Seed("host_stores", "store-" + std::to_string(k), Join({{k}, FileBytes(path)}));
  }
}

void Bidi(SettingsInstance* inst) {
  const char* rows[][2] = {{"Model", "ZELT Sample Device"}, {"Trays", "3,4,5,2"},   {"Papers", "9,8,5,0"},
                           {"Media", "1,6,3,0"},             {"TrayFlags", "0x4,0x1,0x8,0"},
                           {"Options", "3,300"},             {"Memory", "524288"},  {"SystemVersion", "SYS 1.20"},
                           {"MemoryType", "2"},              {"EmulationVersion", "ZPL 3.1"}};
  // The answers must be in the file before BidiQueryFull runs. The first seed holds them alone,
  // the second adds the results file as it stands after the query.
  for (auto& row : rows) WritePrivateProfileStringA("Device", row[0], row[1], "C:\\zeltlink.ini");
  const Bytes device = fuzz::ReadHostFile(u"C:\\zeltlink.ini");
  Seed("bidi", "device", Join({Provided(device)}));
  BidiQueryFull(inst);
  Seed("bidi", "device-and-results", Join({Provided(device), fuzz::ReadHostFile(u"C:\\_zelt\\zeltbidi.ini")}));
}

// Bitmap files: a 24-bit and an 8-bit picture.
void BitmapFiles() {
  for (const auto& [name, bits, w, h] : {std::tuple{"24-bit", 24, 4, 3}, std::tuple{"8-bit", 8, 3, 2}}) {
    // A table has 2^bits entries of 4 bytes: 4 << 8 is 1024 bytes for the 8-bit picture, and the
    // 24-bit one has none.
    const uint32_t table = bits <= 8 ? 4u << bits : 0;
    // Rows are padded to 4 bytes. Width 4 at 24 bits is 96 bits, so 12 bytes; width 3 at 8 bits is
    // 24 bits, so 4 bytes.
    const uint32_t row = (static_cast<uint32_t>(w * bits) + 31) / 32 * 4;
    // File header, info header, table and rows: 90 bytes for the 24-bit picture, 1086 for the
    // 8-bit one. The fill value stays in the table and the pixels.
    Bytes file(14 + 40 + table + row * static_cast<uint32_t>(h), 0x5A);
    // Stores the low n bytes of v, lowest first, so 0x4D42 becomes 42 4D, the letters BM.
    const auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 0x4D42, 2);
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(6, 0, 4);
    // Offset of the pixels from the start of the file: 54 without a table, 1078 with the 256
    // entries.
    put(10, 14 + 40 + table, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    // Clears the fill from the rest of the info header. Zero there means uncompressed, and for 8
    // bits a full table of 256 colours, which matches the size computed above.
    for (size_t at = 30; at < 54; ++at) file[at] = 0;
    Seed("bitmap_file", name, file);
  }
}

// The DLL targets' devmodes: the driver's own, its public part, one of
// 3.51 and one without a private part.
void DllDevmodes(SettingsInstance* inst) {
  for (const char* target : {"ui_devmode", "gr_device"}) {
    Seed(target, "driver", Buffer(inst, kDriverDevmodeSize));
    Bytes pub = Buffer(inst, kDevmodePublicSize);
    const uint16_t none = 0;
    // Unlike the public seed of Devmodes, which keeps the instance's dmDriverExtra, this one
    // states that nothing follows the public part.
    std::memcpy(pub.data() + offsetof(DEVMODEW, dmDriverExtra), &none, 2);
    Seed(target, "public-only", pub);
    // Size and version fields are patched to match the 188 bytes kept, as Devmodes does for 156.
    Bytes older = Buffer(inst, 188);
    const uint16_t spec = 0x320, size = 188;
    std::memcpy(older.data() + offsetof(DEVMODEW, dmSpecVersion), &spec, 2);
    std::memcpy(older.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    std::memcpy(older.data() + offsetof(DEVMODEW, dmDriverExtra), &none, 2);
    Seed(target, "older-public-only", older);
  }
  // The devmode is followed by 16 bytes of value 2, giving the target input beyond the structure.
  Seed("api_status", "devmode", Join({Buffer(inst, kDriverDevmodeSize), Bytes(16, 2)}));
}

// Packed DIBs (colour use byte, header, table, bits): 24 bits, 8 bits with
// a table, 32-bit colour masks after a plain header and inside a version-5
// header, and RLE8.
void Dibs() {
  // Builds one whole seed. The caller passes the table or masks in extra and must size bits for
  // the padded rows; the header's remaining fields stay zero.
  const auto dib = [](uint32_t headerSize, int w, int h, int bpp, uint32_t compression, uint32_t clrUsed,
                      const Bytes& extra, const Bytes& bits) {
    Bytes header(headerSize, 0);
    const auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, headerSize, 4);
    put(4, static_cast<uint32_t>(w), 4);
    put(8, static_cast<uint32_t>(h), 4);
    put(12, 1, 2);
    put(14, static_cast<uint32_t>(bpp), 2);
    put(16, compression, 4);
    // Only RLE8 needs the byte count, because its length does not follow from width and height;
    // uncompressed bits may leave it zero.
    put(20, compression == 1 ? static_cast<uint32_t>(bits.size()) : 0, 4);
    put(32, clrUsed, 4);
    // Headers of 52 bytes or more have room for the colour masks. With a 40-byte header the masks
    // come after it, through extra.
    if (headerSize >= 52 && compression == 3) {
      put(40, 0xFF0000, 4);
      put(44, 0x00FF00, 4);
      put(48, 0x0000FF, 4);
    }
    return Join({{0}, header, extra, bits});
  };
  // 3 pixels of 3 bytes make 9, padded to 12 per row, for 2 rows.
  Seed("dib", "24-bit", dib(40, 3, 2, 24, 0, 0, {}, Bytes(2 * 12, 0x7F)));
  Bytes table;
  // Four entries whose first byte, blue, is 0, 60, 120 and 180. The callers name 4 colours in the
  // header, so the table is 16 bytes instead of 1024.
  for (int i = 0; i < 4; ++i) table.insert(table.end(), {static_cast<uint8_t>(i * 60), 0x20, 0x80, 0});
  // 5 pixels are padded to 8 bytes a row; each pixel is index 2, inside the 4-entry table.
  Seed("dib", "8-bit-table", dib(40, 5, 3, 8, 0, 4, table, Bytes(3 * 8, 2)));
  // The masks are little-endian words for red, green and blue, 0xFF0000, 0x00FF00 and 0x0000FF,
  // the same as those written into the version-5 header.
  Seed("dib", "bitfields-after-header", dib(40, 2, 2, 32, 3, 0, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, Bytes(16, 0x41)));
  Seed("dib", "bitfields-in-v5", dib(124, 2, 2, 32, 3, 0, {}, Bytes(16, 0x41)));
  // Decodes as 4 pixels of index 1, end of line, 2 pixels of 3, 2 of 2, end of bitmap: two full
  // rows of 4.
  Seed("dib", "rle8", dib(40, 4, 2, 8, 1, 4, table, {4, 1, 0, 0, 2, 3, 2, 2, 0, 1}));
  // The two bytes past the bits: a band of one line from line 1.
  Bytes band = dib(40, 5, 3, 8, 0, 4, table, Bytes(3 * 8, 2));
  band.insert(band.end(), {1, 1});
  Seed("dib", "8-bit-band", band);
}

// A job file the graphics DLL writes through the stand-in filter: a blank
// page and a page of an image, a masked transfer and a stretch.
void JobFiles() {
  // This document goes to the job file.
  HostSetFact("zeltflt.sink", "file");
  // Declared before the device, which is given a pointer into it, so it outlives the device on
  // each way out.
  std::vector<uint8_t> devmode = fuzz::KeptDefaultDevmode();
  std::unique_ptr<GdiDevice> device = GdiDevice::Enable(fuzz::KeptGraphicsDriver(), fuzz::KeptPrinter(),
                                                        reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                        kHostSamplePrinterName);
  // The steps run in this order and stop at the first failure: device, surface, document.
  if (device == nullptr || device->EnableSurface() == nullptr || !device->StartDoc(u"seed")) {
    std::fprintf(stderr, "zelt-fuzz-seeds: no document of the graphics DLL (error %u)\n", GetLastError());
    return;
  }
  GdiImageDrawing d;
  d.source.width = d.source.height = 8;
  d.source.format = 5;
  // Width, height and format are set first, since the row buffer is sized from the stride.
  d.source.rows.assign(d.source.Stride() * 8, 0x3C);
  d.dest = RECTL{100, 100, 108, 108};
  d.src = RECTL{0, 0, 8, 8};
  // The variants start as copies, so they share the 8 by 8 source and change only what they name.
  GdiImageDrawing masked = d;
  masked.op = GdiImageDrawing::Op::BitBlt;
  masked.masked = true;
  masked.mask.width = masked.mask.height = 8;
  masked.mask.format = 1;
  // Each mask byte is 11110000, setting the left four of eight pixels.
  masked.mask.rows.assign(masked.mask.Stride() * 8, 0xF0);
  // The low byte, CC, copies the source where the mask is set; the high byte, AA, leaves the
  // destination alone elsewhere. Only the left half of the square is painted.
  masked.rop4 = 0xAACC;
  masked.dest = RECTL{200, 100, 208, 108};
  GdiImageDrawing stretched = d;
  stretched.op = GdiImageDrawing::Op::Stretch;
  // 8 by 8 pixels onto 80 by 80, a tenfold enlargement.
  stretched.dest = RECTL{300, 100, 380, 180};
  // A failed step skips the remaining ones, but the document is still ended below and ok then
  // keeps the partial job from becoming a seed.
  const bool ok = device->StartPage() && device->EndPage({}) && device->StartPage() &&
                  device->EndPage({GdiImageCall(d), GdiImageCall(masked), GdiImageCall(stretched)});
  device->EndDoc(0);
  // The device is gone before the job file is read.
  device.reset();
  const Bytes job = FileBytes(HostRootDir() + "/host/jobs/fuzz.zjob");
  if (!ok || job.empty()) {
    std::fprintf(stderr, "zelt-fuzz-seeds: the graphics DLL wrote no job file\n");
    return;
  }
  Seed("job_decode", "two-pages", job);
}

// The FuzzedDataProvider targets start from a few plain patterns.
void Patterns() {
  for (const char* target : {"gr_images", "gr_escape", "api_status"}) {
    Seed(target, "zeros", Bytes(64, 0));
    Seed(target, "ramp", [] {
      // The ramp holds each byte value once, 0 to 255 in order.
      Bytes b(256);
      for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
      return b;
    }());
    Seed(target, "ones", Bytes(128, 0xFF));
  }
}

}  // namespace

// Returns 2 for wrong usage and 1 when the sample printer gives no instance; by then the model and
// batch seeds are already written, as they need no host. The later steps share one host and one
// instance, so files and values left by one are there for the next.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelt-fuzz-seeds OUT\n");
    return 2;
  }
  g_out = argv[1];
  Models();
  BatchInis();
  // Must come before SampleInstance; the DLLs asked for here are also what JobFiles works with at
  // the end.
  fuzz::FreshHost({.bidiLibrary = true, .driverDlls = true});
  SettingsInstance* inst = fuzz::SampleInstance(0);
  if (inst == nullptr) {
    std::fprintf(stderr, "zelt-fuzz-seeds: no instance of the sample printer\n");
    return 1;
  }
  Devmodes(inst);
  SettingFiles(inst);
  IniFiles();
  PrinterData(inst);
  Bidi(inst);
  HostStores(inst);
  PjlTexts();
  BitmapFiles();
  DllDevmodes(inst);
  Dibs();
  Patterns();
  JobFiles();
  // Comes last because the steps above use the instance and the kept printer.
  fuzz::CloseAll();
  std::printf("zelt-fuzz-seeds: %d seeds in %s\n", g_written, g_out.string().c_str());
  return 0;
}
