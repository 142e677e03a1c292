// Layout, check and fix-up of the compiled model image.
#include "settings/model/model_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "settings/model/image_fixture_test.h"
#include "settings/model/keyword_table.h"

namespace {

// The lookup result is dereferenced straight away, so a test may only pass names that the keyword
// table holds.
uint16_t Kw(const char* name) { return static_cast<uint16_t>(KeywordFindByName(name)->keywordId); }

// Offset of the first stored feature with that keyword and instance.
uint64_t StoredFeature(const std::vector<uint8_t>& b, uint16_t keywordId, uint16_t instance = 0) {
  // Offsets count from the start of the block, where the header lies, so 0 can never be a feature
  // and serves as the end of the list. The walk starts at the head, so of two features with the
  // same keyword and instance the one nearer the head is returned.
  for (uint64_t f = StoredU64(b, ImgHeader::kFeatures); f != 0; f = StoredU64(b, f + ImgFeature::kNext)) {
    if (StoredU16(b, f + ImgFeature::kKeywordId) == keywordId && StoredU16(b, f + ImgFeature::kInstance) == instance) {
      return f;
    }
  }
  // Zero doubles as "not found". Callers that go on to read the record assert against it first
  // where a miss is possible, because reading at offset 0 would yield header bytes.
  return 0;
}

// Index 0 gives the head of the feature's option list, and each further step follows one next
// field. With index 2 the loop takes two steps and returns the third option. A list that is too
// short ends the loop early and gives 0.
uint64_t StoredOption(const std::vector<uint8_t>& b, uint64_t feature, uint16_t index) {
  uint64_t o = StoredU64(b, feature + ImgFeature::kOptions);
  while (o != 0 && index-- > 0) o = StoredU64(b, o + ImgOption::kNext);
  return o;
}

// The expected sizes are the characters plus one terminator, rounded up to a multiple of 8 bytes.
// Even an empty text therefore takes 8 bytes and is never stored as nothing.
TEST(ModelImageText, PaddedSizes) {
  EXPECT_EQ(ModelPaddedText(0), 8u);
  EXPECT_EQ(ModelPaddedText(7), 8u);
  // Eight characters and the terminator make 9 bytes, which no longer fit in 8 and round up to 16.
  EXPECT_EQ(ModelPaddedText(8), 16u);
  EXPECT_EQ(ModelPaddedWideText(0), 8u);
  EXPECT_EQ(ModelPaddedWideText(3), 8u);
  // A wide character counts two bytes: four of them and a terminator make 10 bytes, hence 16,
  // while three make exactly 8.
  EXPECT_EQ(ModelPaddedWideText(4), 16u);
  // Thirteen units of two bytes are 26, rounded up to 32.
  EXPECT_EQ(ModelPaddedWideText(12), 32u);
}

TEST(ModelImageLayout, ProjectModelsPassTheirOwnCheck) {
  for (const char* name : {"sample.zmd", "coverage.zmd", "empty.zmd", "cp932.zmd", "two_fileversions.zmd"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> stored = StoredImage(ReadFixture(name));
    // This has to be an assertion that stops the test, because the copy below reads a header field
    // and needs at least a whole header.
    ASSERT_GE(stored.size(), kModelHeaderSize);
    uint32_t sizeField = 0;
    // The field is four bytes wide and is copied out of the byte vector, which avoids reading it
    // through a pointer of another type.
    std::memcpy(&sizeField, stored.data() + ImgHeader::kSize, 4);
    EXPECT_EQ(sizeField, stored.size());
    EXPECT_EQ(ModelCheckImage(stored.data(), static_cast<uint32_t>(stored.size())), 1);
    // Passing the check is not enough; the same bytes must also come through the fix-up, whose
    // outcome is kept in ok.
    FixedImage fixed(stored);
    EXPECT_TRUE(fixed.ok);
  }
}

// The offsets compared here pin the order in which the compiler writes records and their padding.
// A change to the layout shows up in this test even when the image still passes its own check.
TEST(ModelImageLayout, SampleRecordsAndTexts) {
  std::vector<uint8_t> b = StoredImage(ReadFixture("sample.zmd"));
  ASSERT_FALSE(b.empty());
  // The block begins with the file version as zero-terminated UTF-16, so the string can be built
  // from the very first byte.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(b.data())), u"7.70");
  EXPECT_NE(StoredU64(b, ImgHeader::kExclusive), 0u);
  // The feature list: eleven features, each next pointing backwards.
  int count = 0;
  for (uint64_t f = StoredU64(b, ImgHeader::kFeatures); f != 0; f = StoredU64(b, f + ImgFeature::kNext)) {
    const uint64_t next = StoredU64(b, f + ImgFeature::kNext);
    if (next != 0) {
      // Each next is strictly lower than the record that holds it, so a list that meets this rule
      // cannot loop.
      EXPECT_LT(next, f);
    }
    ++count;
  }
  EXPECT_EQ(count, 11);
  // An empty text takes 8 zero bytes, an 8-character text 16.
  const uint64_t stamp = StoredOption(b, StoredFeature(b, Kw("KVD_StampKind")), 0);
  ASSERT_NE(stamp, 0u);
  const uint64_t emptyText = StoredU64(b, stamp + ImgOption::kText);
  // The option record sits directly behind its text, which shows that the text is written first.
  // The distance between them is therefore the padded size of the text.
  EXPECT_EQ(stamp, emptyText + 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[emptyText + i], 0) << i;
  const uint64_t faceDown = StoredOption(b, StoredFeature(b, Kw("KVD_IDC_PRESET_CHOICE_OUTPUT")), 0);
  const uint64_t faceDownText = StoredU64(b, faceDown + ImgOption::kText);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + faceDownText), "FACEDOWN");
  // "FACEDOWN" has eight characters, so with its terminator it needs 9 bytes and is padded to 16
  // before the option record.
  EXPECT_EQ(faceDown, faceDownText + 16);
  // A slot with three papers: a 6-byte array, its text right after it.
  const uint64_t tray2 = StoredOption(b, StoredFeature(b, Kw("KVD_IDC_PRESET_CHOICE_SOURCETRAY")), 2);
  ASSERT_NE(tray2, 0u);
  EXPECT_EQ(StoredU16(b, tray2 + ImgOption::kSlotCount), 3);
  // Three papers of two bytes each give the 6. The text after them gets no alignment of its own,
  // so it may start at an offset that is not a multiple of 8.
  EXPECT_EQ(StoredU64(b, tray2 + ImgOption::kText), StoredU64(b, tray2 + ImgOption::kSlotPapers) + 6);
  // The paper feature is named by the table of item 8.
  EXPECT_EQ(StoredU64(b, ImgHeader::kItems1 + 8 * 7), StoredFeature(b, Kw("KVD_IDC_PRESET_CHOICE_PAPERSIZE")));
}

