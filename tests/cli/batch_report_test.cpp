// vorlux-cli --report: a JSON line per picture and one for the run.
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "batch_fixture.h"
#include "cli/report_file.h"
#include "imaging/io/native_path.h"

using namespace vorlux;

namespace {

// Checks the JSON report at three levels: how a name becomes a JSON string, what a single line
// holds, and what whole runs write to the file. The tests of whole runs read the report back as
// one object per line and compare it with the files on disk. A run adds its lines after those
// already there, its summary after its pictures, so positions in the file tell two successive runs
// apart. A line that does not parse fails the test but is still counted, as an empty object.
std::vector<QJsonObject> readReport(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  std::vector<QJsonObject> lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // The newline that ends the last line leaves an empty piece after it.
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(line, &error);
    EXPECT_TRUE(json.isObject()) << error.errorString().toStdString() << ": " << line.data();
    lines.push_back(json.object());
  }
  return lines;
}

// Quotes, backslashes and control characters are escaped, while other characters stay as UTF-8. A
// byte that is not UTF-8 arrives from pathFromNative as a lone surrogate, 0xff as U+DCFF, and must
// be escaped because UTF-8 cannot encode it.
TEST(ReportJson, StringsKeepEveryByteOfAName) {
  const struct {
    QString text;
    const char* json;
  } cases[] = {
      {QString::fromUtf8("léto 2020.jpg"), "\"léto 2020.jpg\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"n\nt\tc\x01", "\"n\\nt\\tc\\u0001\""},
      {QString::fromUtf8("😀.png"), "\"😀.png\""},  // a pair of surrogates is one character
      {pathFromNative("\xff\xfe.png"), "\"\\udcff\\udcfe.png\""},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::jsonString(c.text), QByteArray(c.json)) << c.json;
}

TEST(ReportJson, ANameThatIsNotUtf8CarriesItsBytesInBase64) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {{"léto.jpg", true}, {"😀.png", true}, {"\xff\xfe.png", false}, {"a\xc3.jpg", false}};
  // In "a\xc3.jpg" the byte C3 opens a two-byte character, but the dot cannot continue it, so the
  // name is not UTF-8.
  for (const auto& c : cases) {
    const QJsonObject line =
        QJsonDocument::fromJson(cli::reportLine(cli::SkippedPicture{pathFromNative(c.name), "x"}))
            .object();
    ASSERT_FALSE(line.isEmpty()) << c.name;
    // The extra field appears only for such names, so its presence alone tells a reader to take
    // the name from there.
    EXPECT_EQ(line.contains("input_base64"), !c.utf8) << c.name;
    if (!c.utf8) {
      EXPECT_EQ(line["input_base64"].toString().toLatin1(), QByteArray(c.name).toBase64());
    }
  }
}

class BatchReportTest : public BatchFixture {};

