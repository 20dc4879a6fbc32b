/*
 * Records audio to a file through a byte ring shared by two threads. push runs on the audio
 * thread, converts each chunk to the stored layout and copies it into ring_; the writer thread
 * started by the constructor drains ring_ to the file and rewrites the header about once a second.
 * written_ and read_ are byte counters that only grow: only push advances written_ and only run
 * advances read_, and release/acquire pairs publish the ring bytes between them. finish stops and
 * joins the thread, writes the final header, syncs and closes the file; the destructor calls it,
 * and a second call returns an empty result.
 */
#include "effects/recordingWriter.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <chrono>
#include <cstring>

#include "effects/byteOrder.h"
#include "effects/sampleConversion.h"
#include "effects/sampleFormat.h"

namespace {

// Conversion goes through a small stack buffer, so pushing allocates
// nothing on the audio thread.
constexpr std::size_t kStage = 4096;

// How long the writer sleeps when the ring is empty; the ring holds
// seconds of audio, so this only sets how soon data reaches the file.
constexpr auto kWriterNap = std::chrono::milliseconds(20);
constexpr auto kHeaderRefresh = std::chrono::seconds(1);

}  // namespace

recordingWriter::recordingWriter(std::FILE* file, std::uint64_t length, int srate, int nch, int bps,
                                 std::size_t ringBytes, std::uint64_t maxLength)
    : file_(file),
      srate_(srate),
      nch_(nch),
      bps_(bps),
      inFrameBytes_(nch * bytesPerSample(bps)),
      outFrameBytes_(recordedFrameBytes(nch, bps)),
      maxLength_(maxLength),
      ring_(std::max<std::size_t>(ringBytes, 1)),
      accepted_(length),
      startLength_(length),
      fileLength_(length) {
  // Starts full when the frame size is unusable, the file is already past the limit, or no further
  // frame fits. With maxLength 1000, length 998 and 4-byte frames, nothing is accepted.
  if (outFrameBytes_ <= 0 || length > maxLength_ || maxLength_ - length < static_cast<std::uint64_t>(outFrameBytes_))
    full_.store(true, std::memory_order_relaxed);
  // The thread starts last, so run sees every member already set.
  thread_ = std::thread(&recordingWriter::run, this);
}

recordingWriter::~recordingWriter() { finish(); }

void recordingWriter::push(const unsigned char* chunk, std::size_t bytes) {
  if (!chunk || inFrameBytes_ <= 0 || full_.load(std::memory_order_relaxed) || writeFailed()) return;
  // A trailing partial frame is ignored: 1030 bytes of 8-byte frames gives 128 frames.
  const std::uint64_t frames = bytes / inFrameBytes_;
  const std::uint64_t room = accepted_ < maxLength_ ? (maxLength_ - accepted_) / outFrameBytes_ : 0;
  const std::uint64_t take = std::min(frames, room);

  const std::uint64_t w = written_.load(std::memory_order_relaxed);
  // Unsigned subtraction of two growing counters gives the bytes in use; the acquire pairs with
  // run's release, so space it frees is really free.
  const std::uint64_t used = w - read_.load(std::memory_order_acquire);
  // With a 65536-byte ring, 65000 bytes in use and 4-byte frames, 134 frames fit.
  const std::uint64_t fit = (ring_.size() - used) / outFrameBytes_;
  const std::uint64_t keep = std::min(take, fit);
  // Frames that do not fit are counted and dropped rather than making the audio thread wait.
  if (keep < take) lostFrames_.fetch_add(take - keep, std::memory_order_relaxed);
  // Full only once the last whole frame before the limit is in the ring; a
  // chunk lost to a full ring leaves room for the next one.
  if (frames >= room && keep == take) full_.store(true, std::memory_order_relaxed);

  unsigned char stage[kStage];
  // Whole output frames per stage, for example 1024 frames of 4 bytes.
  const std::uint64_t perStage = kStage / outFrameBytes_;
  std::uint64_t at = w;
  for (std::uint64_t done = 0; done < keep;) {
    const std::uint64_t n = std::min(keep - done, perStage);
    const std::size_t out = convertForRecording(chunk + done * inFrameBytes_, n * inFrameBytes_, bps_, stage);
    const std::size_t pos = at % ring_.size();
    const std::size_t first = std::min(out, ring_.size() - pos);
    std::memcpy(ring_.data() + pos, stage, first);
    // Copies zero bytes unless the piece wraps past the end of the ring.
    std::memcpy(ring_.data(), stage + first, out - first);
    at += out;
    done += n;
  }
  // accepted_ counts output bytes, the same unit as maxLength_.
  accepted_ += at - w;
  // The release makes the copied ring bytes visible before run sees the new written_.
  written_.store(at, std::memory_order_release);
}

bool recordingWriter::writeOut(std::uint64_t from, std::uint64_t to) {
  while (from < to) {
    const std::size_t pos = from % ring_.size();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, ring_.size() - pos));
    // Cleared so that a short write which sets no errno reports EIO.
    errno = 0;
    // After a failure, later pieces are skipped but from still advances, so the caller can mark
    // the bytes as read.
    const std::size_t got = writeFailed_ ? 0 : std::fwrite(ring_.data() + pos, 1, n, file_);
    fileLength_ += got;
    if (got < n && !writeFailed_) failWrite(errno != 0 ? errno : EIO);
    from += n;
  }
  return !writeFailed_;
}