// An Identity feature that names a feature opened after it: the statement
// is refused, the rest of the model compiles, and the image passes the check.
TEST(ModelImageLayout, IdentityBeforeItsSourceIsRefused) {
  // The same Identity statement appears twice, once before the feature it names and once after it.
  // Only the position differs, so position alone decides which of the two is accepted.
  const std::string text =
      "*FileVersion: 7.70\n"
      "*OpenUI *KVD_IDC_BASIC_CHOICE_COLOR: Identity *KVD_IDC_PRESET_CHOICE_COLOR\n"
      "*CloseUI: *KVD_IDC_BASIC_CHOICE_COLOR\n"
      "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KVD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n"
      "*OpenUI *KVD_IDC_BASIC_CHOICE_COLOR: Identity *KVD_IDC_PRESET_CHOICE_COLOR\n"
      "*CloseUI: *KVD_IDC_BASIC_CHOICE_COLOR\n";
  // Only the first Identity statement comes before its source.
  const size_t second = text.rfind("*OpenUI");
  // Cutting the text at its last *OpenUI leaves only the early Identity statement. The shortened
  // model must end up with no Identity feature, the full one with exactly one.
  for (const std::string& model : {text.substr(0, second), text}) {
    SCOPED_TRACE(model);
    std::vector<uint8_t> b = StoredImage(model);
    // A refused statement must not fail the whole compilation, so an image has to come out in both
    // cases.
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(ModelCheckImage(b.data(), static_cast<uint32_t>(b.size())), 1);
    const uint64_t source = StoredFeature(b, Kw("KVD_IDC_PRESET_CHOICE_COLOR"));
    ASSERT_NE(source, 0u);
    int identities = 0;
    for (uint64_t f = StoredU64(b, ImgHeader::kFeatures); f != 0; f = StoredU64(b, f + ImgFeature::kNext)) {
      if (StoredU16(b, f + ImgFeature::kKeywordId) != Kw("KVD_IDC_BASIC_CHOICE_COLOR")) continue;
      ++identities;
      // The type keeps the Identity mark and also takes over PickOne from the source feature,
      // although the statement itself never says PickOne.
      EXPECT_EQ(StoredU16(b, f + ImgFeature::kType), kUiIdentity | kUiPickOne);
      // Equal offsets mean that the option list is shared with the source and not copied.
      EXPECT_EQ(StoredU64(b, f + ImgFeature::kOptions), StoredU64(b, source + ImgFeature::kOptions));
    }
    // The loop variable is compared by content: the full text expects 1 and the shortened text 0.
    EXPECT_EQ(identities, model == text ? 1 : 0);
  }
}

