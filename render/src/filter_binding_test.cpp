#include "render/src/filter_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text.h"
#include "render/src/filter_fixture_test.h"
#include "settings/storage/plugin_registry.h"

namespace {

// Checks which list entries reach the chain and in which order, then the chain without a list,
// then each failure of memory.
TEST_F(FilterTest, TheChainHoldsTheRegisteredPathsThenTheModelFilter) {
  Register("A", "C:\\filters\\A.DLL");
  Register("B", "C:\\filters\\B.DLL");
  // An entry without an install path is listed but left out of the chain: 3 entries, 2 paths, and
  // a count of 2 + 2 = 4.
  Register("C", nullptr);
  PluginList* list = PluginEnumerate(kFilterCategory, "C:\\drv");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3u);
  FilterChain* chain = FilterBuildChain(list, "C:\\drv\\M.DLL");
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->count, 4u);
  EXPECT_STREQ(chain->names[0], "C:\\filters\\A.DLL");
  EXPECT_STREQ(chain->names[1], "C:\\filters\\B.DLL");
  EXPECT_STREQ(chain->names[2], "C:\\drv\\M.DLL");
  EXPECT_EQ(chain->names[3], nullptr);
  PluginFreeNameList(chain);

  // A null list is allowed and leaves the model's filter and the closing null.
  FilterChain* alone = FilterBuildChain(nullptr, "M");
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->count, 2u);
  EXPECT_STREQ(alone->names[0], "M");
  EXPECT_EQ(alone->names[1], nullptr);
  PluginFreeNameList(alone);
  EXPECT_EQ(FilterBuildChain(list, nullptr), nullptr);

  // Memory running out at any of its allocations gives no chain and no leak.
  const size_t blocks = HostHeapBlockCount();
  // Five allocations are made: the chain, its array of names, the copies of A's and B's paths and
  // the copy of "M". Entry C has no path and costs none. An equal block count after each failure
  // shows that the earlier allocations were given back.
  for (unsigned n = 1; n <= 5; ++n) {
    HostFaultSet("GlobalAlloc", n, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(FilterBuildChain(list, "M"), nullptr) << n;
    EXPECT_EQ(HostHeapBlockCount(), blocks) << n;
  }
  HostFaultClear();
  PluginFreeList(list);
}

// Tries both sides of the 240-character limit, then file names that do not fit or are missing.
TEST_F(FilterTest, DriverPathsUpTo240CharactersAreAccepted) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  auto pathOf = [](size_t length) {
    std::u16string path = u"C:\\";
    // The name gets the asked length from 3 characters of root, the filling and the 11 of
    // "\ZELTGR.DLL". For 240 that is 226 times d.
    path += std::u16string(length - 3 - 11, u'd');
    return path + u"\\ZELTGR.DLL";
  };
  WCHAR buffer[MAX_PATH];
  SetDriverPath(pathOf(240));
  ASSERT_TRUE(FilterGetPath(pdev, printer_, buffer, TRUE));
  // The directory is the 240 characters less those 11, so 229. With a backslash and the 12 of
  // ZELTFLT6.DLL the result has 242 and fits.
  EXPECT_EQ(std::u16string(buffer), pathOf(240).substr(0, 229) + u"\\ZELTFLT6.DLL");
  SetDriverPath(pathOf(241));
  EXPECT_FALSE(FilterGetPath(pdev, printer_, buffer, FALSE));
  EXPECT_EQ(buffer[0], 0);

  // Directory, backslash and file name must fit the buffer whole.
  SetDriverPath(pathOf(240));
  // This name has 41 characters, and 229 + 1 + 41 = 271 is more than the buffer holds.
  const WCHAR longName[] = u"A-FILTER-WITH-A-RATHER-LONG-FILE-NAME.DLL";
  pdev->filterFileName = longName;
  // Without withFile the file name is not looked at, so the same device state still yields its
  // directory.
  EXPECT_TRUE(FilterGetPath(pdev, printer_, buffer, FALSE));
  EXPECT_FALSE(FilterGetPath(pdev, printer_, buffer, TRUE));
  EXPECT_EQ(buffer[0], 0);
  // The device state holds only a pointer to the local array, so it must not be used after this
  // test's scope. A null name refuses the full path as well.
  pdev->filterFileName = nullptr;
  EXPECT_FALSE(FilterGetPath(pdev, printer_, buffer, TRUE));

  // FilterGetPath refuses a path without a backslash. That a bare file name succeeds here shows
  // that the driver information already carries the directory.
  SetDriverPath(u"ZELTGR.DLL");
  ASSERT_TRUE(FilterGetPath(pdev, printer_, buffer, FALSE));
  EXPECT_EQ(std::u16string(buffer), kDriverDir);
}