// A full or failing disk ends the take: the file keeps the whole frames
// that reached it (the stream is unbuffered, so fileLength_ is what the
// disk took), the audio side stops pushing, and the interface's next pass
// closes the file with a header that matches it.
void recordingWriter::failWrite(int error) {
  writeFailed_ = true;
  // Bytes of a partial frame since the take began: starting at 44 bytes with 4-byte frames, a
  // length of 1046 leaves 2, and the file is cut to 1044.
  const std::uint64_t partial = (fileLength_ - startLength_) % static_cast<std::uint64_t>(outFrameBytes_);
  if (partial != 0 && ftruncate(fileno(file_), static_cast<off_t>(fileLength_ - partial)) == 0) fileLength_ -= partial;
  failed_.store(error, std::memory_order_relaxed);
}

void recordingWriter::writeHeader(std::uint64_t length) {
  const auto header = recordingHeader(length, srate_, nch_, bps_);
  std::fflush(file_);
  // The header is overwritten in place at offset 0; the seek that follows returns to the end, so
  // later writes append.
  if (fseeko(file_, 0, SEEK_SET) == 0) std::fwrite(header.data(), 1, header.size(), file_);
  std::fflush(file_);
  fseeko(file_, 0, SEEK_END);
}

void recordingWriter::run() {
  using clock = std::chrono::steady_clock;
  auto headerTime = clock::now();
  std::uint64_t headerLength = fileLength_;
  // The mutex is held only around the stop check and the wait, never during file writes.
  std::unique_lock<std::mutex> lock(wake_);
  for (;;) {
    const std::uint64_t r = read_.load(std::memory_order_relaxed);
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    const bool idle = r == w;
    // Stops only once the ring is empty, so everything pushed before finish reaches the file.
    if (idle && stopping_) return;
    lock.unlock();
    if (!idle) {
      writeOut(r, w);
      read_.store(w, std::memory_order_release);
    }
    // Keeps the header on disk at most about a second behind the data, and only rewrites it when
    // the length changed.
    if (!writeFailed_ && fileLength_ != headerLength && clock::now() - headerTime >= kHeaderRefresh) {
      writeHeader(fileLength_);
      headerLength = fileLength_;
      headerTime = clock::now();
    }
    lock.lock();
    // Naps only when idle; finish's notify ends the wait early.
    if (idle && !stopping_) wakeUp_.wait_for(lock, kWriterNap);
  }
}

recordingResult recordingWriter::finish() {
  recordingResult result;
  if (finished_) return result;
  finished_ = true;
  {
    std::lock_guard<std::mutex> hold(wake_);
    // Set under the mutex, so run cannot miss it between its check and its wait.
    stopping_ = true;
  }
  wakeUp_.notify_one();
  if (thread_.joinable()) thread_.join();

  std::fflush(file_);
  fseeko(file_, 0, SEEK_END);
  // The final length comes from the file's actual end, not from the counters.
  const off_t end = ftello(file_);
  result.length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  writeHeader(result.length);
  if (std::ferror(file_)) writeFailed_ = true;
  fsync(fileno(file_));
  if (std::fclose(file_) != 0) writeFailed_ = true;
  file_ = nullptr;
  result.lostFrames = lostFrames_.load();
  result.limitReached = full_.load();
  result.writeFailed = writeFailed_;
  result.error = failed_.load();
  if (writeFailed_ && result.error == 0) result.error = EIO;
  result.path = path_;
  return result;
}

// Returns the bytes written to out. Float samples become 16-bit little-endian, so 4096 bytes in
// give 2048 out; 16- and 32-bit samples are byte-swapped only on big-endian hosts.
std::size_t convertForRecording(const unsigned char* chunk, std::size_t bytes, int bps, unsigned char* out) {
  if (bps == kSampleFloat) {
    const std::size_t n = bytes / 4;
    for (std::size_t i = 0; i < n; i++) {
      float f;
      std::memcpy(&f, chunk + 4 * i, 4);
      writeLe16(out + 2 * i, static_cast<std::uint16_t>(doubleToPcm16(f)));
    }
    return n * 2;
  }
  if ((bps == kSamplePcm16 || bps == kSamplePcm32) && std::endian::native != std::endian::little) {
    const std::size_t width = static_cast<std::size_t>(bps / 8);
    for (std::size_t at = 0; at + width <= bytes; at += width) {
      if (width == 2) {
        std::uint16_t s;
        std::memcpy(&s, chunk + at, 2);
        writeLe16(out + at, s);
      } else {
        std::uint32_t s;
        std::memcpy(&s, chunk + at, 4);
        writeLe32(out + at, s);
      }
    }
    // Trailing bytes short of a whole sample are dropped.
    return bytes / width * width;
  }
  // 24-bit samples are stored least significant byte first already.
  std::memcpy(out, chunk, bytes);
  return bytes;
}