TEST(ModelImageLayout, CoverageInstanceAndIdentityFeatures) {
  std::vector<uint8_t> b = StoredImage(ReadFixture("coverage.zmd"));
  ASSERT_FALSE(b.empty());
  const uint16_t color = Kw("KVD_IDC_PRESET_CHOICE_COLOR");
  const uint16_t basic = Kw("KVD_IDC_BASIC_CHOICE_COLOR");
  // Moved to the head in the reverse of their statement order.
  const uint64_t head = StoredU64(b, ImgHeader::kFeatures);
  EXPECT_EQ(StoredU16(b, head + ImgFeature::kKeywordId), color);
  // The head is the numbered copy of the colour feature, instance 2. The plain feature has to be
  // looked up with instance 0, since a search by keyword alone would stop at this copy.
  EXPECT_EQ(StoredU16(b, head + ImgFeature::kInstance), 2);
  const uint64_t second = StoredU64(b, head + ImgFeature::kNext);
  EXPECT_EQ(StoredU16(b, second + ImgFeature::kKeywordId), basic);
  const uint64_t base = StoredFeature(b, color, 0);
  ASSERT_NE(base, 0u);
  // Both share the base's options; the copy has a command record of its own.
  EXPECT_EQ(StoredU64(b, head + ImgFeature::kOptions), StoredU64(b, base + ImgFeature::kOptions));
  EXPECT_EQ(StoredU64(b, second + ImgFeature::kOptions), StoredU64(b, base + ImgFeature::kOptions));
  const uint64_t ownCommand = StoredU64(b, head + ImgFeature::kCommand);
  const uint64_t baseCommand = StoredU64(b, base + ImgFeature::kCommand);
  // The text offset is read from the start of this record below. With a zero here that read would
  // hit the header and compare meaningless bytes.
  ASSERT_NE(ownCommand, 0u);
  EXPECT_NE(ownCommand, baseCommand);
  // The two command records lie at different offsets, yet the texts they lead to are equal. The
  // first field of a record is the offset of its text.
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + StoredU64(b, ownCommand)),
               reinterpret_cast<const char*>(b.data() + StoredU64(b, baseCommand)));
  // The item table names the ordinary feature; the Identity feature has its own item.
  const uint16_t colorItem = StoredU16(b, base + ImgFeature::kItemId);
  const uint16_t basicItem = StoredU16(b, second + ImgFeature::kItemId);
  // Maps an item id to its slot in one of the three header tables, each slot being 8 bytes. Id 8
  // reads kItems1 + 56, id 10005 reads kItems2 + 32 and id 697 reads the first slot of kItems3.
  // The test for 10001 must come before the last return, which takes whatever is left.
  auto tableEntry = [&](uint16_t id) -> uint64_t {
    if (id >= 1 && id <= 696) return StoredU64(b, ImgHeader::kItems1 + 8 * (id - 1));
    if (id >= 10001) return StoredU64(b, ImgHeader::kItems2 + 8 * (id - 10001));
    return StoredU64(b, ImgHeader::kItems3 + 8 * (id - 697));
  };
  EXPECT_EQ(tableEntry(colorItem), base);
  // When both features have the same item, the single slot already belongs to the ordinary
  // feature, so the Identity feature can only be expected in a slot of its own.
  if (basicItem != colorItem) {
    EXPECT_EQ(tableEntry(basicItem), second);
  }
  // The rule of the colour feature, and the font table's names.
  EXPECT_EQ(StoredU64(b, base + ImgFeature::kRule), StoredU64(b, ImgHeader::kExclusive));
  const uint64_t table = StoredOption(b, StoredFeature(b, Kw("KVD_IDC_STAMP_CHAR_CHOICE_FONT")), 0);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(StoredU16(b, table + ImgOption::kFontCount), 2);
  // This field leads to an array of 8-byte text offsets, one for each font of the table.
  const uint64_t devices = StoredU64(b, table + ImgOption::kFontDevice);
  // Adding 8 picks the second entry of the array, and the value found there is the offset of the
  // name.
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + StoredU64(b, devices + 8)), "Times");
}

