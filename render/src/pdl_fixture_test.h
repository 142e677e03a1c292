// A bare device state whose display list the encoder tests read back: the
// bytes of the records a flush wrote (through a capturing filter write)
// followed by the chunks still buffered, as the device would read them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "render/src/output_stream.h"
#include "render/src/pdev.h"
#include "render/src/pdev_pool.h"
#include "testsupport/host_fixture.h"

class PdlTest : public HostTest {
 protected:
  void SetUp() override {
    Sent().clear();
    pool_ = PdevPoolCreate();
    ASSERT_NE(pool_, nullptr);
    pdev_ = static_cast<Pdev*>(PdevPoolAlloc(pool_, sizeof(Pdev)));
    ASSERT_NE(pdev_, nullptr);
    std::memset(pdev_, 0, sizeof *pdev_);
    pdev_->headMagic = pdev_->tailMagic = kPdevMagic;
    pdev_->pool = pool_;
    pdev_->color = 2;
    pdev_->machineColorType = 1;
    channel_ = &pdev_->channel;
    channel_->pdev = pdev_;
    channel_->filterModule = reinterpret_cast<HMODULE>(this);
    channel_->write = &Capture;
    StreamResetDisplayList(channel_);
  }
  void TearDown() override {
    HostFaultClear();
    PdevPoolFreeAll(pool_);
  }

  // Every byte the filter was given.
  static std::vector<uint8_t>& Sent() {
    static std::vector<uint8_t> sent;
    return sent;
  }
  static BOOL Capture(FilterHandle, const void* bytes, uint32_t length, uint32_t* written) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    Sent().insert(Sent().end(), at, at + length);
    *written = length;
    return TRUE;
  }

  // The display list so far: the data of the records sent, then the chain.
  std::vector<uint8_t> List() const {
    std::vector<uint8_t> list;
    const std::vector<uint8_t>& sent = Sent();
    for (size_t at = 0; at + 8 <= sent.size();) {
      const uint32_t length = uint32_t{sent[at + 4]} | (uint32_t{sent[at + 5]} << 8) |
                              (uint32_t{sent[at + 6]} << 16) | (uint32_t{sent[at + 7]} << 24);
      if (sent[at] == STREAM_DISPLAY_LIST) list.insert(list.end(), sent.begin() + at + 8, sent.begin() + at + 8 + length);
      at += 8 + length;
    }
    for (DisplayListChunk* chunk = channel_->head; chunk != nullptr; chunk = chunk->next)
      list.insert(list.end(), ChunkData(chunk), chunk->writePos);
    return list;
  }
  static std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
  }
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
  }
  static uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
  }

  PdevPool* pool_ = nullptr;
  Pdev* pdev_ = nullptr;
  OutputChannel* channel_ = nullptr;
};
