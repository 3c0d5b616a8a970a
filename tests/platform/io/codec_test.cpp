/*
 * Exercises the byte-level platform code: gzip, MD5 and SHA-256, Ed25519 signatures, and the ZIP
 * bundle writer and reader. Good input has to come back unchanged or match known values. The gzip,
 * signature and bundle tests then feed damaged, oversized or malformed input, which must yield an
 * empty result or false and not partial data. For the bundle tests, one helper builds archives
 * directly with libzip, and another runs a read in a child process to measure its memory.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <functional>

#include "platform/io/bundle_reader.h"
#include "platform/io/bundle_writer.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::BundleReader;
using platform::BundleWriter;

TEST(GzipTest, RoundTripIsDeterministic) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string gz = platform::GzipDeflate(text);
  // Equal input must give equal bytes, so nothing that varies between calls, such as a time in the
  // gzip header, may enter the output.
  EXPECT_EQ(gz, platform::GzipDeflate(text));
  // The cap equals the text's size, so a result exactly at the cap is allowed. The next check does
  // the same at zero: empty content is a value, not a failure.
  EXPECT_EQ(platform::GzipInflate(gz, text.size()), text);
  EXPECT_EQ(platform::GzipInflate(platform::GzipDeflate(""), 0), "");
}

TEST(GzipTest, RefusesOverTheCapAndDamage) {
  const std::string text(1 << 20, 'z');  // inflates a thousandfold: a small bomb
  const std::string gz = platform::GzipDeflate(text);
  std::string crc = gz;
  // The gzip trailer is eight bytes, CRC-32 and then length, four each. Six from the end is
  // therefore the third byte of the CRC.
  crc[crc.size() - 6] ^= 1;  // CRC-32 of the trailer
  std::string varied;
  // Scattered numbers compress far less than a repeated letter, so the middle of the output lies
  // well inside the compressed data and not in the header or trailer.
  for (int i = 0; i < 20000; ++i) varied += std::to_string(i * 7919 % 10007) + ",";
  std::string body = platform::GzipDeflate(varied);
  body[body.size() / 2] ^= 0x40;
  struct Case {
    const char* name;
    std::string input;
    uint64_t cap;
  };
  // Cutting nine bytes removes the eight-byte trailer and the last byte of the compressed data. In
  // the garbage case the stream before the extra bytes is complete, and it must be refused all the
  // same.
  const std::vector<Case> cases = {
      {"over the cap", gz, text.size() - 1},
      {"bad crc", crc, text.size()},
      {"damaged body", body, varied.size()},
      {"cut short", gz.substr(0, gz.size() - 9), text.size()},
      {"trailing garbage", gz + "junk", text.size()},
      {"not gzip", "plain text that is long enough", 1000},
      {"empty", "", 1000},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::GzipInflate(c.input, c.cap, &error).has_value()) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(HashesTest, KnownValuesAndStreams) {
  EXPECT_EQ(platform::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(platform::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  platform::Md5Stream md5;
  platform::Sha256Stream sha;
  // Feeding the text in three pieces must give the digest of the whole, independent of where the
  // pieces are split.
  for (const char* part : {"a", "b", "c"}) {
    md5.Update(part);
    sha.Update(part);
  }
  EXPECT_EQ(md5.FinalHex(), platform::Md5Hex("abc"));
  EXPECT_EQ(sha.FinalHex(), platform::Sha256Hex("abc"));
}

TEST(Ed25519Test, SignVerifyAndTamper) {
  testsupport::TempDir dir;
  const auto pem = dir.path() / "key.pem";
  const std::string command = "openssl genpkey -algorithm ed25519 -out '" + pem.string() + "' 2>/dev/null";
  // The key comes from the command-line tool, so a machine without it skips the test and does not
  // fail it.
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  const std::string message = R"({"GameMainVersion":"1","CodeVersion":"7"})";
  auto pub = platform::Ed25519::PublicKeyOf(pem);
  auto sig = platform::Ed25519::Sign(pem, message);
  ASSERT_TRUE(pub && sig);
  EXPECT_TRUE(platform::Ed25519::Verify(*pub, message, *sig));
  std::string flipped = message;
  // Turns the `e` of `Game` into `d`, a single changed bit in the signed text.
  flipped[5] ^= 0x01;
  EXPECT_FALSE(platform::Ed25519::Verify(*pub, flipped, *sig));
  // The bit is flipped in the decoded bytes and encoded again, so the text stays well-formed
  // base64 and the refusal has to come from the signature check.
  auto rawSig = *platform::Ed25519::Base64Decode(*sig);
  rawSig[10] ^= 0x80;
  EXPECT_FALSE(platform::Ed25519::Verify(*pub, message, platform::Ed25519::Base64Encode(rawSig)));
  // The last entry is well-formed base64 but holds three bytes, far short of a 32-byte key or a
  // 64-byte signature.
  for (const char* junk : {"", "not base64!", "AAAA"}) {
    EXPECT_FALSE(platform::Ed25519::Verify(junk, message, *sig));
    EXPECT_FALSE(platform::Ed25519::Verify(*pub, message, junk));
  }
  EXPECT_FALSE(platform::Ed25519::Sign(dir.path() / "missing.pem", message).has_value());
}

TEST(BundleTest, WriterIsDeterministicAndReaderReadsBack) {
  testsupport::TempDir dir;
  BundleWriter w1, w2;
  w1.Add("lang/zh_cn.json", "{\"a\":1}");
  w1.Add("icons/icon_mapping.json", "{}");
  w2.Add("icons/icon_mapping.json", "{}");  // other order, same bytes
  w2.Add("lang/zh_cn.json", "{\"a\":1}");
  ASSERT_TRUE(w1.WriteTo(dir.path() / "one.dat", nullptr));
  ASSERT_TRUE(w2.WriteTo(dir.path() / "two.dat", nullptr));
  std::string b1, b2;
  // Build is called after WriteTo on the same writer, so writing a file must not use up its
  // entries.
  ASSERT_TRUE(w1.Build(b1, nullptr));
  ASSERT_TRUE(w2.Build(b2, nullptr));
  EXPECT_EQ(b1, b2);
  std::string error;
  auto reader = BundleReader::Open(dir.path() / "one.dat", &error);
  ASSERT_TRUE(reader) << error;
  // Names come back sorted: `icons` is first although this writer was given `lang` first.
  EXPECT_EQ(reader->Names(), (std::vector<std::string>{"icons/icon_mapping.json", "lang/zh_cn.json"}));
  EXPECT_EQ(reader->Read("lang/zh_cn.json"), "{\"a\":1}");
  // The entry is seven bytes long, so a cap of three refuses it whole and does not shorten it.
  EXPECT_FALSE(reader->Read("lang/zh_cn.json", 3).has_value()) << "over the entry cap";
  EXPECT_FALSE(reader->Read("missing").has_value());
  auto memory = BundleReader::OpenMemory(b1, &error);
  ASSERT_TRUE(memory) << error;
  EXPECT_TRUE(memory->Has("icons/icon_mapping.json"));
}

// Builds a ZIP with raw libzip so that the names and sizes are what an attacker chooses.
std::string HostileZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &ze);
  // Closing the archive gives up its reference to the target. The extra one taken here keeps the
  // written bytes alive so that they can be read back.
  zip_source_keep(target);
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &ze);
  std::vector<std::string> keep;
  // libzip does not copy these buffers and reads them as late as `zip_close`. Reserving up front
  // stops the vector from moving its strings, which would change the address of a short string's
  // bytes.
  keep.reserve(entries.size());
  for (const auto& [name, bytes] : entries) {
    keep.push_back(bytes);
    zip_source_t* s = zip_source_buffer(zip, keep.back().data(), keep.back().size(), 0);
    zip_file_add(zip, name.c_str(), s, ZIP_FL_ENC_RAW);
  }
  zip_close(zip);
  zip_source_open(target);
  std::string out;
  char buf[4096];
  zip_int64_t n;
  while ((n = zip_source_read(target, buf, sizeof(buf))) > 0) out.append(buf, n);
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&ze);
  return out;
}

TEST(BundleTest, HostileArchivesAreRefused) {
  for (const char* name : {"../evil.json", "a/../../evil.json", "/etc/passwd", "C:/win.ini", "a\\..\\b", "a/./b"}) {
    std::string error;
    // The bad name follows a good entry, so a single such name must refuse the whole archive.
    // `a/./b` is refused too, though it leads nowhere outside.
    EXPECT_EQ(BundleReader::OpenMemory(HostileZip({{"ok.json", "{}"}, {name, "x"}}), &error), nullptr) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  std::string error;
  EXPECT_EQ(BundleReader::OpenMemory("PK\x03\x04 but not really a zip", &error), nullptr);
  EXPECT_EQ(BundleReader::OpenMemory("", &error), nullptr);
}

// Plain data, so it can pass through a pipe as raw bytes. The defaults mark a failed measurement,
// and `answer` being false then fails the caller's check although -1 is below its memory limit.
struct PeakGrowth {
  bool answer = false;
  long megabytes = -1;
};

// Runs `fn` in a child process and measures how far its peak memory rose over what it started with.
PeakGrowth MeasurePeakGrowth(const std::function<bool()>& fn) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  // Peak memory does not go down again, so in the test process an earlier large buffer could hide
  // the growth. The child takes its own starting value before running `fn`.
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool answer = fn();
    getrusage(RUSAGE_SELF, &after);
    // Linux reports the peak in kilobytes, hence the division.
    const PeakGrowth grown{answer, (after.ru_maxrss - before.ru_maxrss) / 1024};
    // `_exit` skips the exit handlers and static destructors that the child inherited from the
    // test process.
    _exit(write(pipeFds[1], &grown, sizeof grown) == sizeof grown ? 0 : 2);
  }
  // The parent must close its write end, or the read below would wait forever if the child died
  // without answering.
  close(pipeFds[1]);
  PeakGrowth grown;
  if (child < 0 || read(pipeFds[0], &grown, sizeof grown) != sizeof grown) grown = {};
  close(pipeFds[0]);
  // Collects the child so that it does not remain as a zombie.
  if (child > 0) waitpid(child, nullptr, 0);
  return grown;
}

TEST(BundleTest, ZipBombAndLyingSizesCostNoMoreThanTheCap) {
  // 200 MB of zeros deflate to about 200 KB.
  const std::string zeros(200u << 20, '\0');
  std::string zip = HostileZip({{"bomb.bytes", zeros}});
  ASSERT_LT(zip.size(), 1u << 20);
  std::string error;
  auto reader = BundleReader::OpenMemory(zip, &error);
  // Opening the archive succeeds; the refusal comes when the entry is read against its cap of 1
  // MB.
  ASSERT_TRUE(reader) << error;
  EXPECT_FALSE(reader->Read("bomb.bytes", 1 << 20).has_value());

  // An entry that claims to be small in both headers but inflates to 64 MB: the reader stops at
  // the declared size and refuses it, so the lie costs no more memory than a read buffer.
  std::string big = HostileZip({{"small.bytes", std::string(64u << 20, 'q')}});
  // Writes the bytes 16, 0, 0, 0, which is 16 as a little-endian 32-bit number.
  const auto patch = [&](size_t at) {
    for (int i = 0; i < 4; ++i) big[at + i] = i == 0 ? 16 : 0;
  };
  patch(22);  // local header: uncompressed size
  size_t central = big.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The field sits two bytes further in than in the local header, because the central record has
  // one more version field before it.
  patch(central + 24);  // central directory: uncompressed size
  auto liar = BundleReader::OpenMemory(big, &error);
  ASSERT_TRUE(liar) << error;
  // No cap is passed, so the declared 16 bytes are what must stop the read. `answer` is true when
  // the entry was refused, and inflating it whole would show as about 64 MB.
  const PeakGrowth read = MeasurePeakGrowth([&] { return !liar->Read("small.bytes").has_value(); });
  EXPECT_TRUE(read.answer) << "a lying entry was read";
  EXPECT_LT(read.megabytes, 16) << "the read went past the declared size";
}

}  // namespace