// The instances of a feature compile to the same image whether they come
// after the keyword's instance-0 feature or before it: each keeps its
// number, shares the options, the type and the command texts, and resolves
// its own default against the shared options.
TEST(ModelImageLayout, InstancesBeforeTheirBaseCompileAsAfterIt) {
  // The default is deliberately the second option, index 1. An instance that inherits it can then
  // be told apart from one whose own default is IDS_COLOR, index 0.
  const std::string base =
      "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KVD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
      "*KVD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"MONO\"\n"
      "*DefaultKVD_IDC_PRESET_CHOICE_COLOR: IDS_MONO\n"
      "*OptionCommand: { \"@PJL SET COLOR=\" \"<0D0A>\" }\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n";
  // This instance lists no options of its own, so the name IDS_COLOR can only be turned into an
  // index with the options of the base feature.
  const std::string withDefault =
      "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR 1: PickOne\n"
      "*DefaultKVD_IDC_PRESET_CHOICE_COLOR: IDS_COLOR\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n";
  const std::string inherited =
      "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR 2: PickOne\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n";
  // Unrelated features stand before and after the colour statements, so that records written
  // around the group would also show a shift in offsets.
  const std::string before =
      "*OpenUI *KVD_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
      "*KVD_IDC_EDIT_CHOICE_DUPLEX True: \"ON\"\n"
      "*KVD_IDC_EDIT_CHOICE_DUPLEX False: \"OFF\"\n"
      "*CloseUI: *KVD_IDC_EDIT_CHOICE_DUPLEX\n";
  const std::string after =
      "*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: 0 \"0 1 1 999 0 0 1 1\"\n"
      "*CloseUI: *KVD_IDC_PRESET_EDIT_COPIES\n";
  // The usual order is checked by value first. The comparisons further down only show that two
  // images are equal, not that either holds the right defaults.
  const std::vector<uint8_t> usual = StoredImage(before + base + withDefault + inherited + after);
  ASSERT_FALSE(usual.empty());
  const uint16_t color = Kw("KVD_IDC_PRESET_CHOICE_COLOR");
  const uint64_t one = StoredFeature(usual, color, 1);
  ASSERT_NE(one, 0u);
  EXPECT_EQ(StoredU16(usual, one + ImgFeature::kDefault), 0) << "its own default, IDS_COLOR";
  const uint64_t two = StoredFeature(usual, color, 2);
  ASSERT_NE(two, 0u);
  EXPECT_EQ(StoredU16(usual, two + ImgFeature::kDefault), 1) << "the base's default, IDS_MONO";

  // Each order of the instances among themselves against the same order
  // after their base.
  struct Pair {
    std::string early, late;
  };
  // The pairs cover one instance before the base, both before it, and both before it in swapped
  // order. The late text keeps the instances in the same mutual order, so only the place of the
  // base differs within a pair.
  const Pair pairs[] = {
      {before + withDefault + base + inherited + after, before + base + withDefault + inherited + after},
      {before + withDefault + inherited + base + after, before + base + withDefault + inherited + after},
      {before + inherited + withDefault + base + after, before + base + inherited + withDefault + after},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.early);
    const std::vector<uint8_t> late = StoredImage(p.late);
    ASSERT_FALSE(late.empty());
    // The vectors are compared as a whole, so sizes, offsets, padding and texts all have to agree.
    EXPECT_EQ(StoredImage(p.early), late);
  }
}