// Neither of the two nested folders exists yet, so the report can be opened only once its folder
// has been made.
TEST_F(BatchReportTest, MayLieInTheOutputFolderTheRunMakes) {
  writePicture(inPath("a.png"), 60, 40, "PNG");
  const QString made = dir.filePath("nová/složka");
  const QString report = made + "/zpráva.jsonl";
  const CliRun run = runCli({in, "--out-dir", made, "--report", report, "-q"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<QJsonObject> lines = readReport(report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["status"], "converted");
  EXPECT_EQ(lines[1]["type"], "summary");
}

TEST_F(BatchReportTest, EachPictureHasItsLineAndTheRunItsSummaryLast) {
  writePicture(inPath("a.png"), 60, 40, "PNG");
  writePicture(inPath("b.jpg"), 70, 50);
  writeDamaged(inPath("c.jpg"));
  const QString report = dir.filePath("zpráva.jsonl");
  // The damaged c.jpg makes both runs end with 1, and the report must be complete all the same.
  const CliRun first = runCli({in, "--out-dir", out, "--report", report, "--metrics", "--chroma",
                               "40", "--luma", "30", "--subsampling", "1"});
  EXPECT_EQ(first.exitCode, 1);
  // The same command again into the same file: the outputs are up to date.
  const CliRun second = runCli({in, "--out-dir", out, "--report", report, "--update", "-q"});
  EXPECT_EQ(second.exitCode, 1);

  const std::vector<QJsonObject> lines = readReport(report);
  // Two runs of three pictures and a summary each. A run that emptied the file first would leave
  // 4.
  ASSERT_EQ(lines.size(), 8u);
  std::map<QString, QJsonObject> firstRun, secondRun;
  // Picture lines are looked up by their input, so their order within a run does not matter; the
  // summaries sit at 3 and 7.
  for (size_t i = 0; i < 3; ++i) firstRun[lines[i]["input"].toString()] = lines[i];
  for (size_t i = 4; i < 7; ++i) secondRun[lines[i]["input"].toString()] = lines[i];
  for (const char* name : {"a.png", "b.jpg"}) {
    SCOPED_TRACE(name);
    const QJsonObject converted = firstRun[inPath(name)];
    EXPECT_EQ(converted["type"], "picture");
    EXPECT_EQ(converted["status"], "converted");
    EXPECT_EQ(converted["output"].toString(), outPath(QString(name).chopped(4) + ".jpg"));
    EXPECT_EQ(converted["bytes_in"].toInteger(), QFileInfo(inPath(name)).size());
    EXPECT_EQ(converted["bytes_out"].toInteger(), QFileInfo(converted["output"].toString()).size());
    EXPECT_EQ(converted["chroma"], 40);
    EXPECT_EQ(converted["luma"], 30);
    EXPECT_EQ(converted["sampling"], "4:2:2");
    EXPECT_GT(converted["ssimulacra2"].toDouble(), 50);
    EXPECT_GE(converted["ms"].toDouble(), 0);
    EXPECT_EQ(secondRun[inPath(name)]["status"], "up_to_date");
    // An up-to-date picture is not encoded, and this run did not ask for --metrics, so there is no
    // figure to report.
    EXPECT_FALSE(secondRun[inPath(name)].contains("ssimulacra2"));
  }
  // c.jpg left no output behind, so --update tries it again and it is reported as failed a second
  // time.
  for (const auto* run : {&firstRun, &secondRun}) {
    const QJsonObject failed = run->at(inPath("c.jpg"));
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_FALSE(failed["message"].toString().isEmpty());
    EXPECT_FALSE(failed.contains("chroma"));
  }
  const QJsonObject summaries[] = {lines[3], lines[7]};
  EXPECT_EQ(summaries[0]["type"], "summary");
  EXPECT_EQ(summaries[0]["files"], 3);
  EXPECT_EQ(summaries[0]["converted"], 2);
  EXPECT_EQ(summaries[0]["failed"], 1);
  // Only converted pictures count towards the bytes; the failed one adds none.
  EXPECT_EQ(summaries[0]["bytes_out"].toInteger(),
            firstRun[inPath("a.png")]["bytes_out"].toInteger() +
                firstRun[inPath("b.jpg")]["bytes_out"].toInteger());
  EXPECT_EQ(summaries[1]["converted"], 0);
  EXPECT_EQ(summaries[1]["up_to_date"], 2);
}

TEST_F(BatchReportTest, ProcessesSharingOneReportNeverSplitALine) {
  // Long names make long lines, which a buffered writer would cut at its
  // buffer's end and interleave with the other processes' pieces.
  constexpr int kProcesses = 4, kPictures = 30;
  // Each ž takes two bytes in UTF-8, so the padding is 240 bytes and a name ending in " 29.bmp"
  // has 247, still under the usual limit of 255. Input and output names together bring a line to
  // over 480 bytes.
  const QString padding(120, QChar(u'ž'));
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kPictures; ++i)
      writePicture(in + QStringLiteral("/%1/%2 %3.bmp").arg(p).arg(padding).arg(i), 8, 8, "BMP");
  const QString report = dir.filePath("sdílená.jsonl");
  // QProcess can be neither copied nor moved, so the vector holds pointers.
  std::vector<std::unique_ptr<QProcess>> processes;
  // start() does not wait for the process to end, so the four run side by side. Waiting inside
  // this loop would run them in turn and nothing would compete for the report.
  for (int p = 0; p < kProcesses; ++p) {
    processes.push_back(std::make_unique<QProcess>());
    processes.back()->start(VORLUX_CLI_PATH,
                            {in + '/' + QString::number(p), "--out-dir",
                             out + '/' + QString::number(p), "--report", report, "-q", "-j", "2"});
  }
  for (auto& process : processes) {
    ASSERT_TRUE(process->waitForFinished(120000));
    EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().data();
  }
  const std::vector<QJsonObject> lines = readReport(report);
  // 4 x (30 + 1) = 124 lines. A line cut by another process would not parse in readReport, and a
  // lost one would show in this count.
  EXPECT_EQ(lines.size(), size_t(kProcesses * (kPictures + 1)));
  int converted = 0, summaries = 0;
  for (const QJsonObject& line : lines) {
    converted += line["status"] == "converted";
    summaries += line["type"] == "summary";
  }
  EXPECT_EQ(converted, kProcesses * kPictures);
  EXPECT_EQ(summaries, kProcesses);
}

}  // namespace
