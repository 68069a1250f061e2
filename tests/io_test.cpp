/*
 * Tests the input and output layer against the real file system: matching DOS names to host paths,
 * the file operations with their hook, and the reader that cuts bytes into lines. Operations
 * answer with a Status, 0 for success and otherwise an errno value or the end-of-file mark. A line
 * reader gets its bytes from a source, either a file or memory, and buffers them in a block
 * supplied by the caller, so block and file must outlive it. The helpers at the top read the same
 * bytes through both readers and compare the results, which makes each line-cutting case a check
 * of several paths at once.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/byte_source.hpp"
#include "io/dos_path.hpp"
#include "io/file_io.hpp"
#include "io/line_reader.hpp"
#include "support/bytes.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace std::string_literals;
using quorc::io::FileHandle;
using quorc::io::FileInfo;
using quorc::io::LineReader;
using quorc::io::PathUse;
using quorc::io::Status;
using quorc::test::bytes_of;
using quorc::test::entries;
using quorc::test::read_file;
using quorc::test::TempDir;
using quorc::test::write_file;

namespace {

using Results = std::vector<std::pair<Status, std::string>>;

constexpr Status kEof = quorc::io::kEndOfFile;
// With this empty hook the operations simply go ahead; a test that wants refusals passes its own.
const quorc::io::FileHook kNoHook;

// Every (status, line) read_line gives for the source with a data area of
// `capacity` bytes, up to and including the first non-zero status.
Results read_all(quorc::io::ByteSource source, std::size_t capacity) {
  // The header size is added so that exactly `capacity` bytes remain for data. The reader's area
  // points into this block, so the block has to live as long as the reader.
  std::vector<std::uint8_t> block(quorc::io::kBufferedHeaderSize + capacity);
  LineReader reader;
  quorc::io::start_line_reader(reader, std::move(source), block);
  Results results;
  std::string line;
  // The guard ends the loop if a faulty reader never reports an end; the status of the last result
  // then stays 0.
  for (int guard = 0; guard < 1000; ++guard) {
    const Status status = quorc::io::read_line(reader, line);
    results.emplace_back(status, line);
    if (status != 0) break;
  }
  if (results.back().first == kEof) {
    // Reading past the end must repeat the end-of-file status and leave the line empty, not hand
    // out the last line again.
    EXPECT_EQ(quorc::io::read_line(reader, line), kEof) << "end of file must stay the end";
    EXPECT_EQ(line, "");
  }
  return results;
}

// The same as read_all, through the reader that sees lines in place, in
// parts of at most `part` bytes put back together.
Results read_all_in_place(quorc::io::ByteSource source, std::size_t capacity, std::size_t part = quorc::io::kLinePartMax) {
  std::vector<std::uint8_t> block(quorc::io::kBufferedHeaderSize + capacity);
  LineReader reader;
  quorc::io::start_line_reader(reader, std::move(source), block);
  // Lowering the limit forces even short lines to arrive in several parts, which exercises the
  // joining below.
  reader.part_max = part;
  Results results;
  std::string spill;
  std::string_view line;
  for (int guard = 0; guard < 100000; ++guard) {
    bool complete = true;
    Status status = quorc::io::read_line_part(reader, spill, line, complete);
    // `line` is only a view, so its characters are copied out before the next call replaces it.
    std::string whole(line);
    // An error or the end of file stops the joining even when the line is incomplete; the
    // characters gathered so far are still recorded with that status.
    while (status == 0 && !complete) {
      status = quorc::io::read_line_rest(reader, spill, line, complete);
      whole += line;
    }
    results.emplace_back(status, whole);
    if (status != 0) break;
  }
  return results;
}

// The file of that name, opened for reading.
struct OpenFile {
  FileHandle handle;
  FileInfo info;
  // A constructor cannot use ASSERT_EQ, which returns from the function, so a failed open is only
  // recorded here.
  explicit OpenFile(std::string_view name) { EXPECT_EQ(quorc::io::open_named_file(kNoHook, name, handle, info), 0); }
  ~OpenFile() { quorc::io::file_close(kNoHook, handle); }
  // A copy would hold the same descriptor, and both destructors would close it.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // The source reads through this object's descriptor, so it must not be used after the object is
  // gone.
  quorc::io::ByteSource bytes() const { return quorc::io::file_bytes(kNoHook, handle); }
};

// Read from a file or from memory, by either reader, the bytes give the
// same lines.
Results read_bytes(std::string_view bytes, std::size_t capacity) {
  write_file("IN.SRC", bytes);
  // The temporary OpenFile lives until the end of the full expression, so the file is closed only
  // after read_all has finished. Each read opens the file anew and thus starts at its first byte.
  const Results results = read_all(OpenFile("IN.SRC").bytes(), capacity);
  EXPECT_EQ(read_all_in_place(OpenFile("IN.SRC").bytes(), capacity), results) << capacity;
  EXPECT_EQ(read_all(quorc::io::memory_bytes(bytes), capacity), results) << capacity;
  EXPECT_EQ(read_all_in_place(quorc::io::memory_bytes(bytes), capacity), results) << capacity;
  // Parts of 2, 3 and 7 bytes break lines at different places, while 300 lets most lines through
  // whole and still splits the very long ones.
  for (const std::size_t part : {std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{300}}) {
    EXPECT_EQ(read_all_in_place(quorc::io::memory_bytes(bytes), capacity, part), results) << capacity << " in parts of " << part;
  }
  return results;
}

// Gives the open file's descriptor over to a directory, so its next read fails with EISDIR.
void make_reads_fail(const FileHandle& handle) {
  // A directory can be opened for reading, but read() on it fails.
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  // dup2 puts the directory under the same descriptor number, so a reader that is already running
  // meets the failure at its next refill without any change to its handle.
  ASSERT_EQ(dup2(dir, handle.fd), handle.fd);
  // Only the extra descriptor is closed; handle.fd still refers to the directory and is closed by
  // its owner.
  close(dir);
}

}  // namespace

// ---------------------------------------------------------------- host_path

TEST(HostPath, MatchesEveryComponentIgnoringCaseAndPrefersExactNames) {
  TempDir dir;
  fs::create_directories("Sub/Deeper");
  // The names exact and EXACT must be able to exist side by side, so this test needs a file system
  // that distinguishes case.
  for (const char* name : {"Sub/Deeper/file.Txt", "t.src", "exact", "EXACT", "plain.txt", "caf\xc3\xa9"}) {
    write_file(name, "x");
  }
  struct Case {
    const char* dos_name;
    PathUse use;
    std::string expected;
  };
  // The two uses differ only where nothing matches: for a missing last component, create turns the
  // ASCII letters into capitals and open_existing keeps the spelling as given. Thus
  // SUB\DEEPER\new.mac becomes Sub/Deeper/NEW.MAC or Sub/Deeper/new.mac. Components that do match
  // take the spelling found on disk in both cases.
  const PathUse open = PathUse::open_existing;
  const PathUse create = PathUse::create;
  const std::vector<Case> cases = {
      {"T.SRC", open, "t.src"},
      {"T.SRC", create, "t.src"},
      {"exact", open, "exact"},
      {"EXACT", open, "EXACT"},
      {"Exact", open, "EXACT"},  // two folded matches: the first in sorted order
      {"eXACT", create, "EXACT"},
      {"SUB\\DEEPER\\FILE.TXT", open, "Sub/Deeper/file.Txt"},
      {"sub/deeper/FILE.txt", create, "Sub/Deeper/file.Txt"},
      {"SUB\\DEEPER\\new.mac", create, "Sub/Deeper/NEW.MAC"},
      {"SUB\\DEEPER\\new.mac", open, "Sub/Deeper/new.mac"},
      {"NODIR\\x.mac", create, "NODIR/X.MAC"},  // only the last component is upper-cased
      {"nodir\\x.mac", open, "nodir/x.mac"},
      {".\\SUB\\..\\T.SRC", open, "./Sub/../t.src"},
      {"SUB\\\\DEEPER", open, "Sub//Deeper"},
      {"sub\\", create, "Sub/"},
      {"sub\\..", create, "Sub/.."},
      {"PLAIN.TXT\\inner", create, "plain.txt/INNER"},  // a file cannot be listed: no match
      {"CAF\xc3\xa9", open, "caf\xc3\xa9"},
      {"CAF\xc3\x89", open, "CAF\xc3\x89"},  // only ASCII letters fold
      {"caf\xc3\xa9.new", create, "CAF\xc3\xa9.NEW"},
      {"", open, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos_name);
    EXPECT_EQ(quorc::io::host_path(kNoHook, c.dos_name, c.use), c.expected);
  }
}

TEST(HostPath, LeadingSeparatorStartsAtTheRoot) {
  TempDir dir;
  fs::create_directories("Sub/Deeper");
  std::string dos_root = dir.path.string();
  // The host's own absolute path is rewritten with backslashes, so the name starts with a DOS
  // separator and must still be resolved from the root.
  for (char& c : dos_root) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(quorc::io::host_path(kNoHook, dos_root + "\\SUB\\deeper", PathUse::open_existing),
            dir.path.string() + "/Sub/Deeper");
  EXPECT_EQ(quorc::io::host_path(kNoHook, dos_root + "\\sub\\out.mac", PathUse::create),
            dir.path.string() + "/Sub/OUT.MAC");
  // The root alone has no last component, so there is nothing to match or to capitalise.
  EXPECT_EQ(quorc::io::host_path(kNoHook, "/", PathUse::create), "/");
}

// ---------------------------------------------------------------- file_io

TEST(FileIo, CreateNewLetsTheUmaskTrimMode0666AndNeverOpensAnExistingEntry) {
  TempDir dir;
  write_file("old.mac", "old contents");
  fs::create_directory("dir.mac");
  // The umask belongs to the whole process. It is set to a known value, so that 0666 without 022
  // gives 0644, and put back before the first ASSERT could leave the test.
  const mode_t previous = umask(022);
  FileHandle handle;
  const Status status = quorc::io::file_create_new(kNoHook, "M.MAC", handle);
  umask(previous);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(handle.path, "M.MAC");
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
  EXPECT_EQ(fs::status("M.MAC").permissions(), fs::perms(0644));
  // The list covers the file just made, an older file and a directory; for each the answer must be
  // EEXIST and the handle must stay unopened.
  for (const char* existing : {"M.MAC", "old.mac", "dir.mac"}) {
    SCOPED_TRACE(existing);
    FileHandle again;
    EXPECT_EQ(quorc::io::file_create_new(kNoHook, existing, again), EEXIST);
    EXPECT_EQ(again.fd, -1);
  }
  EXPECT_EQ(read_file("old.mac"), "old contents");
}

TEST(FileIo, WriteTruncateAndCloseOnce) {
  TempDir dir;
  FileHandle handle;
  ASSERT_EQ(quorc::io::file_create_new(kNoHook, "A.MAC", handle), 0);
  std::size_t written = 0;
  // The s suffix keeps the NUL inside the string, so 13 bytes are written and not the 11 before
  // it.
  EXPECT_EQ(quorc::io::file_write(kNoHook, handle, bytes_of("hello world\0!"s), written), 0);
  EXPECT_EQ(written, 13u);
  EXPECT_EQ(quorc::io::file_truncate(kNoHook, handle, 5), 0);
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
  EXPECT_EQ(handle.fd, -1);
  // Closing resets the descriptor to -1, so a second close fails with EBADF and cannot hit a
  // descriptor that was opened since under the same number.
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), EBADF);
  EXPECT_EQ(read_file("A.MAC"), "hello");
}

TEST(FileIo, WriteThroughAReadOnlyHandleAnswersTheSystemError) {
  TempDir dir;
  write_file("r.txt", "r");
  FileHandle handle;
  quorc::io::FileInfo info;
  ASSERT_EQ(quorc::io::file_open_regular(kNoHook, "r.txt", handle, info), 0);
  // The count starts at 99 to show that a failed write sets it to 0 and does not merely leave it
  // alone.
  std::size_t written = 99;
  EXPECT_EQ(quorc::io::file_write(kNoHook, handle, bytes_of("abc"), written), EBADF);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
  EXPECT_EQ(read_file("r.txt"), "r");
}

TEST(FileIo, WriteDeliversEverythingToAPipeFarLargerThanItsBuffer) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  // One mebibyte is far more than a pipe normally buffers, so the write can finish only while
  // someone reads. The reading thread is therefore started before the write.
  const std::string payload(1 << 20, 'q');
  std::string received;
  std::thread reader([&] {
    std::array<char, 4096> chunk{};
    ssize_t count = 0;
    while ((count = read(ends[0], chunk.data(), chunk.size())) > 0) {
      received.append(chunk.data(), static_cast<std::size_t>(count));
    }
  });
  FileHandle handle{ends[1], "pipe"};
  std::size_t written = 0;
  EXPECT_EQ(quorc::io::file_write(kNoHook, handle, bytes_of(payload), written), 0);
  EXPECT_EQ(written, payload.size());
  // The write end has to be closed before the join: the thread's read() returns 0 only when no
  // writer is left, and without that join() would wait forever.
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, payload);
}

TEST(FileIo, InfoFollowsLinksAndTellsFilesApart) {
  TempDir dir;
  write_file("a.mac", "a");
  write_file("b.mac", "b");
  fs::create_hard_link("a.mac", "hard.mac");
  fs::create_directory("sub");
  // A relative link target is taken from the directory that holds the link, hence the "../".
  fs::create_symlink("../a.mac", "sub/soft.mac");
  fs::permissions("a.mac", fs::perms(0640));
  quorc::io::FileInfo a;
  quorc::io::FileInfo b;
  quorc::io::FileInfo hard;
  quorc::io::FileInfo soft;
  ASSERT_EQ(quorc::io::path_info(kNoHook, "a.mac", a), 0);
  ASSERT_EQ(quorc::io::path_info(kNoHook, "b.mac", b), 0);
  ASSERT_EQ(quorc::io::path_info(kNoHook, "hard.mac", hard), 0);
  ASSERT_EQ(quorc::io::path_info(kNoHook, "sub/soft.mac", soft), 0);
  EXPECT_TRUE(a.regular);
  EXPECT_EQ(a.permissions, 0640u);
  EXPECT_TRUE(quorc::io::same_file(a, hard));
  EXPECT_TRUE(quorc::io::same_file(a, soft));
  EXPECT_FALSE(quorc::io::same_file(a, b));
  std::string resolved;
  ASSERT_EQ(quorc::io::real_path(kNoHook, "sub/soft.mac", resolved), 0);
  // The temporary directory's own path may contain links, so the expected path is made canonical
  // too.
  EXPECT_EQ(resolved, (fs::canonical(dir.path) / "a.mac").string());
  EXPECT_EQ(quorc::io::real_path(kNoHook, "sub/missing.mac", resolved), ENOENT);
  quorc::io::FileInfo sub;
  ASSERT_EQ(quorc::io::path_info(kNoHook, "sub", sub), 0);
  EXPECT_FALSE(sub.regular);
  EXPECT_EQ(quorc::io::path_info(kNoHook, "missing", sub), ENOENT);
}

TEST(FileIo, CopyModeGivesThePermissionsOfAnotherFile) {
  TempDir dir;
  write_file("old.mac", "old");
  // The execute bits in 0751 cannot come from creating a file with mode 0666, so the final check
  // passes only if the mode was really copied.
  fs::permissions("old.mac", fs::perms(0751));
  quorc::io::FileInfo info;
  ASSERT_EQ(quorc::io::path_info(kNoHook, "old.mac", info), 0);
  FileHandle handle;
  ASSERT_EQ(quorc::io::file_create_new(kNoHook, "new.mac", handle), 0);
  EXPECT_EQ(quorc::io::file_copy_mode(kNoHook, handle, info), 0);
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
  EXPECT_EQ(fs::status("new.mac").permissions(), fs::perms(0751));
}

TEST(FileIo, RenameReplacesTheTargetAndRemoveDeletes) {
  TempDir dir;
  write_file("new.tmp", "new");
  write_file("T.MAC", "old");
  EXPECT_EQ(quorc::io::path_rename(kNoHook, "new.tmp", "T.MAC"), 0);
  // The temporary name must be gone as well, leaving a single entry.
  EXPECT_EQ(entries(dir.path), std::vector<std::string>{"T.MAC"});
  EXPECT_EQ(read_file("T.MAC"), "new");
  EXPECT_EQ(quorc::io::path_remove(kNoHook, "T.MAC"), 0);
  EXPECT_EQ(quorc::io::path_remove(kNoHook, "T.MAC"), ENOENT);
  EXPECT_TRUE(entries(dir.path).empty());
}

// Every operation asks the hook with its host path first; a refusal fails it
// with the hook's code and leaves the file system as it was.
TEST(FileIo, TheHookIsAskedFirstAndARefusalChangesNothing) {
  TempDir dir;
  write_file("a.mac", "abc");
  FileHandle reading;
  FileHandle writing;
  quorc::io::FileInfo info;
  // Both handles are opened with the empty hook, so the refused operations below act on valid
  // descriptors and would succeed if the hook were ignored.
  ASSERT_EQ(quorc::io::file_open_regular(kNoHook, "a.mac", reading, info), 0);
  ASSERT_EQ(quorc::io::file_create_new(kNoHook, "w.mac", writing), 0);
  using quorc::io::FileOp;
  std::vector<std::pair<FileOp, std::string>> asked;
  // The hook records the question before it refuses. It refers to `asked`, which is declared first
  // and so outlives it.
  const quorc::io::FileHook refuse{[&asked](FileOp op, std::string_view path) {
    asked.emplace_back(op, std::string(path));
    return static_cast<Status>(EIO);
  }};
  std::array<std::uint8_t, 4> area{};
  std::size_t count = 0;
  std::string resolved;
  std::vector<std::string> names;
  FileHandle unopened;
  // Elements of a braced list are evaluated from left to right, so the calls run in the order
  // written and `asked` can be compared with a fixed sequence.
  const std::vector<std::pair<const char*, Status>> answers = {
      {"open", quorc::io::file_open_regular(refuse, "a.mac", unopened, info)},
      {"create", quorc::io::file_create_new(refuse, "c.mac", unopened)},
      {"read", quorc::io::file_read(refuse, reading, area, count)},
      {"write", quorc::io::file_write(refuse, writing, bytes_of("x"), count)},
      {"truncate", quorc::io::file_truncate(refuse, reading, 0)},
      {"set_mode", quorc::io::file_copy_mode(refuse, writing, info)},
      {"stat", quorc::io::path_info(refuse, "a.mac", info)},
      {"writable", quorc::io::path_writable(refuse, "a.mac")},
      {"real path", quorc::io::real_path(refuse, "a.mac", resolved)},
      {"rename", quorc::io::path_rename(refuse, "w.mac", "a.mac")},
      {"remove", quorc::io::path_remove(refuse, "a.mac")},
      {"create unnamed", quorc::io::file_create_unnamed(refuse, ".", unopened)},
      {"link", quorc::io::file_link(refuse, writing, "l.mac")},
      {"lock", quorc::io::file_lock(refuse, reading)},
      {"describe the open file", quorc::io::file_info(refuse, reading, info)},
      {"describe the entry", quorc::io::entry_info(refuse, "a.mac", info)},
      {"read a link", quorc::io::read_link(refuse, "a.mac", resolved)},
      {"list", quorc::io::list_directory(refuse, ".", "", "", names)},
  };
  for (const auto& [what, status] : answers) EXPECT_EQ(status, EIO) << what;
  // A directory that may not be listed has no entries to match.
  EXPECT_EQ(quorc::io::host_path(refuse, "A.MAC", PathUse::open_existing), "A.MAC");
  EXPECT_EQ(unopened.fd, -1);
  // Closing resets the handle, so the number is kept here to ask the system about it afterwards.
  const int reading_fd = reading.fd;
  EXPECT_EQ(quorc::io::file_close(refuse, reading), EIO);
  // F_GETFD fails on a descriptor that is not open, which proves the release even though the close
  // answered EIO.
  EXPECT_EQ(fcntl(reading_fd, F_GETFD), -1) << "a refused close still releases the descriptor";
  // This close uses the empty hook and therefore does not appear in the expected list.
  EXPECT_EQ(quorc::io::file_close(kNoHook, writing), 0);
  EXPECT_EQ(read_file("a.mac"), "abc");
  EXPECT_EQ(read_file("w.mac"), "");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"a.mac", "w.mac"}));
  // Several operations share one kind of question: the writable check, the real path, the entry
  // description and the link reading ask as stat, and an unnamed file asks as create with its
  // directory. A rename is asked under its target. Resolving A.MAC first asks about the exact name
  // and then for the listing.
  const std::vector<std::pair<FileOp, std::string>> expected = {
      {FileOp::open, "a.mac"},   {FileOp::create, "c.mac"}, {FileOp::read, "a.mac"},  {FileOp::write, "w.mac"},
      {FileOp::truncate, "a.mac"}, {FileOp::set_mode, "w.mac"}, {FileOp::stat, "a.mac"}, {FileOp::stat, "a.mac"},
      {FileOp::stat, "a.mac"},   {FileOp::rename, "a.mac"}, {FileOp::remove, "a.mac"}, {FileOp::create, "."},
      {FileOp::link, "l.mac"},   {FileOp::lock, "a.mac"},   {FileOp::stat, "a.mac"},  {FileOp::stat, "a.mac"},
      {FileOp::stat, "a.mac"},   {FileOp::list, "."},       {FileOp::stat, "./A.MAC"},
      {FileOp::list, "."},       {FileOp::close, "a.mac"},
  };
  EXPECT_EQ(asked, expected);
}

// ---------------------------------------------------------------- line reader

TEST(LineReader, CutsBytesIntoLines) {
  TempDir dir;
  const std::string s254(254, 'x');
  // The break between a and b at 254 would show up if a line were cut there; the result must be
  // one line of 300 characters.
  const std::string s300 = std::string(254, 'a') + std::string(46, 'b');
  // This length does not fit a 16-bit counter and takes well over a hundred chunks of 512 bytes.
  const std::string s70000(70000, 'L');
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t capacity;
    Results expected;
  };
  // CR, LF and CR LF each end one line, but LF CR counts as two ends, so "A\n\rB" gives A, an
  // empty line and B. One Ctrl-Z at the very end of the input is dropped; anywhere else it is an
  // ordinary character, so "A\x1a\x1a" keeps the first. Literals such as "A\x1a" "B" are split
  // because B is a hex digit and would otherwise be read as part of the escape.
  const std::vector<Case> cases = {
      {"empty file", "", 512, {{kEof, ""}}},
      {"no line end", "ABC", 512, {{0, "ABC"}, {kEof, ""}}},
      {"CR LF", "A\r\nB\r\n", 512, {{0, "A"}, {0, "B"}, {kEof, ""}}},
      {"lone CR", "A\rB", 512, {{0, "A"}, {0, "B"}, {kEof, ""}}},
      {"CR CR LF", "A\r\r\nB", 512, {{0, "A"}, {0, ""}, {0, "B"}, {kEof, ""}}},
      {"LF only", "A\nB\n", 512, {{0, "A"}, {0, "B"}, {kEof, ""}}},
      {"LF LF", "A\n\nB", 512, {{0, "A"}, {0, ""}, {0, "B"}, {kEof, ""}}},
      {"LF CR", "A\n\rB", 512, {{0, "A"}, {0, ""}, {0, "B"}, {kEof, ""}}},
      {"empty last line", "A\r\n\r\n", 512, {{0, "A"}, {0, ""}, {kEof, ""}}},
      {"CR at the very end", "A\r", 512, {{0, "A"}, {kEof, ""}}},
      {"lone CR after the last line", "A\r\n\r", 512, {{0, "A"}, {kEof, ""}}},
      {"254 chars CR LF", s254 + "\r\n", 512, {{0, s254}, {kEof, ""}}},
      {"254 chars LF", s254 + "\n", 512, {{0, s254}, {kEof, ""}}},
      {"254 chars unterminated", s254, 512, {{0, s254}, {kEof, ""}}},
      {"254 chars then Ctrl-Z", s254 + "\x1a", 512, {{0, s254}, {kEof, ""}}},
      {"300 chars", s300 + "\r\nZ", 512, {{0, s300}, {0, "Z"}, {kEof, ""}}},
      {"a line longer than many chunks", s70000 + "\r\nZ", 512, {{0, s70000}, {0, "Z"}, {kEof, ""}}},
      {"a long line ending in Ctrl-Z", s300 + "\x1a", 512, {{0, s300}, {kEof, ""}}},
      {"Ctrl-Z after the last line end", "X\r\nY\r\n\x1a", 512, {{0, "X"}, {0, "Y"}, {kEof, ""}}},
      {"Ctrl-Z ends the last line", "A\x1a", 512, {{0, "A"}, {kEof, ""}}},
      {"only Ctrl-Z", "\x1a", 512, {{kEof, ""}}},
      {"Ctrl-Z mid-line", "A\x1a" "B\r\n", 512, {{0, "A\x1a" "B"}, {kEof, ""}}},
      {"Ctrl-Z on a terminated line", "\x1a\r\nA", 512, {{0, "\x1a"}, {0, "A"}, {kEof, ""}}},
      {"two Ctrl-Z at the end", "A\x1a\x1a", 512, {{0, "A\x1a"}, {kEof, ""}}},
      {"Ctrl-Z before a final CR", "\x1a\r", 512, {{kEof, ""}}},
      {"CR ends one chunk, LF starts the next", "AB\r\nC", 3, {{0, "AB"}, {0, "C"}, {kEof, ""}}},
      {"length a multiple of the capacity", "AB\r\nCD\r\n", 4, {{0, "AB"}, {0, "CD"}, {kEof, ""}}},
      {"pending line at a chunk's end", "ABC\nDEFG", 4, {{0, "ABC"}, {0, "DEFG"}, {kEof, ""}}},
      {"NUL is a character", "A\0B\n\0"s, 512, {{0, "A\0B"s}, {0, "\0"s}, {kEof, ""}}},
      {"tab and high bytes", "\t\x80\xff\r\n", 512, {{0, "\t\x80\xff"}, {kEof, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_bytes(c.bytes, c.capacity), c.expected);
  }
}

TEST(LineReader, ChunkSizeNeverChangesTheLines) {
  TempDir dir;
  // The text mixes the line ends, an empty line, long lines and a Ctrl-Z both inside and at the
  // end.
  const std::string bytes = "first\r\n\r\nCR only\rLF only\n\n\rmixed\n\r" + std::string(300, 'L') + "\r" +
                            std::string(254, 'E') + "\r\n" + "tail\x1a" "end\x1a";
  // At 4096 bytes the whole text fits into a single chunk, so the reference involves no chunk
  // border within it.
  const Results reference = read_bytes(bytes, 4096);
  ASSERT_EQ(reference.back().first, kEof);
  // With capacity 1 each byte is a chunk of its own, and the other sizes move the borders about,
  // so that a CR and its LF are also parted.
  for (std::size_t capacity = 1; capacity <= 9; ++capacity) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(read_bytes(bytes, capacity), reference);
  }
}

TEST(LineReader, StartingResolvesNothingAndReadsNothingYet) {
  TempDir dir;
  write_file("t.src", "before\n");
  // The filler byte reveals whether starting the reader has already written to the data area.
  std::vector<std::uint8_t> block(16 + 32, 0xee);
  FileHandle handle;
  FileInfo info;
  ASSERT_EQ(quorc::io::open_named_file(kNoHook, "T.SRC", handle, info), 0);
  LineReader reader;
  quorc::io::start_line_reader(reader, quorc::io::file_bytes(kNoHook, handle), block);
  EXPECT_EQ(reader.area.data(), block.data() + 16);
  EXPECT_EQ(reader.area.size(), 32u);
  EXPECT_EQ(reader.remaining, 0u);
  EXPECT_FALSE(reader.end_seen);
  EXPECT_EQ(block[16], 0xee);
  write_file("t.src", "after\n");  // same file, new contents: seen only if nothing was read
  std::string line;
  EXPECT_EQ(quorc::io::read_line(reader, line), 0);
  EXPECT_EQ(line, "after");
  // The first close succeeds and the second does not: the reader leaves the descriptor open, and
  // closing it is up to the caller.
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), EBADF);
}

TEST(LineReader, ABlockFitsWhenItHasRoomPastTheHeaderAndTheCountersReachIt) {
  // The first 16 bytes are the header, so 17 is the smallest block with room for data; 65535 is
  // the largest size a 16-bit counter can hold.
  EXPECT_FALSE(quorc::io::fits_line_reader(std::vector<std::uint8_t>(16)));
  EXPECT_TRUE(quorc::io::fits_line_reader(std::vector<std::uint8_t>(17)));
  EXPECT_TRUE(quorc::io::fits_line_reader(std::vector<std::uint8_t>(65535)));
  EXPECT_FALSE(quorc::io::fits_line_reader(std::vector<std::uint8_t>(65536)));
}

TEST(NamedFile, OpeningRefusesWhatIsNotAnExistingRegularFile) {
  TempDir dir;
  fs::create_directory("dir.src");
  ASSERT_EQ(mkfifo("pipe.src", 0600), 0);  // no writer: a blocking open would hang here
  struct Case {
    const char* name;
    Status expected;
  };
  // The capitals also show that the names are matched to the lower-case entries before the kind of
  // file is judged; otherwise the last two would be missing as well.
  for (const Case& c : {Case{"MISSING.SRC", ENOENT}, Case{"DIR.SRC", EISDIR}, Case{"PIPE.SRC", EINVAL}}) {
    SCOPED_TRACE(c.name);
    FileHandle handle;
    FileInfo info;
    EXPECT_EQ(quorc::io::open_named_file(kNoHook, c.name, handle, info), c.expected);
    EXPECT_EQ(handle.fd, -1);
  }
}

TEST(LineReader, ShortReadsFromAPipeAreNotTheEndOfFile) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  ASSERT_EQ(write(ends[1], "AB", 2), 2);
  std::thread writer([&] {
    // The pause makes it likely that the first read returns just AB, fewer bytes than the capacity
    // of 8.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(write(ends[1], "C\nD", 3), 3);
    // Closing the write end is what finally gives the reader its end of file; without it read_all
    // would block.
    close(ends[1]);
  });
  // The handle is made by hand: opening refuses a pipe, but reading must
  // still not mistake a part of a chunk for the end of the file.
  FileHandle handle;
  handle.fd = ends[0];
  const Results results = read_all(quorc::io::file_bytes(kNoHook, handle), 8);
  writer.join();
  EXPECT_EQ(results, (Results{{0, "ABC"}, {0, "D"}, {kEof, ""}}));
  EXPECT_EQ(quorc::io::file_close(kNoHook, handle), 0);
}

TEST(LineReader, ReadErrorReturnsItsCodeWithTheCharactersSoFar) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    std::string first_line;
    std::string partial_line;
  };
  // Capacity 4: the first chunk ends inside the second line, and the refill fails.
  const std::vector<Case> cases = {
      {"inside a line", "A\nBCDEF\n", "A", "BC"},
      {"looking past a CR", "X\nA\r\nB", "X", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("IN.SRC", c.bytes);
    std::vector<std::uint8_t> block(16 + 4);
    const OpenFile file("IN.SRC");
    LineReader reader;
    quorc::io::start_line_reader(reader, file.bytes(), block);
    std::string line;
    // This read fills the chunk, so it has to come before make_reads_fail.
    EXPECT_EQ(quorc::io::read_line(reader, line), 0);
    EXPECT_EQ(line, c.first_line);
    make_reads_fail(file.handle);
    EXPECT_EQ(quorc::io::read_line(reader, line), EISDIR);
    EXPECT_EQ(line, c.partial_line);
    // After the failure no buffered bytes may be left over.
    EXPECT_EQ(reader.remaining, 0u);
  }
}