TEST(ModelImageLayout, RuleAreaEdgeCases) {
  // No rule blocks: no rule list, the feature area starts at the header's end.
  std::vector<uint8_t> plain = StoredImage("*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric\n"
                                           "*NumericValue: 0 \"0 1 1 9 0 0 1 1\"\n"
                                           "*CloseUI: *KVD_IDC_PRESET_EDIT_COPIES\n");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(StoredU64(plain, ImgHeader::kExclusive), 0u);
  const uint64_t feature = StoredU64(plain, ImgHeader::kFeatures);
  // With no rule area the numeric record is the first thing behind the header, so the feature's
  // options field equals the header size exactly.
  EXPECT_EQ(StoredU64(plain, feature + ImgFeature::kOptions), kModelHeaderSize);

  // Judges and Item blocks without an Exclusive statement keep their programs.
  std::vector<uint8_t> judged = StoredImage("*Judge 1=Big: KVD_IDC_PRESET_EDIT_COPIES == 2\n"
                                            "*Item 1=Rows: { { IDS_COLOR Big NULL NULL } }\n"
                                            "*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric\n"
                                            "*NumericValue: 0 \"0 1 1 9 0 0 1 1\"\n"
                                            "*CloseUI: *KVD_IDC_PRESET_EDIT_COPIES\n");
  ASSERT_FALSE(judged.empty());
  EXPECT_EQ(StoredU64(judged, ImgHeader::kExclusive), 0u);
  // The judge's program is found at the end of the header, although no rule list refers to it.
  EXPECT_EQ(StoredU16(judged, kModelHeaderSize), kStepItem);
  const uint64_t f2 = StoredU64(judged, ImgHeader::kFeatures);
  // The features start after the 16 bytes of the program and one row of the Item block, which
  // shows that both were kept.
  EXPECT_EQ(StoredU64(judged, f2 + ImgFeature::kOptions), kModelHeaderSize + 16 + ImgOptionCondition::kBytes);

  // Two Exclusive records naming one Item block share its rows.
  std::vector<uint8_t> shared = StoredImage("*Judge 1=Big: KVD_IDC_PRESET_EDIT_COPIES == 2\n"
                                            "*Item 1=Rows: { { IDS_COLOR Big NULL NULL } }\n"
                                            "*Exclusive: { { KVD_IDC_PRESET_EDIT_COPIES NULL NULL Rows NULL NULL NULL NULL }\n"
                                            "  { KVD_IDC_PRESET_CHOICE_COLOR NULL NULL Rows NULL NULL NULL NULL } }\n");
  ASSERT_FALSE(shared.empty());
  const uint64_t r1 = StoredU64(shared, ImgHeader::kExclusive);
  const uint64_t r2 = StoredU64(shared, r1 + ImgRule::kNext);
  ASSERT_NE(r2, 0u);
  // The two fields hold the same stored value, so the rows exist once and both rules lead to them.
  EXPECT_EQ(StoredU64(shared, r1 + ImgRule::kItems), StoredU64(shared, r2 + ImgRule::kItems));
  // The low four bits of the field carry a tag next to the offset, and for rows that tag is 1.
  EXPECT_EQ(StoredU64(shared, r1 + ImgRule::kItems) & 0xF, 1u);
  FixedImage fixed(shared);
  // The fix-up reaches the shared rows through two rules and must still accept the image.
  EXPECT_TRUE(fixed.ok);

  // Two features of one item id with instance 0: the table names the first.
  std::vector<uint8_t> twice = StoredImage("*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
                                           "*KVD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"A\"\n"
                                           "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n"
                                           "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
                                           "*KVD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"B\"\n"
                                           "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n");
  ASSERT_FALSE(twice.empty());
  const uint64_t first = StoredU64(twice, ImgHeader::kFeatures);
  const uint16_t item = StoredU16(twice, first + ImgFeature::kItemId);
  // The item must lie in the first table before its slot is computed, or the read below would look
  // at some other field.
  ASSERT_GE(item, 1);
  ASSERT_LE(item, 696);
  // First means nearest to the head of the list, so the table and a walk from the head name the
  // same feature.
  EXPECT_EQ(StoredU64(twice, ImgHeader::kItems1 + 8 * (item - 1)), first);
}