// Enable alone is enough to put the directory on PATH, so no document is started here. A second
// Enable must find the entry and add nothing.
TEST_F(FilterTest, ThePathGetsTheDriverDirectoryOnce) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Windows\\System32;C:\\Windows"));
  ASSERT_NE(Enable(), nullptr);
  const std::u16string once = std::u16string(u"C:\\Windows\\System32;C:\\Windows;") + kDriverDir;
  EXPECT_EQ(Path(), once);
  ASSERT_NE(Enable(), nullptr);
  EXPECT_EQ(Path(), once);

  struct Case {
    std::u16string before;
    std::u16string after;
  };
  // In lower case and with a trailing backslash this still names the driver's directory, so PATH
  // must stay as it was, whether the entry comes first or last.
  const std::u16string lower = u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\";
  // More than the 4096 characters of the local buffer, so this case goes through the pool block.
  const std::u16string longPath = std::u16string(5000, u'x');
  const Case cases[] = {
      {lower + u";C:\\Other", lower + u";C:\\Other"},
      {u"C:\\Other;" + lower, u"C:\\Other;" + lower},
      // A longer directory that begins with the driver's is another one.
      {std::u16string(kDriverDir) + u"2", std::u16string(kDriverDir) + u"2;" + kDriverDir},
      {longPath, longPath + u";" + kDriverDir},
      {u"", std::u16string(u";") + kDriverDir},
  };
  for (const Case& c : cases) {
    // A null value removes the variable, which tests a missing PATH rather than an empty one. The
    // result then begins with the semicolon.
    const WCHAR* value = c.before.empty() ? nullptr : c.before.c_str();
    ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", value));
    ASSERT_NE(Enable(), nullptr);
    EXPECT_EQ(Path(), c.after) << HostToUtf8(c.before.substr(0, 60));
  }
}

// Runs a whole document through the DrvSpl exports for modules with different sets of them. The
// write export is required; the start-document exports are optional.
TEST_F(FilterTest, TheModelFilterInExportedForm) {
  struct Case {
    const char* built;
    const char* startCall;  // null: neither start-doc is exported
    BOOL started;
  };
  const Case cases[] = {
      {"zeltflt6", "DrvSplStartDocEx", TRUE},
      {"zeltflt6_noex", "DrvSplStartDoc", TRUE},
      {"zeltflt6_nostart", nullptr, TRUE},
      {"zeltflt6_nowrite", "DrvSplStartDocEx", FALSE},
  };
  for (const Case& c : cases) {
    zeltflt::ClearLog();
    InstallModule(c.built, u"ZELTFLT6.DLL");
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    // Reset so that the error checked below must come from this start.
    SetLastError(0);
    EXPECT_EQ(FilterStartDocument(pdev, 7), c.started) << c.built;
    if (!c.started) {
      // A filter that cannot take the bytes fails the start, before any call.
      EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
      EXPECT_EQ(pdev->channel.filterModule, nullptr);
      EXPECT_TRUE(Log().empty()) << LogText();
      Disable(pdev);
      continue;
    }
    // Bytes go straight to the write export, and the null table is what makes the page calls below
    // use exports too.
    EXPECT_NE(pdev->channel.write, nullptr);
    EXPECT_EQ(pdev->filterInterface, nullptr);
    if (c.startCall != nullptr) {
      EXPECT_EQ(pdev->channel.filterHandle, 0x5A454C5400000007ull) << c.built;
      EXPECT_EQ(Log(), std::vector<std::string>{std::string("ZELTFLT6.DLL ") + c.startCall + " 7"}) << c.built;
    } else {
      EXPECT_EQ(pdev->channel.filterHandle, 0u);
      EXPECT_TRUE(Log().empty()) << LogText();
    }
    // Without a start export the handle stays 0, and the page and end calls are still made with
    // it.
    const std::string handle = c.startCall != nullptr ? "0x5a454c5400000007" : "0x0";
    FilterStartPage(pdev);
    EXPECT_TRUE(FilterEndPage(pdev));
    FilterEndDocument(pdev);
    EXPECT_TRUE(Logged("ZELTFLT6.DLL DrvSplStartPage " + handle)) << LogText();
    EXPECT_TRUE(Logged("ZELTFLT6.DLL DrvSplEndPage " + handle)) << LogText();
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    // The last two lines of the log pin the order: the document is ended before the handle is
    // closed.
    EXPECT_EQ(log[log.size() - 2], "ZELTFLT6.DLL DrvSplEndDoc " + handle);
    EXPECT_EQ(log.back(), "ZELTFLT6.DLL DrvSplClose " + handle);
    EXPECT_EQ(pdev->channel.filterModule, nullptr);
    EXPECT_EQ(pdev->channel.write, nullptr);
    Disable(pdev);
  }
}

