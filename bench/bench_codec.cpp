// The socket codec on a message of 10 mixed fields (byte, short, ushort, int, long, float, bool,
// a 20-byte text, int, long), against what it stands beside:
//
//   memcpy     copying the same encoded bytes (the floor of any codec)
//   protobuf   the same schema through libprotobuf: fields set and serialised; parsed and read
//
// Goals: encode and decode each within 10x memcpy, and each at least 10x faster than protobuf.
// Each side's time is its fastest repetition; the ratios follow the table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "codec_bench.pb.h"
#include "framework/core/socket/binary_reader.h"
#include "framework/core/socket/message_reader.h"
#include "framework/core/socket/message_writer.h"

namespace {

const std::string kText = "Player serve 40-15 !";  // 20 bytes

// The values both codecs encode. Negative and large numbers are included, which matters for
// formats whose integer size depends on the value.
struct Fields {
  std::uint8_t b = 0xAB;
  std::int16_t s = -12345;
  std::uint16_t us = 54321;
  std::int32_t i = -70000;
  std::int64_t l = -1234567890123LL;
  float f = 61.5f;
  bool flag = true;
  std::int32_t i2 = 1201;
  std::int64_t l2 = 987654321987LL;
};

// The order of these calls is the wire format: BM_CodecDecode has to read the same types in the
// same order, so change both together.
void Encode(framework::MessageWriter& w, const Fields& v) {
  w.WriteBegin(1201);
  w.AddByte(v.b);
  w.AddShort(v.s);
  w.AddUShort(v.us);
  w.AddInt(v.i);
  w.AddLong(v.l);
  w.AddFloat(v.f);
  w.AddBool(v.flag);
  w.AddStr(kText);
  w.AddInt(v.i2);
  w.AddLong(v.l2);
}

std::vector<std::uint8_t> EncodedOnce() {
  framework::MessageWriter w;
  Encode(w, Fields{});
  const auto bytes = *w.Finish();
  // Copies the bytes into a vector of their own, so the result does not depend on the local
  // writer.
  return {bytes.begin(), bytes.end()};
}

void BM_Memcpy(benchmark::State& state) {
  const auto source = EncodedOnce();
  std::vector<std::uint8_t> target(source.size());
  for (auto _ : state) {
    // Hiding the pointers from the optimiser and clobbering memory keeps the copy from being
    // dropped as unused or moved out of the loop.
    benchmark::DoNotOptimize(source.data());
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(source.size());
}

void BM_CodecEncode(benchmark::State& state) {
  // The writer is built once, outside the loop, so its construction is not timed; each pass starts
  // a new message through WriteBegin.
  framework::MessageWriter w;
  Fields v;
  for (auto _ : state) {
    // Makes the field values opaque, so the encoding cannot be worked out at compile time.
    benchmark::DoNotOptimize(v);
    Encode(w, v);
    // Finish is part of producing a message, so it is timed with the field writes.
    auto bytes = w.Finish();
    benchmark::DoNotOptimize(bytes->data());
    benchmark::ClobberMemory();
  }
}

void BM_CodecDecode(benchmark::State& state) {
  const auto bytes = EncodedOnce();
  framework::BinaryReader stream;
  framework::MessageReader r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes.data());
    // Every iteration must start again at the first byte, since the previous one has read through
    // the message.
    stream.Reset(bytes);
    r.BeginRead(&stream);
    // Two shorts and an int precede the first field. They are read here to reach it, and their
    // cost counts towards decoding.
    r.ReadShort(), r.ReadShort();
    benchmark::DoNotOptimize(r.ReadInt());
    Fields v;
    v.b = r.ReadByte();
    v.s = r.ReadShort();
    v.us = r.ReadUShort();
    v.i = r.ReadInt();
    v.l = r.ReadLong();
    v.f = r.ReadFloat();
    v.flag = r.ReadBool();
    // Building an owning string is part of the measured work; the protobuf side copies its text
    // too, to keep the comparison even.
    std::string text = r.ReadString();
    v.i2 = r.ReadInt();
    v.l2 = r.ReadLong();
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(text);
  }
}

// Sets every field on each call, so a message object can be reused without keeping old values.
void SetProto(zephbench::Mixed& m, const Fields& v) {
  m.set_b(v.b);
  m.set_s(v.s);
  m.set_us(v.us);
  m.set_i(v.i);
  m.set_l(v.l);
  m.set_f(v.f);
  m.set_flag(v.flag);
  m.set_text(kText);
  m.set_i2(v.i2);
  m.set_l2(v.l2);
}

void BM_ProtobufEncode(benchmark::State& state) {
  zephbench::Mixed m;
  Fields v;
  // SerializeToArray is given the message's size, not this buffer's, so 256 bytes must remain
  // enough if fields are added or the text grows.
  std::vector<std::uint8_t> out(256);
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    SetProto(m, v);
    const int size = static_cast<int>(m.ByteSizeLong());
    m.SerializeToArray(out.data(), size);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_ProtobufDecode(benchmark::State& state) {
  zephbench::Mixed source;
  SetProto(source, Fields{});
  const std::string bytes = source.SerializeAsString();
  // Reused across iterations: parsing clears the message first, and its construction stays out of
  // the timing.
  zephbench::Mixed m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes.data());
    m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    Fields v;
    // Protobuf has no 8-bit or 16-bit integer types, so these three fields come back wider and are
    // narrowed to match Fields.
    v.b = static_cast<std::uint8_t>(m.b());
    v.s = static_cast<std::int16_t>(m.s());
    v.us = static_cast<std::uint16_t>(m.us());
    v.i = m.i();
    v.l = m.l();
    v.f = m.f();
    v.flag = m.flag();
    std::string text = m.text();
    v.i2 = m.i2();
    v.l2 = m.l2();
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_CodecEncode);
BENCHMARK(BM_CodecDecode);
BENCHMARK(BM_ProtobufEncode);
BENCHMARK(BM_ProtobufDecode);

// Finds the times by benchmark name, joining a prefix with "Encode" or "Decode", so renaming a
// benchmark function means changing the strings here too. A pair without positive times prints no
// line and counts towards no goal, which also keeps the divisions valid.
class Ratios final : public benchsupport::RatioReporter {
 protected:
  void PrintRatios() override {
    const double copy = Get("BM_Memcpy");
    for (const char* side : {"Encode", "Decode"}) {
      const double ours = Get(std::string("BM_Codec") + side);
      const double proto = Get(std::string("BM_Protobuf") + side);
      if (copy > 0 && ours > 0) {
        // Lower is better here: 30 ns against a 4 ns copy gives 7.5, which meets the goal.
        const double r = ours / copy;
        const bool met = r <= 10.0;
        Goal(met);
        std::printf("codec %s vs memcpy: %.2f\u00d7 (goal 10\u00d7: %s) (%.1f ns against %.1f ns)\n", side, r,
                    met ? "met" : "missed", ours, copy);
      }
      if (proto > 0 && ours > 0) {
        // The division is turned round, so higher is better: 400 ns for protobuf against 40 ns
        // gives 10, just enough.
        const double r = proto / ours;
        const bool met = r >= 10.0;
        Goal(met);
        std::printf("codec %s speed-up over protobuf: %.2f\u00d7 (goal 10\u00d7: %s) (%.1f ns against %.1f ns)\n", side,
                    r, met ? "met" : "missed", ours, proto);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  Ratios reporter;
  return benchsupport::RunWithRatios(argc, argv, reporter, 5);
}