TEST(ModelImageFixup, PointersLandInsideTheBlock) {
  FixedImage fixed(StoredImage(ReadFixture("coverage.zmd")));
  ASSERT_TRUE(fixed.ok);
  const ModelImage* image = fixed.image();
  // The end is exclusive: an address one past the last byte does not count as inside, and neither
  // does null.
  const auto inside = [&](const void* p) {
    auto* q = static_cast<const uint8_t*>(p);
    return q >= fixed.bytes.data() && q < fixed.bytes.data() + fixed.bytes.size();
  };
  int features = 0;
  // After the fix-up the fields hold addresses instead of offsets, and an empty reference ends the
  // walk.
  for (ImageRef f = ImageHeader(image).Ref(ImgHeader::kFeatures); f; f = f.Ref(ImgFeature::kNext)) {
    EXPECT_TRUE(inside(f.address()));
    ++features;
  }
  EXPECT_EQ(features, 11);
  EXPECT_EQ(std::u16string(ImageHeader(image).WideText(ImgHeader::kUiResDll)), u"COVRESEN.DLL");
  const ImageRef rule = ImageHeader(image).Ref(ImgHeader::kExclusive);
  ASSERT_TRUE(rule);
  EXPECT_FALSE(rule.Ref(ImgRule::kNext));  // the last next stays null
  const ConditionStep* judge = rule.Program(ImgRule::kHidden);
  // This must stop the test on failure, because the next line reads a step through the pointer.
  ASSERT_TRUE(inside(judge));
  EXPECT_EQ(judge[0].kind, kStepItem);
  const ImageRef jobStart = ImageHeader(image).Ref(ImgHeader::kJobStart);
  ASSERT_TRUE(jobStart);
  const ImageRef node = jobStart.Ref(ImgCommandList::kTaken);
  EXPECT_EQ(node.S64(ImgCommandNode::kKind), kCommandString);
  EXPECT_STREQ(node.Text(ImgCommandNode::kText), "@PJL\r\n");
  // "@PJL" and the two line-end characters are six bytes, so a length of 7 counts the terminating
  // zero as well.
  EXPECT_EQ(node.S64(ImgCommandNode::kLength), 7);
  const ImageRef fonts = ImageHeader(image).Ref(ImgHeader::kDeviceFonts);
  // The font array holds 8-byte references, so 8 is the position of its second entry.
  EXPECT_STREQ(fonts.Ref(8).Text(ImgFontEntry::kName), "Letter Gothic");
}

