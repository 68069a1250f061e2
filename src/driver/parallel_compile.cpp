#include "driver/parallel_compile.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/output_files.hpp"
#include "driver/run_state.hpp"
#include "driver/source_loop.hpp"
#include "io/buffered_file.hpp"
#include "io/file_io.hpp"
#include "io/process.hpp"
#include "lang/tokens.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {

// A piece's usual size: large enough that starting one costs nothing to
// speak of, small enough that the pieces in flight stay a few megabytes.
constexpr std::size_t kPieceBytes = 256 * 1024;
// Sources smaller than this many usual pieces are compiled in one pass.
constexpr std::size_t kPiecesForParallel = 4;
constexpr unsigned kMaxWorkers = 8;
// Pieces read ahead of the one the run waits for, per worker.
constexpr std::size_t kPiecesAheadPerWorker = 2;
// A piece's compile may read on into this many pieces after its own before
// it gives up; the run then compiles on from there itself.
constexpr std::size_t kPiecesReadOn = 3;
// No candidate line for a cut within this many pieces' bytes: cut anyway.
constexpr std::size_t kPieceGrowth = 4;
// The most bytes the line reader is handed at once; it counts in 16 bits.
constexpr std::size_t kSliceBytes = 32768;
// The answer of a supply whose compile is no longer wanted.
constexpr io::Status kPieceDropped = ECANCELED;
// How often the run looks for a stop signal while it waits.
constexpr std::chrono::milliseconds kSignalPoll{20};

// Bytes of the source from `start` on; never changed once made.
struct SourcePiece {
  std::vector<std::uint8_t> bytes;
  std::uint64_t start = 0;
  bool last = false;                // the source ends with it
  io::Status end_status = io::kOk;  // for the last: 0 at the file's end, else the read error that came there
};

using PiecePtr = std::shared_ptr<const SourcePiece>;

// The source read but not yet cut into pieces.
struct PieceReader {
  std::vector<std::uint8_t> pending;
  std::uint64_t pending_start = 0;
  bool ended = false;               // nothing more is read
  io::Status end_status = io::kOk;
  std::size_t searched = 0;         // no cut is found before this in `pending`
  bool last_made = false;
};

struct PieceSlot {
  PiecePtr piece;
  std::optional<PieceOutcome> outcome;
};

// What the run and its workers share, under `lock`.
struct PieceWindow {
  explicit PieceWindow(const Run& compiling) : run(compiling) {}

  const Run& run;                   // read only: the settings and sizes a piece is compiled with
  std::mutex lock;
  std::condition_variable work_changed;   // pieces read or dropped, or the end: for the workers
  std::condition_variable outcome_ready;  // an outcome or a failure: for the run
  std::deque<PieceSlot> slots;      // the pieces from `first` on, as read
  std::size_t first = 0;            // the run is done with the pieces before it
  std::size_t next_task = 0;        // the next piece a worker takes
  bool all_read = false;            // the last piece is among the slots or was
  bool stopping = false;
  std::exception_ptr failure;
};

// Where a piece's compile is in the source: the piece it reads and the next byte.
struct PieceCursor {
  std::size_t first_index = 0;
  std::size_t index = 0;
  PiecePtr piece;
  std::size_t at = 0;
  std::function<PiecePtr(std::size_t index)> piece_at;  // null when the piece cannot be had
  bool dropped = false;                                 // a piece could not be had: the compile says nothing
};

// True when `bytes` begins with "$MACRO" in any case: a line that most likely
// begins a macro or names the macro file, between two macros.
bool begins_macro(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMacroDirective.size()) return false;
  for (std::size_t at = 0; at < kMacroDirective.size(); ++at) {
    if (upcase_char(static_cast<char>(bytes[at])) != kMacroDirective[at]) return false;
  }
  return true;
}

