// Cross-reference repair on a large file: a document of about SIZE MB
// (default 100) whose cross-reference table, trailer and startxref are cut
// off, opened through the scan; compared with reading the same file twice in
// 1 MB blocks, and with opening the sound file.
//
//   bench_xref_repair [SIZE_MB]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDXRef.h"
#include "pdf/pages/PDDocument.h"

namespace {

// Cost of one measured round: Cpu is process CPU time from std::clock and Wall is steady-clock
// time, both in seconds.
struct Timing {
  double Cpu, Wall;
};

// Runs Run Rounds times back to back and divides both totals by Rounds, so the result is the mean
// of one round. For example, 3 rounds taking 0.9 s of wall time in all give Wall 0.3.
template <class F>
Timing Measure(F&& Run, int Rounds) {
  auto t0 = std::chrono::steady_clock::now();
  std::clock_t c0 = std::clock();
  for (int r = 0; r < Rounds; ++r) Run();
  return {static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / Rounds,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / Rounds};
}

// Pages of text with a picture-sized binary stream every 50 pages, until the
// body reaches Bytes; then a classic table. Returns the offset of "xref".
size_t WriteDocument(const std::string& Path, size_t Bytes) {
  std::ofstream file(Path, std::ios::binary);
  size_t written = 0;
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  // Written out as it grows, so the bench's own memory stays small.
  auto flush = [&] {
    file << out;
    written += out.size();
    out.clear();
  };
  // offsets[n] is the byte offset of object n. Slot 0 stays 0 for the free entry, and slot 2 stays
  // 0 until the page tree is begun at the end.
  std::vector<size_t> offsets(1, 0);
  auto begin = [&](int n) {
    if (static_cast<size_t>(n) >= offsets.size()) offsets.resize(n + 1);
    // The offset counts the bytes already flushed plus the bytes still buffered, so it stays the
    // true file position of "n 0 obj" however often flush has run.
    offsets[n] = written + out.size();
    out += std::to_string(n) + " 0 obj\n";
  };
  begin(1);
  out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin(3);
  out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";
  std::mt19937 rng(7);
  std::vector<int> kids;
  int next = 4;
  // Size is checked only between pages, so the body can overshoot Bytes by one page, and by about
  // 1 MB more on a page with an image.
  while (written + out.size() < Bytes) {
    const int page = next++, contents = next++;
    std::string text;
    for (int line = 0; line < 60; ++line)
      text += "BT /F1 10 Tf 72 " + std::to_string(760 - 12 * line) + " Td (Line " + std::to_string(line) +
              " of page " + std::to_string(kids.size() + 1) + ", some words to fill it out) Tj ET\n";
    std::string xobject;
    // kids.size() is the number of pages written so far, so pages 1, 51, 101 and so on each carry
    // an image.
    if (kids.size() % 50 == 0) {
      const int image = next++;
      begin(image);
      // 1 MB from the fixed-seed generator, so every run writes the same bytes; the size matches
      // 1024 × 1024 samples at 8 bits.
      std::string data(1 << 20, '\0');
      for (char& c : data) c = static_cast<char>(rng());
      out += "<< /Type /XObject /Subtype /Image /Width 1024 /Height 1024 /BitsPerComponent 8 "
             "/ColorSpace /DeviceGray /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
             "\nendstream\nendobj\n";
      xobject = " /XObject << /Im1 " + std::to_string(image) + " 0 R >>";
      text += "q 100 0 0 100 72 72 cm /Im1 Do Q\n";
    }
    begin(page);
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >>" +
           xobject + " >> /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
    begin(contents);
    out += "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream\nendobj\n";
    kids.push_back(page);
    // Flushing after each page keeps at most one page and its image in memory.
    flush();
  }
  begin(2);
  out += "<< /Type /Pages /Count " + std::to_string(kids.size()) + " /Kids [";
  for (int k : kids) out += std::to_string(k) + " 0 R ";
  out += "] >>\nendobj\n";
  // This offset is both the startxref value and the length to which main cuts the damaged copy.
  const size_t xref = written + out.size();
  out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char row[24];
  for (size_t n = 1; n < offsets.size(); ++n) {
    // Each row comes out at 20 bytes (a zero-padded 10-digit offset, the generation, "n", a space
    // and a newline), which row holds with its terminator.
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", offsets[n]);
    out += row;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  flush();
  return xref;
}

// A file that counts the bytes read from it.
class CountingFile final : public TvlPlatformStream {
public:
  explicit CountingFile(const std::string& Path) : FFile(TvlPlatformFile::Open(Path)) {}
  int64_t Size() const override { return FFile->Size(); }
  // Read adds the bytes each read actually returned, not the bytes asked for.
  size_t ReadAt(int64_t Offset, void* Buffer, size_t Count) override {
    const size_t n = FFile->ReadAt(Offset, Buffer, Count);
    Read += n;
    return n;
  }
  // Writing is refused by reporting 0 bytes written.
  size_t Write(const void*, size_t) override { return 0; }
  uint64_t Read = 0;

private:
  std::unique_ptr<TvlPlatformFile> FFile;
};

// ru_maxrss is the peak for the whole process, so later calls never report less. It is in
// kilobytes on Linux, so dividing by 1024 gives MB.
long PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  // strtoul gives 0 for text that is not a number. Then Bytes is 0, the page loop never runs, and
  // the document has no pages.
  const size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vl-bench-xref-repair";
  std::filesystem::create_directories(dir);
  const std::string sound = (dir / "sound.pdf").string(), damaged = (dir / "damaged.pdf").string();
  // mb << 20 turns megabytes into bytes: 100 gives 104857600.
  const size_t xref = WriteDocument(sound, mb << 20);
  std::filesystem::copy_file(sound, damaged, std::filesystem::copy_options::overwrite_existing);
  // Cutting at the xref offset drops the table, the trailer, startxref and %%EOF, and leaves every
  // object whole.
  std::filesystem::resize_file(damaged, xref);
  const size_t size = std::filesystem::file_size(damaged);
  std::printf("damaged file: %.1f MB, cross-reference, trailer and startxref cut off\n", size / 1048576.0);

  // This reading is taken before any repair round, so the later one shows the growth the repair
  // adds. The plain reads between the two use only the 1 MB block.
  const long before = PeakRssMb();
  std::vector<char> block(1 << 20);
  // The baseline opens the damaged file afresh for each of two passes per round and reads it from
  // start to end in 1 MB blocks.
  const Timing twoReads = Measure(
      [&] {
        for (int pass = 0; pass < 2; ++pass) {
          std::unique_ptr<TvlPlatformFile> f = TvlPlatformFile::Open(damaged);
          for (int64_t at = 0; at < f->Size(); at += static_cast<int64_t>(block.size()))
            f->ReadAt(at, block.data(), block.size());
        }
      },
      3);
  int pages = 0;
  bool repaired = false;
  uint64_t bytesRead = 0;
  const Timing repair = Measure(
      [&] {
        TvlPDDocument doc;
        auto* file = new CountingFile(damaged);
        doc.LoadFromStream(file, true);
        pages = doc.GetPageCount();
        repaired = doc.GetBaseDoc()->GetXRef()->WasRepaired();
        // file->Read is read while doc is still in scope. pages, repaired and bytesRead keep the
        // values from the last round.
        bytesRead = file->Read;
      },
      3);
  const long afterRepair = PeakRssMb();
  // The sound file opens through its intact table, which shows what the repair costs on top of a
  // normal open.
  const Timing strict = Measure(
      [&] {
        TvlPDDocument doc;
        doc.LoadFromFile(sound);
        doc.GetPageCount();
      },
      3);
  std::printf("two reads of the file:   %8.1f ms CPU %8.1f ms wall\n", twoReads.Cpu * 1000, twoReads.Wall * 1000);
  std::printf("open through the repair: %8.1f ms CPU %8.1f ms wall (%d pages, repaired %s)\n", repair.Cpu * 1000,
              repair.Wall * 1000, pages, repaired ? "yes" : "NO");
  std::printf("open the sound file:     %8.1f ms CPU %8.1f ms wall\n", strict.Cpu * 1000, strict.Wall * 1000);
  // The first ratio is bytes read over file size: 209715200 bytes read from a 104857600-byte file
  // prints 2.00.
  std::printf("the repair read %.2f times the file's bytes; repair / two reads: %.2f (CPU), %.2f (wall)\n",
              static_cast<double>(bytesRead) / static_cast<double>(size), repair.Cpu / twoReads.Cpu,
              repair.Wall / twoReads.Wall);
  std::printf("peak memory %ld MB before, %ld MB after the repair\n", before, afterRepair);
  std::filesystem::remove_all(dir);
  return 0;
}