// A damaged stored image is refused and left as it was.
TEST(ModelImageCheck, DamagedImagesAreRefused) {
  const std::vector<uint8_t> good = StoredImage(ReadFixture("coverage.zmd"));
  ASSERT_FALSE(good.empty());
  const uint64_t rule = StoredU64(good, ImgHeader::kExclusive);
  const uint64_t head = StoredU64(good, ImgHeader::kFeatures);
  // The stored value is the program's offset shifted left by four bits with a tag in the low bits.
  // The cases below damage either part.
  const uint64_t hiddenJudge = StoredU64(good, rule + ImgRule::kHidden);
  // Each case changes a fresh copy of the good image in one respect, so a refusal can be traced to
  // that change.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The offsets captured from the good image stay valid in every copy, since the cases overwrite
  // bytes and never resize the block. The file version case fills 32 bytes, or 16 wide characters,
  // so that no terminator is left among them.
  const Case cases[] = {
      {"size field", [](std::vector<uint8_t>& b) { b[ImgHeader::kSize] ^= 8; }},
      {"feature beyond the block", [](std::vector<uint8_t>& b) { PutU64(b, ImgHeader::kFeatures, b.size() + 8); }},
      {"feature inside the header", [](std::vector<uint8_t>& b) { PutU64(b, ImgHeader::kFeatures, 40); }},
      {"odd offset", [&](std::vector<uint8_t>& b) { PutU64(b, ImgHeader::kFeatures, head + 1); }},
      {"feature list cycle", [&](std::vector<uint8_t>& b) { PutU64(b, head + ImgFeature::kNext, head); }},
      {"bad tag", [&](std::vector<uint8_t>& b) { PutU64(b, rule + ImgRule::kHidden, hiddenJudge + 1); }},
      {"untagged judge", [&](std::vector<uint8_t>& b) { PutU64(b, rule + ImgRule::kHidden, hiddenJudge >> 4); }},
      {"program without its end step",
       [&](std::vector<uint8_t>& b) {
         // Shifting right by four drops the tag and gives the offset of the first step.
         const uint64_t at = hiddenJudge >> 4;
         const auto* p = reinterpret_cast<const ConditionStep*>(b.data() + at);
         const int32_t bytes = ModelProgramLength(p, 64);
         ASSERT_GT(bytes, 0);
         const ConditionStep constant{kStepConstant, 5};
         // A step is four bytes, so this replaces just the last one. The steps before it stay
         // intact and only the end of the program is missing.
         std::memcpy(b.data() + at + bytes - 4, &constant, 4);
       }},
      {"rule list running backwards", [&](std::vector<uint8_t>& b) { PutU64(b, rule + ImgRule::kNext, rule); }},
      {"negative font count", [](std::vector<uint8_t>& b) { b[ImgHeader::kDeviceFontCount + 3] = 0x80; }},
      {"font count beyond the array",
       [](std::vector<uint8_t>& b) { b[ImgHeader::kDeviceFontCount] = 0xFF; b[ImgHeader::kDeviceFontCount + 1] = 0xFF; }},
      {"item table naming an option",
       [&](std::vector<uint8_t>& b) { PutU64(b, ImgHeader::kItems1, StoredU64(b, head + ImgFeature::kOptions)); }},
      {"instance feature with another type's options",
       [&](std::vector<uint8_t>& b) {
         // The head is an instance of the colour feature, a list type, while a Boolean's options
         // are a record of another layout. The offset itself is valid, so only a comparison with
         // the base feature can find the damage.
         const uint64_t boolean = StoredFeature(b, Kw("KVD_IDC_EDIT_CHOICE_DUPLEX"));
         PutU64(b, head + ImgFeature::kOptions, StoredU64(b, boolean + ImgFeature::kOptions));
       }},
      {"unterminated file version",
       [](std::vector<uint8_t>& b) { for (int i = 0; i < 32; ++i) b[i] = 'x'; }},
      {"dll name overlapping a record",
       [&](std::vector<uint8_t>& b) { PutU64(b, ImgHeader::kUiResDll, head); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    EXPECT_EQ(ModelCheckImage(bad.data(), static_cast<uint32_t>(bad.size())), 0);
    const std::vector<uint8_t> before = bad;
    EXPECT_EQ(ModelFixupImage(bad.data(), static_cast<uint32_t>(bad.size())), 0);
    // The whole block is compared with its state before the call, so the fix-up must not have
    // turned even one offset into an address before refusing.
    EXPECT_EQ(bad, before);
  }
  // A block shorter than its header, or none at all.
  EXPECT_EQ(ModelCheckImage(good.data(), 100), 0);
  // An empty block is refused without reading a header from it.
  EXPECT_EQ(ModelCheckImage(nullptr, 0), 0);
}

}  // namespace

namespace {

// A block that was checked once is fixed up again from what the check found;
// a block that differs from it in any byte is checked in full.
TEST(ModelImageFixup, AChangedCopyOfACheckedImageIsCheckedAgain) {
  const std::vector<uint8_t> good = StoredImage(ReadFixture("coverage.zmd"));
  ASSERT_FALSE(good.empty());
  const auto size = static_cast<uint32_t>(good.size());
  // The offsets a fix-up leaves, relative to the block.
  auto relative = [](const std::vector<uint8_t>& fixed) {
    // A fixed-up block holds absolute addresses, which differ between two vectors. Subtracting the
    // start of the block makes them comparable.
    const auto base = reinterpret_cast<uintptr_t>(fixed.data());
    const uint64_t features = StoredU64(fixed, ImgHeader::kFeatures);
    return features == 0 ? 0 : features - base;
  };
  std::vector<uint8_t> first = good;
  ASSERT_EQ(ModelFixupImage(first.data(), size), 1);
  // The fix-up rewrites the block in place, so the second run needs its own copy of the stored
  // bytes.
  std::vector<uint8_t> second = good;
  ASSERT_EQ(ModelFixupImage(second.data(), size), 1);
  EXPECT_EQ(relative(second), relative(first));
  // The helper gives 0 for an empty list, so without this line two empty results would count as
  // agreement.
  EXPECT_NE(relative(second), 0u);

  struct Case {
    const char* what;
    size_t at;
    // All cases damage a single 8-byte field and leave the size alone, so nothing but the content
    // tells the copy from the image checked before.
    uint64_t value;
  } const cases[] = {
      {"feature list beyond the block", ImgHeader::kFeatures, good.size() + 8},
      {"feature list inside the header", ImgHeader::kFeatures, 8},
      {"dll name overlapping a record", ImgHeader::kUiResDll, StoredU64(good, ImgHeader::kFeatures)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    PutU64(bad, c.at, c.value);
    const std::vector<uint8_t> before = bad;
    EXPECT_EQ(ModelFixupImage(bad.data(), size), 0);
    EXPECT_EQ(bad, before);
  }
  // The same bytes with another size are another block.
  std::vector<uint8_t> shorter = good;
  // The size passed in no longer matches the size field in the header, so knowing the longer block
  // must not help.
  EXPECT_EQ(ModelFixupImage(shorter.data(), size - 8), 0);
}

// An image whose feature would hand its item a value of the wrong kind
// (an option list or a number to a text, a text to a number) is refused by
// the check, as the compiler refuses the statements that would make it. A
// list feature without options on a text item is a bare reference and stays.
TEST(ModelImageCheck, AFeatureWhoseKindDoesNotFitItsItemIsRefused) {
  const std::string text =
      "*FileVersion: 7.70\n"
      "*OpenUI *KVD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KVD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"COLOR\"\n"
      "*CloseUI: *KVD_IDC_PRESET_CHOICE_COLOR\n"
      "*OpenUI *KVD_IDC_PRINTTYPE_EDIT_PASSWORD: String\n"
      "*CloseUI: *KVD_IDC_PRINTTYPE_EDIT_PASSWORD\n"
      "*OpenUI *KVD_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: 1 \"0 0 1 1 999 0 0 1 1\"\n"
      "*CloseUI: *KVD_IDC_PRESET_EDIT_COPIES\n"
      "*OpenUI *KVD_DeviceName: PickOne\n"
      "*CloseUI: *KVD_DeviceName\n";
  const std::vector<uint8_t> good = StoredImage(text);
  ASSERT_FALSE(good.empty());
  // The unchanged model has to pass first, otherwise a refusal below could come from something
  // other than the item id.
  ASSERT_EQ(ModelCheckImage(good.data(), static_cast<uint32_t>(good.size())), 1);
  const uint16_t textItem = 609;    // zdmSavePrintFileName, ANSI text
  const uint16_t numberItem = 12;   // dmCopies
  const uint16_t bytesItem = 10005; // a pointer item
  struct Case {
    const char* feature;
    uint16_t item;
    // The expected result of the check, 1 or 0. Each kind of feature is paired with items that fit
    // it and items that do not, and item 0 stands for a feature without an item.
    int accepted;
  } const cases[] = {
      {"KVD_IDC_PRESET_CHOICE_COLOR", textItem, 0},     {"KVD_IDC_PRESET_CHOICE_COLOR", bytesItem, 0},
      {"KVD_IDC_PRESET_CHOICE_COLOR", numberItem, 1},   {"KVD_IDC_PRINTTYPE_EDIT_PASSWORD", numberItem, 0},
      {"KVD_IDC_PRINTTYPE_EDIT_PASSWORD", textItem, 1}, {"KVD_IDC_PRESET_EDIT_COPIES", textItem, 0},
      {"KVD_DeviceName", textItem, 1},                  {"KVD_DeviceName", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " on item " + std::to_string(c.item));
    std::vector<uint8_t> b = good;
    const uint64_t f = StoredFeature(b, Kw(c.feature));
    ASSERT_NE(f, 0u);
    // Only the feature's own item id is replaced. Its type, its options and the header's item
    // tables stay as compiled.
    std::memcpy(b.data() + f + ImgFeature::kItemId, &c.item, sizeof c.item);
    EXPECT_EQ(ModelCheckImage(b.data(), static_cast<uint32_t>(b.size())), c.accepted);
  }
}

}  // namespace