// No module is installed, so the path can be worked out but LoadLibraryW finds nothing.
TEST_F(FilterTest, WithoutAnyFilterTheDocumentCannotStart) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_FALSE(FilterStartDocument(pdev, 1));
  EXPECT_EQ(pdev->channel.filterModule, nullptr);
}

// Follows one document through the interface table from start to end, with two registered filters,
// one entry without a path and the model's filter.
TEST_F(FilterTest, TheFirstRegisteredFilterGetsTheWholeChain) {
  InstallFilter("izeltflt", u"A.DLL");
  InstallFilter("izeltflt", u"B.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  Register("A", "C:\\filters\\A.DLL");
  Register("B", "C:\\filters\\B.DLL");
  Register("NoPath", nullptr);
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_EQ(pdev->filtersRegistered, 1);
  ASSERT_TRUE(FilterStartDocument(pdev, 5));
  ASSERT_NE(pdev->filterChain, nullptr);
  // A, B, the model's filter and the closing null; NoPath adds nothing.
  EXPECT_EQ(pdev->filterChain->count, 4u);
  EXPECT_NE(pdev->filterInterface, nullptr);
  EXPECT_NE(pdev->disposeInterface, nullptr);
  // The low half is 0 because this handle comes from open, which is not given the job id. The id
  // follows in startDoc.
  EXPECT_EQ(pdev->channel.filterHandle, 0x5A454C5400000000ull);
  // There is no line from B.DLL: the binding loads just the first filter, and B appears only as a
  // name handed to A's open.
  const std::vector<std::string> started = {
      "A.DLL IZELTGetInterface 256",
      std::string("A.DLL open C:\\filters\\A.DLL|C:\\filters\\B.DLL|") + kModelFilter,
      "A.DLL startDoc 0x5a454c5400000000 5",
  };
  EXPECT_EQ(Log(), started);

  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // StreamWrite is the path the renderer's output takes, so this also shows that the channel got
  // the table's write entry.
  ASSERT_TRUE(StreamWrite(&pdev->channel, bytes, sizeof bytes));
  FilterStartPage(pdev);
  EXPECT_TRUE(FilterEndPage(pdev));
  FilterEndDocument(pdev);
  std::vector<std::string> all = started;
  // The full order to the end: the table is disposed of after close, and no DrvSpl export is
  // called in between.
  for (const char* line : {"A.DLL write 0x5a454c5400000000 5", "A.DLL startPage 0x5a454c5400000000",
                           "A.DLL endPage 0x5a454c5400000000", "A.DLL endDoc 0x5a454c5400000000",
                           "A.DLL close 0x5a454c5400000000", "A.DLL IZELTDisposeInterface"})
    all.push_back(line);
  EXPECT_EQ(Log(), all);
  EXPECT_EQ(zeltflt::ReadJob(5), std::vector<uint8_t>(bytes, bytes + 5));
  EXPECT_EQ(pdev->channel.filterModule, nullptr);
  EXPECT_EQ(pdev->filterInterface, nullptr);
}

// IZELTDisposeInterface is optional. Without it the start still succeeds, and close is the last
// call the filter sees.
TEST_F(FilterTest, WithoutTheDisposeExportTheTableIsJustDropped) {
  InstallFilter("izeltflt_nodispose", u"A.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  Register("A", "C:\\filters\\A.DLL");
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(FilterStartDocument(pdev, 3));
  EXPECT_EQ(pdev->disposeInterface, nullptr);
  FilterEndDocument(pdev);
  EXPECT_EQ(Log().back(), "A.DLL close 0x5a454c5400000000");
}

// A filter can also be listed in an ini file in the driver directory, where PluginID0 names the
// section that holds its InstallPath.
TEST_F(FilterTest, AFilterRegisteredInThePlugInIniIsFound) {
  InstallModule("izeltflt", u"IFLT.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  const std::string ini = HostToUtf8(kDriverDir) + "\\ZELTPLUG.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("iZELTFilter", "Count", "1", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("iZELTFilter", "PluginID0", "IniFilter", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("IniFilter", "InstallPath", "IFLT.DLL", ini.c_str()));
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(FilterStartDocument(pdev, 2));
  // The ini gives only a file name, but open gets the full path. FilterBuildChain copies paths
  // unchanged, so the directory was added when the list was made.
  EXPECT_TRUE(Logged(std::string("IFLT.DLL open ") + HostToUtf8(kDriverDir) + "\\IFLT.DLL|" + kModelFilter))
      << LogText();
  FilterEndDocument(pdev);
}

// A registered filter that does not load must not cost the document. The start succeeds with the
// model's filter and forgets the registered ones.
TEST_F(FilterTest, WhenTheRegisteredFilterCannotLoadTheModelFilterServes) {
  InstallFilter("izeltflt", u"A.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  Register("A", "C:\\filters\\A.DLL");
  struct Case {
    const char* what;
    bool failLoad;
  };
  // The first round registers a path with no file behind it. The second registers a file that
  // exists and makes the load itself fail.
  for (const Case& c : {Case{"missing file", false}, Case{"refused load", true}}) {
    zeltflt::ClearLog();
    if (!c.failLoad) Register("A", "C:\\filters\\GONE.DLL");
    if (c.failLoad) Register("A", "C:\\filters\\A.DLL");
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    ASSERT_EQ(pdev->filtersRegistered, 1);
    // The registered filter is loaded by its ANSI path.
    if (c.failLoad) HostFaultSet("LoadLibraryA", 1, ERROR_MOD_NOT_FOUND);
    ASSERT_TRUE(FilterStartDocument(pdev, 4)) << c.what;
    HostFaultClear();
    // All traces of the registered filters must be gone: a list left behind would be tried again,
    // and a table would send page calls the wrong way.
    EXPECT_EQ(pdev->filtersRegistered, 0) << c.what;
    EXPECT_EQ(pdev->filterList, nullptr) << c.what;
    EXPECT_EQ(pdev->filterChain, nullptr) << c.what;
    EXPECT_EQ(pdev->filterInterface, nullptr) << c.what;
    // The single line shows that the registered module was never called.
    EXPECT_EQ(Log(), std::vector<std::string>{"ZELTFLT6.DLL DrvSplStartDocEx 4"}) << c.what;
    FilterEndDocument(pdev);
    Disable(pdev);
  }
}

// Once a registered module has loaded there is no falling back within the same document: each
// fault here makes the start fail.
TEST_F(FilterTest, ARegisteredFilterThatCannotBeBoundFailsTheStart) {
  InstallFilter("izeltflt", u"A.DLL");
  // The model-type filter installed as a registered one has the DrvSpl exports but no
  // IZELTGetInterface.
  InstallFilter("zeltflt6", u"EXPORTS.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  struct Case {
    const char* what;
    const char* path;
    const char* fact;
    const char* value;
    // The first four cases fail in FilterBindInterface, which drops the list. In the last the
    // binding worked and only open refused, so the list stays.
    bool listKept;
  };
  const Case cases[] = {
      {"no IZELTGetInterface", "C:\\filters\\EXPORTS.DLL", nullptr, nullptr, false},
      {"IZELTGetInterface answers 0", "C:\\filters\\A.DLL", "zeltflt.interface_result", "0", false},
      {"no table", "C:\\filters\\A.DLL", "zeltflt.interface_table", "null", false},
      {"a table with a null entry", "C:\\filters\\A.DLL", "zeltflt.interface_table", "hole", false},
      {"open refuses", "C:\\filters\\A.DLL", "zeltflt.open_result", "0", true},
  };
  for (const Case& c : cases) {
    Register("A", c.path);
    if (c.fact != nullptr) {
      ASSERT_TRUE(HostSetFact(c.fact, c.value));
    }
    Pdev* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    EXPECT_FALSE(FilterStartDocument(pdev, 6)) << c.what;
    EXPECT_EQ(pdev->filtersRegistered != 0, c.listKept) << c.what;
    EXPECT_EQ(pdev->channel.filterModule, nullptr) << c.what;
    // In the last case write was already set when open refused, so this checks that the failed
    // start cleared it again.
    EXPECT_EQ(pdev->channel.write, nullptr) << c.what;
    EXPECT_EQ(pdev->filterInterface, nullptr) << c.what;
    if (c.fact != nullptr) {
      ASSERT_TRUE(HostSetFact(c.fact, ""));
    }
    Disable(pdev);
  }
}

// The chain outlives its document, so a second start has to free it before building the next.
TEST_F(FilterTest, TwoDocumentsBuildTheChainTwiceAndKeepOnlyTheLast) {
  InstallFilter("izeltflt", u"A.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  Register("A", "C:\\filters\\A.DLL");
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(FilterStartDocument(pdev, 1));
  FilterEndDocument(pdev);
  // Counted after the first document, when one chain is held. The same count after the second
  // shows that its chain replaced the first one.
  const size_t blocks = HostHeapBlockCount();
  ASSERT_TRUE(FilterStartDocument(pdev, 2));
  FilterEndDocument(pdev);
  EXPECT_EQ(HostHeapBlockCount(), blocks);
  size_t opens = 0;
  for (const std::string& line : Log()) opens += line.rfind("A.DLL open ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(opens, 2u);
  ASSERT_NE(pdev->filterChain, nullptr);
  // A, the model's filter and the closing null.
  EXPECT_EQ(pdev->filterChain->count, 3u);
}

// Checks how a large command is cut up on its way to the filter, and that no byte is lost at the
// seams.
TEST_F(FilterTest, TheFilterSeesTheRecordsInPiecesOfAtMost4096) {
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  // The log and the job are read between writes.
  ASSERT_TRUE(HostSetFact("zeltflt.write_through", "1"));
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(FilterStartDocument(pdev, 11));
  uint8_t* command = StreamAllocCommand(&pdev->channel, 10000);
  ASSERT_NE(command, nullptr);
  for (uint32_t i = 0; i < 10000; ++i) command[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(StreamFlushDisplayList(&pdev->channel));
  // A record header of 8 bytes goes first. The 10000 bytes of the command follow as 4096 + 4096 +
  // 1808.
  EXPECT_EQ(Writes(), (std::vector<uint32_t>{8, 4096, 4096, 1808}));
  const std::vector<uint8_t> job = zeltflt::ReadJob(11);
  ASSERT_EQ(job.size(), 10008u);
  // The last four bytes are the command's length with the low byte first: 0x2710 is 10000.
  EXPECT_EQ(std::vector<uint8_t>(job.begin(), job.begin() + 8), (std::vector<uint8_t>{0xF5, 0, 0, 0, 0x10, 0x27, 0, 0}));
  // The last byte of the first full piece; the 8 skips the header.
  EXPECT_EQ(job[8 + 4095], static_cast<uint8_t>(4095));
  FilterEndDocument(pdev);
}

// A filter that takes fewer bytes than it was offered must stop the output and mark the device
// state.
TEST_F(FilterTest, AShortWriteOfTheFilterFailsTheOutput) {
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  // The second write is the short one, so the header gets through and the first piece of the
  // command is cut.
  ASSERT_TRUE(HostSetFact("zeltflt.write_short", "2"));
  ASSERT_TRUE(HostSetFact("zeltflt.write_through", "1"));
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(FilterStartDocument(pdev, 12));
  ASSERT_NE(StreamAllocCommand(&pdev->channel, 10000), nullptr);
  EXPECT_FALSE(StreamFlushDisplayList(&pdev->channel));
  EXPECT_TRUE(pdev->flags & kPdevOutputFailed);
  // No third write follows: the rest of the command is not sent after the failure.
  EXPECT_EQ(Writes(), (std::vector<uint32_t>{8, 4096}));
  // The whole header and 4095 of the 4096 bytes of the cut piece.
  EXPECT_EQ(zeltflt::ReadJob(12).size(), 8u + 4095u);
  FilterEndDocument(pdev);
}

// The table's endPage can fail a page. In exported form FilterEndPage answers TRUE whatever the
// filter says.
TEST_F(FilterTest, AnEndPageRefusedByTheTableFailsThePage) {
  InstallFilter("izeltflt", u"A.DLL");
  InstallModule("zeltflt6", u"ZELTFLT6.DLL");
  Register("A", "C:\\filters\\A.DLL");
  ASSERT_TRUE(HostSetFact("zeltflt.endpage_result", "0"));
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(FilterStartDocument(pdev, 8));
  EXPECT_FALSE(FilterEndPage(pdev));
  // The document is still ended after the refused page, which closes the handle and frees the
  // module.
  FilterEndDocument(pdev);
}

}  // namespace

namespace {

TEST_F(FilterTest, TheMemorySinkKeepsEveryByteOfWritesOfAnySizeAndAlignment) {
  // The stand-in's memory sink as the benchmarks use it: writes of every
  // size around its streaming copy's blocks, at every alignment, and enough
  // of them to grow the block several times; a second document starts
  // empty and reuses the room.
  InstallFilter("zeltflt6", u"ZELTFLT6.DLL");
  HMODULE filter = LoadLibraryW((std::u16string(kFilterFolder) + u"\\ZELTFLT6.DLL").c_str());
  ASSERT_NE(filter, nullptr);
  auto start = reinterpret_cast<uint64_t (*)(HANDLE, DWORD)>(GetProcAddress(filter, "DrvSplStartDoc"));
  auto write = reinterpret_cast<BOOL (*)(uint64_t, const void*, uint32_t, uint32_t*)>(
      GetProcAddress(filter, "DrvSplWritePrinter"));
  // This export answers the number of bytes held and points its argument at them.
  auto sink = reinterpret_cast<size_t (*)(const uint8_t**)>(GetProcAddress(filter, "ZeltFltMemorySink"));
  ASSERT_NE(start, nullptr);
  ASSERT_NE(write, nullptr);
  ASSERT_NE(sink, nullptr);
  ASSERT_TRUE(HostSetFact("zeltflt.sink", "memory"));
  // Each round over these sizes writes 79841 bytes. The first document therefore takes 66 rounds
  // to reach 5 MiB and the second 14 to reach 1 MiB.
  const uint32_t sizes[] = {0, 1, 8, 15, 16, 17, 63, 64, 65, 255, 256, 257, 1000, 4095, 4096, 4097, 65536};
  std::vector<uint8_t> source(70000);
  // The product alone repeats every 256 bytes. The added shift changes the pattern every 512, so a
  // block copied from the wrong place shows up.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  for (int document = 0; document < 2; ++document) {
    SCOPED_TRACE(testing::Message() << "document " << document);
    const uint64_t handle = start(nullptr, 7 + document);
    std::vector<uint8_t> expected;
    // Rounds of every size from a moving start, past 4 MiB in all.
    for (uint32_t round = 0; expected.size() < (document == 0 ? 5u << 20 : 1u << 20); ++round) {
      for (uint32_t n : sizes) {
        // The start moves with the round and the size but stays below 1024, so the largest write
        // ends before byte 66560 of the 70000.
        const uint8_t* from = source.data() + (round * 7 + n) % 1024;
        // Any value that is not one of the sizes will do: a write that leaves it untouched is
        // caught, even a write of 0 bytes.
        uint32_t written = 12345;
        ASSERT_TRUE(write(handle, from, n, &written));
        ASSERT_EQ(written, n);
        expected.insert(expected.end(), from, from + n);
      }
    }
    const uint8_t* bytes = nullptr;
    // For the second document this equals its own bytes alone, so nothing of the first may remain.
    ASSERT_EQ(sink(&bytes), expected.size());
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
  }
  ASSERT_TRUE(HostSetFact("zeltflt.sink", ""));
  FreeLibrary(filter);
}

TEST_F(FilterTest, TheMemorySinkShowsEveryByteWhenAskedBetweenWrites) {
  // The sink keeps the last, partial 64-byte line of a document apart until
  // later writes complete it: asking for the bytes in the middle of a
  // document must show that line too, and writing on must neither lose nor
  // repeat it, whatever the alignment at which it was asked.
  InstallFilter("zeltflt6", u"ZELTFLT6.DLL");
  HMODULE filter = LoadLibraryW((std::u16string(kFilterFolder) + u"\\ZELTFLT6.DLL").c_str());
  ASSERT_NE(filter, nullptr);
  auto start = reinterpret_cast<uint64_t (*)(HANDLE, DWORD)>(GetProcAddress(filter, "DrvSplStartDoc"));
  auto write = reinterpret_cast<BOOL (*)(uint64_t, const void*, uint32_t, uint32_t*)>(
      GetProcAddress(filter, "DrvSplWritePrinter"));
  auto sink = reinterpret_cast<size_t (*)(const uint8_t**)>(GetProcAddress(filter, "ZeltFltMemorySink"));
  ASSERT_NE(start, nullptr);
  ASSERT_NE(write, nullptr);
  ASSERT_NE(sink, nullptr);
  ASSERT_TRUE(HostSetFact("zeltflt.sink", "memory"));
  std::vector<uint8_t> source(9000);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 77 + (i >> 7) + 1);
  const uint64_t handle = start(nullptr, 11);
  std::vector<uint8_t> expected;
  // (size of a write, then whether the bytes are asked for after it)
  const std::pair<uint32_t, bool> steps[] = {{8, true},    {8, true},    {4096, true}, {1, true},  {63, true},
                                             {64, true},   {4096, false}, {8, true},   {4095, true}, {1, false},
                                             {130, true},  {0, true},    {8190, true}, {2, true}};
  // The asks come at document lengths of 8, 16, 4112, 4113 and so on, most of them in the middle
  // of a 64-byte line.
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    const uint8_t* from = source.data() + (i * 13) % 512;
    uint32_t written = 0;
    ASSERT_TRUE(write(handle, from, steps[i].first, &written));
    ASSERT_EQ(written, steps[i].first);
    expected.insert(expected.end(), from, from + steps[i].first);
    // Two steps go unasked, so the next ask has to show the bytes of two writes at once.
    if (!steps[i].second) continue;
    const uint8_t* bytes = nullptr;
    ASSERT_EQ(sink(&bytes), expected.size());
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
  }
  ASSERT_TRUE(HostSetFact("zeltflt.sink", ""));
  FreeLibrary(filter);
}

// Where n bytes of a and b first differ (n when they do not).
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  // Whole blocks of 4096 are compared first and single bytes only from the first unequal block on.
  // With n = 5000 and a difference at 4500, one block passes and the byte loop runs from 4096 to
  // 4500.
  size_t at = 0;
  for (; at + 4096 <= n && std::memcmp(a + at, b + at, 4096) == 0; at += 4096) {
  }
  while (at < n && a[at] == b[at]) ++at;
  return at;
}

// Whether the job's bytes from `from` on are all the earlier document's 0xEE.
bool OnlyEarlierBytes(const std::vector<uint8_t>& job, size_t from) {
  // One block of the filler, made once and compared again and again, which keeps checks of many
  // megabytes quick.
  static const std::vector<uint8_t> earlier(4096, 0xEE);
  // When from is at or past the end the loop does not run and the answer is true, which suits a
  // job without earlier bytes.
  for (size_t at = from; at < job.size(); at += 4096)
    if (std::memcmp(job.data() + at, earlier.data(), std::min<size_t>(4096, job.size() - at)) != 0) return false;
  return true;
}

TEST_F(FilterTest, TheFileSinkShowsEveryWriteAtTheNextOtherCallOrAtOnceWhenWrittenThrough) {
  // The file sink gathers a document's writes and their log lines in
  // memory: after any call but a write, the job file and the log hold
  // everything so far, in order; with zeltflt.write_through they do after
  // every write. Writes around and above the gathering room's size, and
  // enough of them to fill it several times. Rewritten, the job file ends
  // as the document's bytes alone.
  InstallFilter("zeltflt6", u"ZELTFLT6.DLL");
  HMODULE filter = LoadLibraryW((std::u16string(kFilterFolder) + u"\\ZELTFLT6.DLL").c_str());
  ASSERT_NE(filter, nullptr);
  using Call = BOOL (*)(uint64_t);
  auto start = reinterpret_cast<uint64_t (*)(HANDLE, DWORD)>(GetProcAddress(filter, "DrvSplStartDoc"));
  auto write = reinterpret_cast<BOOL (*)(uint64_t, const void*, uint32_t, uint32_t*)>(
      GetProcAddress(filter, "DrvSplWritePrinter"));
  auto startPage = reinterpret_cast<Call>(GetProcAddress(filter, "DrvSplStartPage"));
  auto endPage = reinterpret_cast<Call>(GetProcAddress(filter, "DrvSplEndPage"));
  auto endDoc = reinterpret_cast<Call>(GetProcAddress(filter, "DrvSplEndDoc"));
  ASSERT_TRUE(start && write && startPage && endPage && endDoc);
  // The steps below are sized around 1 MiB, some just under it, one equal to it and some above.
  constexpr uint32_t kMiB = 1u << 20;
  std::vector<uint8_t> source(3 * kMiB);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 29 + (i >> 11) + 3);
  // (size of a write, or 0: a page call)
  const uint32_t steps[] = {8,   4096, 0, 1,        kMiB - 9, 4096, 4096, 0,    kMiB, 0, kMiB + 5, 3 * kMiB - 7,
                            100, 0,    7, kMiB - 1, 2,        0,    4096, 4096, 4096};
  // With zeltflt.job_rewrite the job file already holds the bytes of an
  // earlier document, longer or shorter than this one.
  struct Case {
    // Any text but an empty one counts as switched on in the checks below.
    const char* through;
    const char* rewrite;
    DWORD jobId;
    size_t before;  // bytes in the job file before the document
  };
  // The steps write 7364714 bytes in all, a little over 7 MiB. The earlier contents of 12 MiB and
  // 9 MiB are thus longer than the document, and 4097 bytes are shorter. Each case has its own job
  // id, so the files do not mix.
  const Case cases[] = {{"", "", 0x30, 0}, {"1", "", 0x31, 0}, {"", "1", 0x32, 12 * kMiB + 3},
                        {"", "1", 0x33, 4097}, {"1", "1", 0x34, 9 * kMiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write_through \"" << c.through << "\", job_rewrite \"" << c.rewrite
                                    << "\", " << c.before << " bytes before");
    ASSERT_TRUE(HostSetFact("zeltflt.write_through", c.through));
    ASSERT_TRUE(HostSetFact("zeltflt.job_rewrite", c.rewrite));
    zeltflt::ClearLog();
    if (c.before != 0) {
      const std::vector<uint8_t> old(c.before, 0xEE);
      zeltflt::AppendJob(c.jobId, old.data(), old.size());
      ASSERT_EQ(zeltflt::ReadJob(c.jobId).size(), c.before);
    }
    const uint64_t handle = start(nullptr, c.jobId);
    char handleChars[24];
    std::snprintf(handleChars, sizeof handleChars, "0x5a454c54%08x", static_cast<unsigned>(c.jobId));
    const std::string handleText = handleChars;
    std::vector<std::string> log = {"ZELTFLT6.DLL DrvSplStartDoc " + std::to_string(c.jobId)};
    std::vector<uint8_t> expected;
    bool pageOpen = false;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
      SCOPED_TRACE(testing::Message() << "step " << i);
      const uint32_t n = steps[i];
      if (n == 0) {
        // Page calls alternate between start and end. The five zeros in the steps leave the last
        // page open when the document ends.
        ASSERT_TRUE((pageOpen ? endPage : startPage)(handle));
        log.push_back(std::string("ZELTFLT6.DLL ") + (pageOpen ? "DrvSplEndPage " : "DrvSplStartPage ") + handleText);
        pageOpen = !pageOpen;
      } else {
        // The modulus keeps the whole write inside the source. For 3 MiB - 7 bytes it is 8, so the
        // start can be 0 to 7.
        const uint8_t* from = source.data() + (i * 4099) % (source.size() - n + 1);
        uint32_t written = 0;
        ASSERT_TRUE(write(handle, from, n, &written));
        ASSERT_EQ(written, n);
        expected.insert(expected.end(), from, from + n);
        log.push_back("ZELTFLT6.DLL write " + handleText + " " + std::to_string(n));
      }
      // Rewritten, the file runs on with the earlier bytes past the new.
      const std::vector<uint8_t> job = zeltflt::ReadJob(c.jobId);
      // Earlier bytes are overwritten in place, so the file keeps its old length until the
      // document outgrows it. With 4097 bytes before, it still has 4097 after the first write of
      // 8.
      const size_t size = *c.rewrite != 0 ? std::max(expected.size(), c.before) : expected.size();
      // Only at these points is everything promised to be in the file and the log.
      if (n == 0 || *c.through != 0) {
        ASSERT_EQ(job.size(), size);
        EXPECT_EQ(FirstDifference(job.data(), expected.data(), expected.size()), expected.size());
        EXPECT_TRUE(OnlyEarlierBytes(job, expected.size()));
        EXPECT_EQ(Log(), log);
      } else {
        // Between writes the file holds a beginning of the bytes (and,
        // rewritten, the earlier bytes after it).
        const size_t differ = FirstDifference(job.data(), expected.data(), std::min(job.size(), expected.size()));
        // Without earlier bytes the file may lag behind but must hold no wrong or surplus byte, so
        // the first difference has to be at its very end.
        if (*c.rewrite == 0) EXPECT_EQ(differ, job.size());
        EXPECT_TRUE(OnlyEarlierBytes(job, differ));
      }
    }
    ASSERT_TRUE(endDoc(handle));
    log.push_back("ZELTFLT6.DLL DrvSplEndDoc " + handleText);
    const std::vector<uint8_t> job = zeltflt::ReadJob(c.jobId);
    // Ending the document cuts off whatever was left of a longer earlier one.
    ASSERT_EQ(job.size(), expected.size());
    EXPECT_TRUE(job == expected);
    EXPECT_EQ(Log(), log);
  }
  // Rewritten by a document of no bytes, the job file is emptied; a
  // document into memory leaves it alone.
  ASSERT_TRUE(HostSetFact("zeltflt.write_through", ""));
  ASSERT_TRUE(HostSetFact("zeltflt.job_rewrite", "1"));
  // Job 0x32 was left by the third case and still holds that document's bytes.
  const size_t kept = zeltflt::ReadJob(0x32).size();
  ASSERT_GT(kept, 0u);
  // The memory sink has to go first: the second pass empties the file, and nothing would be left
  // to show that it was spared.
  for (const char* sink : {"memory", ""}) {
    SCOPED_TRACE(testing::Message() << "an empty document, sink \"" << sink << "\"");
    ASSERT_TRUE(HostSetFact("zeltflt.sink", sink));
    const uint64_t handle = start(nullptr, 0x32);
    ASSERT_TRUE(startPage(handle));
    ASSERT_TRUE(endPage(handle));
    ASSERT_TRUE(endDoc(handle));
    EXPECT_EQ(zeltflt::ReadJob(0x32).size(), *sink != 0 ? kept : 0u);
  }
  ASSERT_TRUE(HostSetFact("zeltflt.sink", ""));
  ASSERT_TRUE(HostSetFact("zeltflt.job_rewrite", ""));
  FreeLibrary(filter);
}

}  // namespace