// The first place at or after `from` where a line begins that begins a
// macro; the size of `bytes` when there is none.
std::size_t first_macro_line(std::span<const std::uint8_t> bytes, std::size_t from) {
  for (std::size_t at = std::max<std::size_t>(from, 1); at < bytes.size(); ++at) {
    const void* found = std::memchr(bytes.data() + at, '$', bytes.size() - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
    if ((bytes[at - 1] == '\n' || bytes[at - 1] == '\r') && begins_macro(bytes.subspan(at))) return at;
  }
  return bytes.size();
}

// One read of the size the line reader reads, so that the reads the file
// sees are the ones a compile in one pass makes; a read that fails keeps
// none of its bytes, as there.
void read_more(Run& run, PieceReader& reader) {
  const std::size_t area = run.scan.source.area.size();
  const std::size_t before = reader.pending.size();
  reader.pending.resize(before + area);
  std::size_t count = 0;
  const io::Status status =
      io::file_read(run.file_hook, run.scan.source.handle, std::span(reader.pending).subspan(before, area), count);
  reader.pending.resize(before + (status == io::kOk ? count : 0));
  if (status != io::kOk || count < area) {
    reader.ended = true;
    reader.end_status = status;
  }
}

// The first `size` bytes read become the next piece.
PiecePtr cut_piece(PieceReader& reader, std::size_t size, bool last) {
  auto piece = std::make_shared<SourcePiece>();
  piece->bytes.assign(reader.pending.begin(), reader.pending.begin() + static_cast<std::ptrdiff_t>(size));
  piece->start = reader.pending_start;
  piece->last = last;
  piece->end_status = last ? reader.end_status : io::kOk;
  reader.pending.erase(reader.pending.begin(), reader.pending.begin() + static_cast<std::ptrdiff_t>(size));
  reader.pending_start += size;
  reader.searched = 0;
  reader.last_made = last;
  return piece;
}

// Reads on until the next piece can be cut: at the first line that begins a
// macro past the piece size, or, with none for a long stretch, anywhere.
// Null once the last piece was made.
PiecePtr read_piece(Run& run, PieceReader& reader, std::size_t piece_bytes) {
  if (reader.last_made) return nullptr;
  for (;;) {
    std::vector<std::uint8_t>& pending = reader.pending;
    if (pending.size() > piece_bytes) {
      const std::size_t cut = first_macro_line(pending, std::max(piece_bytes, reader.searched));
      if (cut < pending.size()) return cut_piece(reader, cut, false);
      // The last bytes may begin a line the next read completes.
      reader.searched = pending.size() - std::min(pending.size(), kMacroDirective.size());
      if (pending.size() >= kPieceGrowth * piece_bytes) return cut_piece(reader, pending.size(), false);
    }
    if (reader.ended) return cut_piece(reader, pending.size(), true);
    read_more(run, reader);
  }
}

// The slot of piece `index`, which the window holds.
PieceSlot& slot_of(PieceWindow& window, std::size_t index) { return window.slots[index - window.first]; }

// True when the window holds piece `index`.
bool holds(const PieceWindow& window, std::size_t index) {
  return index >= window.first && index < window.first + window.slots.size();
}

// Hands out the cursor's bytes slice by slice, moving on into the next
// piece where one ends.
io::Status supply_slice(PieceCursor& cursor, std::span<const std::uint8_t>& slice, bool& last) {
  for (;;) {
    const SourcePiece& piece = *cursor.piece;
    if (cursor.at < piece.bytes.size()) {
      const std::size_t size = std::min(kSliceBytes, piece.bytes.size() - cursor.at);
      slice = std::span(piece.bytes).subspan(cursor.at, size);
      cursor.at += size;
      last = piece.last && cursor.at == piece.bytes.size() && piece.end_status == io::kOk;
      return io::kOk;
    }
    if (piece.last) {
      slice = {};
      last = true;
      return piece.end_status;
    }
    PiecePtr next = cursor.piece_at(cursor.index + 1);
    if (!next) {
      cursor.dropped = true;
      return kPieceDropped;
    }
    cursor.piece = std::move(next);
    cursor.index += 1;
    cursor.at = 0;
  }
}

// True when `offset` is where a piece after the cursor's first begins; that
// piece is then `end_piece`.
bool at_later_piece(const PieceCursor& cursor, std::uint64_t offset, std::size_t& end_piece) {
  const SourcePiece& piece = *cursor.piece;
  if (offset == piece.start + piece.bytes.size() && !piece.last) {
    end_piece = cursor.index + 1;
    return true;
  }
  if (offset == piece.start && cursor.index > cursor.first_index) {
    end_piece = cursor.index;
    return true;
  }
  return false;
}

// Makes the scanner read the source from the cursor, which starts a piece.
void read_from_cursor(Scanner& scan, PieceCursor& cursor) {
  scan.source.data_offset = cursor.piece->start;
  scan.source.supply = [&cursor](std::span<const std::uint8_t>& slice, bool& last) {
    return supply_slice(cursor, slice, last);
  };
}

// A line that starts `position` lines into a piece that starts after `base` lines.
Position after_lines(Position position, std::uint32_t base) {
  return {base + position.line, position.column};
}

// A fresh run for one piece, with the code buffer and the limits of the run.
std::unique_ptr<Run> make_piece_run(const Run& run, PieceOutcome& outcome) {
  auto piece_run = std::make_unique<Run>();
  piece_run->settings = run.settings;
  piece_run->code.buffer.assign(run.code.buffer.size(), 0);
  piece_run->code.limit = run.code.limit;
  piece_run->piece = &outcome;
  piece_run->diag.held = &outcome.reports;
  return piece_run;
}

// Compiles the source from the cursor's piece on, as if it began there, up
// to the start of a later piece between macros, the end or an error.
PieceOutcome compile_piece(const Run& run, PieceCursor& cursor) {
  PieceOutcome outcome;
  const std::unique_ptr<Run> piece_run = make_piece_run(run, outcome);
  Scanner& scan = piece_run->scan;
  read_from_cursor(scan, cursor);
  scan.is_piece_end = [&cursor, &outcome](std::uint64_t offset) {
    return at_later_piece(cursor, offset, outcome.end_piece);
  };
  compile_rest_of_source(*piece_run);
  outcome.lines = scan.line_number;
  outcome.ended_at_piece = scan.piece_end_reached;
  outcome.final_position = piece_run->diag.position;
  outcome.abandoned = cursor.dropped;
  return outcome;
}

// A worker's view of piece `index`: it waits until the piece is read, and
// gets none once the run no longer needs it or the cursor read on too far.
PiecePtr wait_for_piece(PieceWindow& window, std::size_t first_index, std::size_t index) {
  if (index > first_index + kPiecesReadOn) return nullptr;
  std::unique_lock<std::mutex> held(window.lock);
  window.work_changed.wait(held, [&] { return window.stopping || holds(window, index) || window.first > index || window.all_read; });
  if (window.stopping || !holds(window, index) || window.first > first_index) return nullptr;
  return slot_of(window, index).piece;
}

// Compiles piece `index` for the window.
PieceOutcome compile_window_piece(PieceWindow& window, std::size_t index, PiecePtr piece) {
  PieceCursor cursor;
  cursor.first_index = index;
  cursor.index = index;
  cursor.piece = std::move(piece);
  cursor.piece_at = [&window, index](std::size_t wanted) { return wait_for_piece(window, index, wanted); };
  return compile_piece(window.run, cursor);
}

// The next piece nobody compiles yet, taken for compiling, with the lock held.
PiecePtr take_task(PieceWindow& window, std::size_t& index) {
  index = std::max(window.next_task, window.first);
  window.next_task = index + 1;
  return slot_of(window, index).piece;
}

// True when the next piece to take and every piece its compile may read on
// into are read, so that its compile never waits for the reader; with the
// lock held.
bool task_wholly_read(const PieceWindow& window) {
  const std::size_t index = std::max(window.next_task, window.first);
  return holds(window, index) && (window.all_read || holds(window, index + kPiecesReadOn));
}

// Leaves a piece's outcome in its slot while the run still wants it.
void finish_task(PieceWindow& window, std::size_t index, PieceOutcome outcome) {
  {
    const std::lock_guard<std::mutex> held(window.lock);
    if (holds(window, index)) slot_of(window, index).outcome = std::move(outcome);
  }
  window.outcome_ready.notify_one();
}

// A worker: takes the next piece read, compiles it, leaves the outcome in its slot.
void work_on_pieces(PieceWindow& window) {
  try {
    for (;;) {
      std::size_t index = 0;
      PiecePtr piece;
      {
        std::unique_lock<std::mutex> held(window.lock);
        window.work_changed.wait(held, [&] { return window.stopping || holds(window, std::max(window.next_task, window.first)); });
        if (window.stopping) return;
        piece = take_task(window, index);
      }
      finish_task(window, index, compile_window_piece(window, index, std::move(piece)));
    }
  } catch (...) {
    {
      const std::lock_guard<std::mutex> held(window.lock);
      if (!window.failure) window.failure = std::current_exception();
      window.stopping = true;
    }
    window.work_changed.notify_all();
    window.outcome_ready.notify_one();
  }
}

// The workers, stopped and joined however the run leaves.
struct WorkerTeam {
  PieceWindow& window;
  std::vector<std::thread> threads;

  explicit WorkerTeam(PieceWindow& shared) : window(shared) {}
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;
  ~WorkerTeam() { stop(); }

  // Starts up to `count` workers, as many as the system lets; answers how many.
  std::size_t start(unsigned count) {
    try {
      for (unsigned n = 0; n < count; ++n) threads.emplace_back(work_on_pieces, std::ref(window));
    } catch (const std::system_error&) {
      // Fewer workers only make the compile slower.
    }
    return threads.size();
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> held(window.lock);
      window.stopping = true;
    }
    window.work_changed.notify_all();
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
};

// Reads pieces into the window until it holds `ahead` pieces after `index`.
void read_ahead(Run& run, PieceReader& reader, PieceWindow& window, std::size_t index, std::size_t ahead,
                std::size_t piece_bytes) {
  for (;;) {
    {
      const std::lock_guard<std::mutex> held(window.lock);
      if (window.all_read || window.first + window.slots.size() > index + ahead) return;
    }
    PiecePtr piece = read_piece(run, reader, piece_bytes);
    {
      const std::lock_guard<std::mutex> held(window.lock);
      window.slots.push_back({std::move(piece), std::nullopt});
      window.all_read = reader.last_made;
    }
    window.work_changed.notify_all();
  }
}

// Waits for the outcome of piece `index`, looking for a stop signal while it
// waits; a worker's failure is thrown here. While it waits the run compiles
// pieces too, those whose compile cannot wait for it to read.
PieceOutcome wait_for_outcome(Run& run, PieceWindow& window, std::size_t index) {
  for (;;) {
    {
      std::unique_lock<std::mutex> held(window.lock);
      if (window.failure) std::rethrow_exception(window.failure);
      if (std::optional<PieceOutcome>& outcome = slot_of(window, index).outcome) return std::move(*outcome);
      if (task_wholly_read(window)) {
        std::size_t task = 0;
        PiecePtr piece = take_task(window, task);
        held.unlock();
        finish_task(window, task, compile_window_piece(window, task, std::move(piece)));
        continue;
      }
      window.outcome_ready.wait_for(held, kSignalPoll);
      if (window.failure) std::rethrow_exception(window.failure);
      if (std::optional<PieceOutcome>& outcome = slot_of(window, index).outcome) return std::move(*outcome);
    }
    stop_if_signalled(run);
  }
}

// The run is done with the pieces before `index`.
void take_up_to(PieceWindow& window, std::size_t index) {
  {
    const std::lock_guard<std::mutex> held(window.lock);
    while (window.first < index && !window.slots.empty()) {
      window.slots.pop_front();
      ++window.first;
    }
  }
  window.work_changed.notify_all();
}

// Does what a piece kept, in its order, as the run would have done it.
void replay_outcome(Run& run, const PieceOutcome& outcome, std::uint32_t base) {
  std::size_t shown = 0;
  const auto show_reports_before = [&](std::size_t end) {
    for (; shown < end; ++shown) {
      const HeldReport& held = outcome.reports[shown];
      run.diag.position = after_lines(held.position, base);
      report(run.diag, held.number, held.detail);
    }
  };
  std::size_t record_start = 0;
  for (const PieceEvent& event : outcome.events) {
    show_reports_before(event.reports_before);
    if (run.diag.error_flag) return;
    run.diag.position = after_lines(event.position, base);
    if (event.kind == PieceEventKind::macro_file) {
      take_macro_file_name(run, event.text);
      continue;
    }
    const std::span<const std::uint8_t> record =
        std::span(outcome.record_bytes).subspan(record_start, event.bytes_end - record_start);
    record_start = event.bytes_end;
    if (!write_kept_record(run, event.text, record)) return;
  }
  show_reports_before(outcome.reports.size());
}

// The run compiles on by itself from piece `index`, after `base` lines: the
// pieces read, then the rest of the file.
void compile_on_from(Run& run, PieceReader& reader, PieceWindow& window, std::size_t index, std::uint32_t base,
                     std::size_t piece_bytes) {
  PieceCursor cursor;
  cursor.first_index = index;
  cursor.index = index;
  cursor.piece = slot_of(window, index).piece;
  cursor.piece_at = [&](std::size_t wanted) {
    return holds(window, wanted) ? slot_of(window, wanted).piece : read_piece(run, reader, piece_bytes);
  };
  run.scan.line_number = base;
  read_from_cursor(run.scan, cursor);
  compile_rest_of_source(run);
  run.scan.source.supply = nullptr;
}

// The number of workers the plan asks for or the machine offers.
unsigned workers_for(const PiecePlan& plan) {
  if (plan.workers != 0) return plan.workers;
  const unsigned cores = io::usable_processors();
  return std::min(kMaxWorkers, cores - 1);
}

// True when the source is compiled in pieces.
bool compiles_in_pieces(const Run& run) {
  if (run.plan.one_pass || run.settings.debug.on || run.parser.on_statement || workers_for(run.plan) == 0) return false;
  return run.plan.piece_bytes != 0 || run.scan.source.info.size >= kPiecesForParallel * kPieceBytes;
}

// The source in pieces, taken in order from the workers.
void compile_in_pieces(Run& run) {
  const std::size_t piece_bytes = run.plan.piece_bytes != 0 ? run.plan.piece_bytes : kPieceBytes;
  const unsigned workers = workers_for(run.plan);
  const std::size_t ahead = std::max<std::size_t>(workers * kPiecesAheadPerWorker, kPiecesReadOn + 1);
  PieceReader reader;
  PieceWindow window(run);
  WorkerTeam team(window);
  if (team.start(workers) == 0) return compile_rest_of_source(run);
  std::size_t index = 0;
  std::uint32_t base = 0;
  for (;;) {
    read_ahead(run, reader, window, index, ahead, piece_bytes);
    const PieceOutcome outcome = wait_for_outcome(run, window, index);
    if (outcome.abandoned) {
      team.stop();
      return compile_on_from(run, reader, window, index, base, piece_bytes);
    }
    replay_outcome(run, outcome, base);
    if (run.diag.error_flag) return;
    if (!outcome.ended_at_piece) {
      run.diag.position = after_lines(outcome.final_position, base);
      return;
    }
    base += outcome.lines;
    index = outcome.end_piece;
    take_up_to(window, index);
  }
}

}  // namespace

void compile_source(Run& run) {
  if (compiles_in_pieces(run)) return compile_in_pieces(run);
  compile_rest_of_source(run);
}

}  // namespace quorc
