/*
 * Tests the code that reads a 32-byte directory entry and turns it into a host name, a date, a
 * time stamp and attribute letters. Entries are built from raw bytes, either through dosEntry or
 * by copying fixed 8- and 3-byte name fields into a zeroed buffer, and read back through
 * readDosDirEntry. The date and time are first unpacked exactly as stored, then stamped as a local
 * instant by fileStamp. The two-argument fileStamp also returns the fields the instant stands for.
 * The time-zone tests change TZ only inside a ScopedTimeZone, so each test leaves the process zone
 * as it found it.
 */
#include "dosentry.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "d88builder.h"
#include "dosentrybytes.h"
#include "flatdisk.h"
#include "runtool.h"

namespace {

// Sets TZ for the test process and puts the previous value back afterwards.
class ScopedTimeZone {
public:
  // Keeps the old TZ value before overwriting it; tzset makes the C library reread TZ, since
  // without it later local-time conversions could still use the old zone.
  explicit ScopedTimeZone(const char* tz) {
    const char* previous = std::getenv("TZ");
    hadPrevious = previous != nullptr;
    if (hadPrevious) saved = previous;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // Puts back the saved value, or removes TZ if it had none, then calls tzset again so the next
  // test converts in the original zone.
  ~ScopedTimeZone() {
    if (hadPrevious) {
      ::setenv("TZ", saved.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // A copy would restore the environment a second time when it is destroyed, so copying is
  // forbidden.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
  // Separates "TZ was not set" from any saved value, so the destructor unsets TZ rather than
  // setting it.
  bool hadPrevious = false;
  std::string saved;
};

// Callers always pass a whole 32-byte entry; the reader takes its fields from the start of the
// buffer.
DosDirEntry entryOf(const Bytes& bytes) { return readDosDirEntry(bytes.data()); }

// An entry with the given raw name and extension bytes (exactly 8 and 3, zero bytes allowed).
DosDirEntry entryNamed(const char (&name)[9], const char (&ext)[4]) {
  // Zeroed, so attribute, time, date, start and size all read as 0. memcpy copies exactly 8 and 3
  // bytes, including any zero bytes inside the literals, where a string copy would stop early.
  Bytes bytes(32, 0);
  std::memcpy(bytes.data(), name, 8);
  std::memcpy(bytes.data() + 8, ext, 3);
  return entryOf(bytes);
}

std::string fileNameOf(const DosDirEntry& entry) {
  char name[kDosNameBuffer];
  std::memset(name, 'Z', sizeof name); // a missing terminator shows up as trailing Z bytes
  dosFileName(entry, name);
  // strnlen is bounded by the buffer, so an unterminated result comes back as the whole buffer,
  // trailing Z bytes included, instead of reading past it.
  return std::string(name, strnlen(name, sizeof name));
}

TEST(DosEntryTest, ReadsEveryFieldLittleEndian) {
  // Bytes 12 to 21 lie between the attribute byte (11) and the time (22). Filling them with 0xEE
  // makes any field that strays into them come out wrong.
  Bytes bytes = dosEntry("GAME", "COM", 0x21, 0xBF7D, 0x16AC, 0x1234, 0x89ABCDEF);
  for (std::size_t i = 12; i < 22; ++i)
    bytes[i] = 0xEE; // the ten bytes nobody reads
  const DosDirEntry entry = entryOf(bytes);
  EXPECT_EQ(std::string(entry.name, entry.name + 8), "GAME    ");
  EXPECT_EQ(std::string(entry.ext, entry.ext + 3), "COM");
  EXPECT_EQ(entry.attr, 0x21);
  EXPECT_EQ(entry.time, 0xBF7D);
  EXPECT_EQ(entry.date, 0x16AC);
  EXPECT_EQ(entry.start, 0x1234);
  EXPECT_EQ(entry.size, 0x89ABCDEFu); // all four bytes; d88vol keeps only the low two
}

// Fixed arrays of 9 and 4 keep all 8 and 3 bytes of each literal, zero bytes included, which a
// plain const char* would cut at the first zero.
struct NameCase {
  const char name[9];
  const char ext[4];
  const char* expected;
  const char* why;
};

const NameCase kNameCases[] = {
    {"README  ", "   ", "README", "blank extension: no dot"},
    {"A B     ", "TXT", "A.TXT", "a blank inside the base name ends it"},
    {"FOO     ", " XY", "FOO", "an extension starting with a blank is dropped whole"},
    {"X       ", "T X", "X.T", "a blank inside the extension ends it"},
    {"COMMAND ", "COM", "COMMAND.COM", "plain 8.3"},
    {"ABCDEFGH", "IJK", "ABCDEFGH.IJK", "the longest name, 12 bytes"},
    {"readme  ", "txt", "readme.txt", "no case change"},
    // ゲーム.DAT
    {"\x83Q\x81[\x83\x80  ", "DAT", "\x83Q\x81[\x83\x80.DAT", "Shift-JIS bytes pass through"},
    // ソ, whose trail byte is 0x5C
    {"\x83\x5C      ", "\x83\x5C ", "\x83\x5C.\x83\x5C", "Shift-JIS in the extension too"},
    {"A\xE5      ", "   ", "A\xE5", "0xE5 counts as a marker only in byte 0"},
    {"../X    ", "   ", "../X", "the name as stored: the \"/\" rule belongs to the host name"},
    {"/ETC/X  ", "   ", "/ETC/X", "a leading \"/\" is kept as stored"},
    {"A/B     ", "TXT", "A/B.TXT", "a \"/\" inside is kept as stored"},
    {"AB\0CD   ", "TXT", "AB", "a zero byte in the base name ends the name"},
    {"FOO     ", "T\0X", "FOO.T", "a zero byte in the extension ends the name"},
    {"FOO     ", "\0XY", "FOO.", "only a blank drops the dot; the zero ends the name after it"},
    {"\0OO     ", "TXT", "", "a zero first byte gives an empty name"},
    {"        ", "   ", "", "all blanks give an empty name"},
    {"        ", "TXT", ".TXT", "an empty base name keeps the extension"},
    {"..      ", "   ", "..", "dots are plain bytes"},
};

TEST(DosEntryTest, FileNames) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(fileNameOf(entryNamed(c.name, c.ext)), c.expected);
  }
}

struct DateTimeCase {
  std::uint16_t time;
  std::uint16_t date;
  DosDateTime expected;
  std::int64_t utcStamp; // the stamp under TZ=UTC0; JST-9 is nine hours earlier
  const char* why;
};

// Worked example of the packing: time 0xBF7D gives hour 0xBF7D>>11 = 23, minute (0xBF7D>>5)&63 =
// 59 and second (0xBF7D&31)*2 = 58. Date 0x16AC gives year 1980+11 = 1991, month 5 and day 12.
const DateTimeCase kDateTimeCases[] = {
    {0xBF7D, 0x16AC, {1991, 5, 12, 23, 59, 58}, 674092798, "every field at a usual value"},
    {0x0000, 0x0000, {1980, 0, 0, 0, 0, 0}, 312768000, "month 0 and day 0: 1979-11-30 00:00:00"},
    {0xFFFF,
     0xFFFF,
     {2107, 15, 31, 31, 63, 62},
     4362710642,
     "every field at its largest: 2108-04-01 08:04:02"},
    {dosTime(0, 0, 0),
     dosDate(1991, 13, 1),
     {1991, 13, 1, 0, 0, 0},
     694224000,
     "month 13 is January of the next year"},
    {dosTime(0, 0, 0),
     dosDate(1991, 5, 0),
     {1991, 5, 0, 0, 0, 0},
     672969600,
     "day 0 is the last day of the month before"},
    {dosTime(24, 0, 0),
     dosDate(1991, 5, 12),
     {1991, 5, 12, 24, 0, 0},
     674092800,
     "hour 24 is the next day's hour 0"},
    {dosTime(23, 59, 62),
     dosDate(1991, 5, 12),
     {1991, 5, 12, 23, 59, 62},
     674092802,
     "second 62 runs into the next minute"},
    {dosTime(0, 60, 0),
     dosDate(1991, 5, 12),
     {1991, 5, 12, 0, 60, 0},
     674010000,
     "minute 60 is the next hour"},
    {dosTime(0, 0, 0), dosDate(1980, 2, 29), {1980, 2, 29, 0, 0, 0}, 320630400, "a leap day"},
};

// Fields come back unnormalised, so month 13, day 0 or second 62 stay as stored; only fileStamp
// carries them over.
TEST(DosEntryTest, UnpacksDateAndTimeAsStored) {
  for (const DateTimeCase& c : kDateTimeCases) {
    SCOPED_TRACE(c.why);
    // Only the time and date words matter here; name, attribute, start and size are fillers.
    const DosDateTime when = decodeDosDateTime(entryOf(dosEntry("F", "", 0, c.time, c.date, 0, 0)));
    EXPECT_EQ(when.year, c.expected.year);
    EXPECT_EQ(when.month, c.expected.month);
    EXPECT_EQ(when.day, c.expected.day);
    EXPECT_EQ(when.hour, c.expected.hour);
    EXPECT_EQ(when.minute, c.expected.minute);
    EXPECT_EQ(when.second, c.expected.second);
  }
}

struct ZoneCase {
  const char* tz;
  std::int64_t offset; // seconds east of UTC
};

// In each zone the stamp is the UTC-zone stamp minus the zone's offset, so under JST-9 every stamp
// is 32400 seconds earlier.
TEST(DosEntryTest, StampsAreTheLocalInstantInEachZone) {
  const ZoneCase zones[] = {{"UTC0", 0}, {"JST-9", 9 * 3600}};
  for (const ZoneCase& zone : zones) {
    ScopedTimeZone tz(zone.tz);
    for (const DateTimeCase& c : kDateTimeCases) {
      SCOPED_TRACE(std::string(zone.tz) + ": " + c.why);
      const DosDateTime when =
          decodeDosDateTime(entryOf(dosEntry("F", "", 0, c.time, c.date, 0, 0)));
      EXPECT_EQ(static_cast<std::int64_t>(fileStamp(when)), c.utcStamp - zone.offset);
      // The date and time the instant stands for: what the stored ones carry over to.
      DosDateTime carried = {};
      EXPECT_EQ(static_cast<std::int64_t>(fileStamp(when, carried)), c.utcStamp - zone.offset);
      // The carried fields must be in ordinary calendar ranges whatever was stored.
      EXPECT_TRUE(carried.month >= 1 && carried.month <= 12 && carried.day >= 1 &&
                  carried.day <= 31 && carried.hour >= 0 && carried.hour <= 23 &&
                  carried.minute >= 0 && carried.minute <= 59 && carried.second >= 0 &&
                  carried.second <= 59);
      // Stamping the carried fields again must give the same instant, so they are the normalised
      // form of the stored ones.
      EXPECT_EQ(static_cast<std::int64_t>(fileStamp(carried)), c.utcStamp - zone.offset);
    }
  }
}

TEST(DosEntryTest, ADateInRangeIsCarriedToItselfAndOneOutOfRangeOver) {
  ScopedTimeZone tz("JST-9");
  DosDateTime carried = {};
  (void)fileStamp({1991, 5, 12, 23, 59, 58}, carried);
  EXPECT_EQ(carried.year * 10000 + carried.month * 100 + carried.day, 19910512);
  EXPECT_EQ(carried.hour * 10000 + carried.minute * 100 + carried.second, 235958);
  // Month 14 of 2015 is February 2016; its day 0 is January 31; hour 24 the next day; second 62
  // the next minute.
  (void)fileStamp({2015, 14, 0, 24, 12, 62}, carried);
  EXPECT_EQ(carried.year * 10000 + carried.month * 100 + carried.day, 20160201);
  // 1302 encodes 00:13:02: hour 24 moved to 00 of February 1, and second 62 became minute 13,
  // second 2.
  EXPECT_EQ(carried.hour * 10000 + carried.minute * 100 + carried.second, 1302);
}

TEST(DosEntryTest, ADateCarriedOverAcrossSummerTimeIsTheLocalOne) {
  // 02:30 on the last Sunday of March 1991 does not exist in CET: the instant is an hour later.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  DosDateTime carried = {};
  (void)fileStamp({1991, 3, 31, 2, 30, 0}, carried);
  EXPECT_EQ(carried.month, 3);
  EXPECT_EQ(carried.day, 31);
  // Only checks that the hour moved off the missing 02:xx and the date stayed put, not which hour
  // the library picks.
  EXPECT_NE(carried.hour, 2);
}

TEST(DosEntryTest, StampsFollowDaylightSavingOfTheDate) {
  // Summer time is taken from the date itself: July is UTC+2, December UTC+1.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  // 678362400 is 10:00 UTC on 1991-07-01, which is 12:00 in summer time at UTC+2.
  EXPECT_EQ(static_cast<std::int64_t>(fileStamp({1991, 7, 1, 12, 0, 0})), 678362400);
  // 694180800 is 12:00 UTC on 1991-12-31; one hour less is 12:00 at winter UTC+1.
  EXPECT_EQ(static_cast<std::int64_t>(fileStamp({1991, 12, 31, 12, 0, 0})), 694180800 - 3600);
}

struct AttrCase {
  std::uint8_t attr;
  const char* letters;
};

TEST(DosEntryTest, AttributeLetters) {
  // Letters go from bit 0x20 down to 0x01 as A D V S H R. Every letter but R is followed by a
  // blank, and bits 0x40 and 0x80 print nothing.
  const AttrCase cases[] = {
      {0x00, ""},
      {0x01, "R"},
      {0x02, "H "},
      {0x04, "S "},
      {0x08, "V "},
      {0x10, "D "},
      {0x20, "A "},
      {0x40, ""},
      {0x80, ""},
      {0xC0, ""},
      {0x21, "A R"},
      {0x28, "A V "},
      {0x07, "S H R"},
      {0x3F, "A D V S H R"},
      {0xFF, "A D V S H R"},
      {0x12, "D H "},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << int{c.attr});
    // printAttributeLetters writes to standard output, so the output is captured to compare it.
    testing::internal::CaptureStdout();
    printAttributeLetters(c.attr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.letters);
  }
}

TEST(DosEntryTest, VolumeLabelsAndDirectoriesAreNotExtracted) {
  // Extractable exactly when neither 0x08 (volume label) nor 0x10 (directory) is set; every other
  // bit, high ones included, does not matter.
  const std::uint8_t extracted[] = {0x00, 0x01, 0x02, 0x04, 0x07, 0x20, 0x21, 0x27, 0x40, 0xC0};
  const std::uint8_t listedOnly[] = {0x08, 0x10, 0x18, 0x28, 0x30, 0x3F, 0xC8, 0xD0, 0xFF};
  for (std::uint8_t attr : extracted)
    EXPECT_TRUE(isExtractable(attr)) << "attr 0x" << std::hex << int{attr};
  for (std::uint8_t attr : listedOnly)
    EXPECT_FALSE(isExtractable(attr)) << "attr 0x" << std::hex << int{attr};
}

TEST(DosEntryTest, StampFileSetsAccessAndModificationTimes) {
  TempDir dir;
  const std::string path = dir / "FILE";
  ASSERT_TRUE(writeBytesToFile(path, {1, 2, 3}));
  // 674092798 is the table's usual 1991-05-12 23:59:58 under UTC.
  stampFile(path.c_str(), 674092798);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 674092798);
  EXPECT_EQ(info.st_atime, 674092798);

  // A failed conversion leaves the times alone rather than setting them to -1.
  stampFile(path.c_str(), static_cast<std::time_t>(-1));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 674092798);
  EXPECT_EQ(info.st_atime, 674092798);

  stampFile((dir / "MISSING").c_str(), 674092798); // quietly does nothing
  // Stamping a missing path must not create the file.
  EXPECT_EQ(readTree(dir.path()).count("MISSING"), 0u);
}

} // namespace
