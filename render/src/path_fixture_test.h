// A bare device state for the path and clip tests: a clip memory, 600 dots
// per inch, a device surface, solid brushes and a reader that splits the
// display list into its commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gdi/engine_objects.h"
#include "render/src/clip.h"
#include "render/src/pdl_fixture_test.h"
#include "render/src/pdl_format.h"

// SetUp runs the base class first because the lines after it need pdev_. so_ leads the drawing
// entries back to that device through dhpdev, and the list of engine calls is emptied so that a
// test sees just its own.
class PathTest : public PdlTest {
 protected:
  void SetUp() override {
    PdlTest::SetUp();
    pdev_->clipCache = ClipCacheCreate(pdev_);
    ASSERT_NE(pdev_->clipCache, nullptr);
    pdev_->resolution = 600;
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    so_.iType = STYPE_DEVICE;
    HostClearEnginePathCalls();
  }


 public:
  struct Command {
    uint8_t opcode;
    std::vector<uint8_t> bytes;
  };

 protected:
  // The display list as commands (sizes as the format gives them).
  std::vector<Command> Commands() const {
    const std::vector<uint8_t> list = List();
    std::vector<Command> out;
    // Each step must know the size of the command to find the next one, so the switch needs a case
    // for each opcode that has no 32-bit size at offset 4.
    for (size_t at = 0; at + 4 <= list.size();) {
      const uint8_t op = list[at];
      size_t size = 0;
      switch (op) {
        case PDL_ROP: case PDL_MIX: case PDL_LINE_PHASE: case PDL_LINE_CAP: case PDL_CLIP_OFF: case PDL_END_PAGE:
          size = 4;
          break;
        case PDL_LINE_STYLE: case PDL_LINE_JOIN:
          size = 8;
          break;
        case PDL_PEN:
          size = list[at + 1];
          break;
        case PDL_BRUSH:
          // A brush carries the length of its data as 16 bits at offset 4, after which come the 8
          // header bytes and the data.
          size = 8 + U16(list, at + 4);
          break;
        default:
          size = U32(list, at + 4);
      }
      // A size of 0 would never move on and one past the end would copy foreign bytes, so the walk
      // fails the test and stops with the commands found so far.
      if (size == 0 || at + size > list.size()) {
        ADD_FAILURE() << "bad command at " << at;
        break;
      }
      out.push_back({op, std::vector<uint8_t>(list.begin() + at, list.begin() + at + size)});
      at += size;
    }
    return out;
  }
  std::vector<uint8_t> Opcodes() const {
    std::vector<uint8_t> ops;
    for (const Command& c : Commands()) ops.push_back(c.opcode);
    return ops;
  }
  std::vector<Command> OfOpcode(uint8_t op) const {
    std::vector<Command> out;
    for (const Command& c : Commands())
      if (c.opcode == op) out.push_back(c);
    return out;
  }
  std::vector<Command> Paths() const {
    std::vector<Command> out;
    for (const Command& c : Commands())
      if (c.opcode == PDL_PATH_BEZIER || c.opcode == PDL_PATH_LINES) out.push_back(c);
    return out;
  }

  // A closed square and an open line: two subpaths, one closed.
  static void SquareAndLine(HostPath& path) {
    // Coordinates are in 1/16 pixel, so 160 is pixel 10 and 480 is pixel 30. The square has three
    // written lines; Close only marks the figure.
    path.MoveTo(0, 0);
    path.LineTo(160, 0);
    path.LineTo(160, 160);
    path.LineTo(0, 160);
    path.Close();
    path.MoveTo(320, 0);
    path.LineTo(480, 160);
  }
  static LINEATTRS Cosmetic() {
    LINEATTRS la{};
    // elWidth is a union: a cosmetic width goes into its integer member, a geometric one into its
    // float member.
    la.elWidth.l = 1;
    la.eMiterLimit = 10;
    return la;
  }
  static LINEATTRS Geometric(float width) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = width;
    la.eMiterLimit = 10;
    return la;
  }

  SURFOBJ so_{};
  BRUSHOBJ red_{0x00FF0000, nullptr, 0};
  BRUSHOBJ blue_{0x000000FF, nullptr, 0};
  BRUSHOBJ pattern_{kBrushPatternColor, nullptr, 0};
};
