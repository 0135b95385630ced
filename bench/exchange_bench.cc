// Writes and reads an exchange document of 100,000 pen group records (about
// 115 MB), and parses the same bytes with libexpat for reference.
//
//   exchange_bench [--benchmark_filter=Read]
//
// Run one benchmark at a time under /usr/bin/time -v to see its peak memory:
// the reader holds the bytes and the document it builds, the writer the
// document and the bytes it writes, expat only the bytes.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "exchange/documents.h"
#include "exchange/xml_reader.h"
#include "exchange/xml_writer.h"

namespace feedbridge::exchange {
namespace {

// The fifth value of the head carries this count as text, and BM_Read requires the same number of
// records back. At about 1,150 bytes a record the document stays far below the int length that
// XML_Parse takes; some 1.8 million records would pass it.
constexpr int kRecords = 100000;

// Depends on i alone, so the writing and reading benchmarks work on the same content. For i = 310
// the pen is 310 % 300 = 10, which gives ID 1000310, group G10, recipe R010 and, as 310 is a
// multiple of ten, a filled remark.
Vdl_feedgdailycost penGroup(int i) {
  Vdl_feedgdailycost r;
  const std::string pen = std::to_string(i % 300);
  r.GDailyCostListID = std::to_string(1000000 + i);
  r.FarmCode = "F001";
  r.FeedName = "TMR";
  r.FeedTMR_Date = "2021-01-05";
  r.DeptGroupType_Code = std::string("G").append(std::to_string(i % 12));
  r.DeptGroupType_Name = "泌乳牛";
  r.Group_Name = std::string(pen).append("号舍");
  r.RealCowAmount = "120";
  r.PCows = "118";
  r.FeedCowAmount = "120";
  r.FeedRecipe_Code = std::string("R0").append(std::to_string(i % 20));
  r.FeedRecipe_Verson = "3";
  r.FeedRecipe_Name = "高产牛配方";
  r.FeedWeight = "5400.50";
  r.AverageDMIasRecipe = "22.50";
  r.FeedBanciPlan = "3";
  r.Banci1Rate = "40";
  r.Banci2Rate = "30";
  r.Banci3Rate = "30";
  r.Banci4Rate = "0";
  r.StatusID = "1";
  r.StatusText = "正常";
  r.OrderNum = pen;
  // One record in ten carries characters that are markup in XML, so escaping and unescaping are
  // part of what is measured.
  r.Remark = i % 10 == 0 ? "turn <left> & 'check'" : "";
  r.Creator = "admin";
  r.CreateDate = "2021-01-05 06:00:00";
  return r;
}

XMLHead penGroupHead() { return {"TMR", "F001", "TMRData", "F001", std::to_string(kRecords), "3"}; }

// The file's bytes, built record by record so that no whole document is held.
const std::string& documentBytes() {
  // Built on the first call and kept for the process, so both reading benchmarks parse the very
  // same bytes.
  static const std::string bytes = [] {
    Feedgdailycost empty;
    empty.Head = penGroupHead();
    std::string head = writeBody(empty);
    // Must equal the closing text writeBody produces: only its length, 13 bytes, is used to cut
    // the tail off the head, and the same text is put back after the last record.
    const std::string end = "\n  </DataXML>";
    head.resize(head.size() - end.size());
    std::string out;
    // Room for 120 MB, a little above the expected size, so that appending does not keep moving a
    // growing buffer.
    out.reserve(std::size_t{kRecords} * 1200);
    out += kDeclaration;
    out += head;
    for (int i = 0; i < kRecords; ++i) {
      const Vdl_feedgdailycost record = penGroup(i);
      // Two passes over one record: the first counts its bytes, the second fills exactly that gap.
      // Both need the same element name and record, or the writer would miss the end of the gap.
      internal::BodySizer sizer;
      internal::emitElement(sizer, "Record", record);
      const std::size_t at = out.size();
      out.resize(at + sizer.size());
      // The pointer is taken after the resize, which may have moved the buffer.
      internal::BodyWriter writer(out.data() + at);
      internal::emitElement(writer, "Record", record);
    }
    out += end;
    return out;
  }();
  return bytes;
}

void BM_Write(benchmark::State& state) {
  Feedgdailycost doc;
  doc.Head = penGroupHead();
  doc.Record.reserve(kRecords);
  // The document is filled before the loop, so building the records is not timed.
  for (int i = 0; i < kRecords; ++i) doc.Record.push_back(penGroup(i));
  std::size_t size = 0;
  for (auto _ : state) {
    std::string file(kDeclaration);
    appendBody(doc, &file);
    size = file.size();
    benchmark::DoNotOptimize(file.data());
    state.PauseTiming();
    file = std::string();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_Read(benchmark::State& state) {
  // Fetched ahead of the loop, so that building the bytes on first use stays out of the timing.
  const std::string& bytes = documentBytes();
  for (auto _ : state) {
    state.PauseTiming();
    // Held on the heap so that the reset below can destroy all records while the clock is paused.
    auto doc = std::make_unique<Feedgdailycost>();
    state.ResumeTiming();
    const Error error = readDocument(bytes, doc.get());
    // The count is compared too, so a read that stops early without an error cannot pass for a
    // fast one.
    if (!error.ok() || doc->Record.size() != kRecords) state.SkipWithError("read failed");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.counters["document_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// Expat with handlers that only count, so that the figure is the parser's.
struct ExpatCounts {
  std::size_t elements = 0;
  std::size_t textBytes = 0;
};

void BM_ExpatParse(benchmark::State& state) {
  const std::string& bytes = documentBytes();
  for (auto _ : state) {
    ExpatCounts counts;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    // Expat takes plain C function pointers, so the lambdas capture nothing and reach the counts
    // through the user data pointer.
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
      ++static_cast<ExpatCounts*>(data)->elements;
    });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int len) {
      // Expat may hand over one run of text in several calls, hence a sum of lengths.
      static_cast<ExpatCounts*>(data)->textBytes += static_cast<std::size_t>(len);
    });
    // The whole document goes in as a single, final piece, which the last argument 1 says. A
    // failure does not leave the loop body, so the parser is still freed.
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_OK) {
      state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
    }
    benchmark::DoNotOptimize(counts);
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace feedbridge::exchange

BENCHMARK_MAIN();
