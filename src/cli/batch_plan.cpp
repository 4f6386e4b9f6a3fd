#include "cli/batch_plan.h"

#include <sys/stat.h>

#include <QDir>
#include <map>
#include <set>

#include "cli/file_identity.h"
#include "cli/file_list.h"
#include "cli/folder_walk.h"
#include "cli/output_folder.h"
#include "imaging/io/native_path.h"

namespace vorlux::cli {
namespace {

// A picture the command takes, named on it or found in a named folder.
struct Candidate {
  QString input;
  QString output;
  bool foundInFolder = false;
  QString problem;
};

// "a/b.v1.png" -> "b.v1.jpg"
QString outputName(const QString& input) {
  QString name = input.mid(input.lastIndexOf('/') + 1);
  if (const qsizetype dot = name.lastIndexOf('.'); dot > 0) name.truncate(dot);
  return name + QStringLiteral(".jpg");
}

// Strictly later: within one tick of a coarse clock the input may have
// changed after the output was written.
bool modifiedLater(const QString& path, const QString& than) {
  struct stat a {
  }, b{};
  if (::stat(nativePath(path).constData(), &a) != 0 ||
      ::stat(nativePath(than).constData(), &b) != 0)
    return false;
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

int64_t sizeOf(const QString& path) {
  struct stat st {};
  return ::stat(nativePath(path).constData(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// The pictures of `folder`, their outputs under `outFolder` ("" or ending in
// '/') mirroring the walk's subfolders.
void addFolder(const Options& options, const QString& folder, const QString& outFolder,
               std::vector<Candidate>& candidates) {
  const QDir outDir(options.outDir);
  const FolderWalk walk = walkFolder(folder, options.recursive);
  for (const FoundPicture& found : walk.pictures) {
    const QString sub = found.relativeFolder.isEmpty() ? QString() : found.relativeFolder + '/';
    candidates.push_back(
        {found.path,
         QDir::cleanPath(outDir.filePath(outFolder + sub + outputName(found.path))),
         true,
         {}});
  }
  for (const UnreadableFolder& unreadable : walk.unreadable)
    candidates.push_back({unreadable.path, {}, false, unreadable.reason});
}

// The command line's inputs, their outputs straight in the output folder, then
// the listed ones, whose outputs mirror their names' folders.
std::vector<Candidate> candidatesOf(const Options& options, const std::vector<QString>& listed) {
  const QDir outDir(options.outDir);
  std::vector<Candidate> candidates;
  for (const QString& input : options.inputs) {
    if (isFolder(input))
      addFolder(options, input, {}, candidates);
    else
      candidates.push_back({input, QDir::cleanPath(outDir.filePath(outputName(input))), false, {}});
  }
  for (const QString& name : listed) {
    const std::optional<QString> mirrored = mirroredName(name);
    if (!mirrored) {
      candidates.push_back(
          {name,
           {},
           false,
           QStringLiteral("the name climbs out of the current folder; its output would land "
                          "outside the output folder")});
    } else if (isFolder(name)) {
      addFolder(options, name, *mirrored == "." ? QString() : *mirrored + '/', candidates);
    } else {
      const QString folder = mirrored->left(mirrored->lastIndexOf('/') + 1);
      candidates.push_back(
          {name, QDir::cleanPath(outDir.filePath(folder + outputName(name))), false, {}});
    }
  }
  return candidates;
}

// The outputs of this run that exist already, by file, with the inputs that
// would write them.
using ExistingOutputs = std::map<FileIdentity, std::vector<const Candidate*>>;
ExistingOutputs existingOutputs(const std::vector<Candidate>& candidates) {
  ExistingOutputs outputs;
  for (const Candidate& c : candidates)
    if (!c.output.isEmpty())
      if (auto id = identityOf(c.output)) outputs[*id].push_back(&c);
  return outputs;
}

// The input, other than `picture` itself, whose output `picture` is; null if none.
const Candidate* producerOf(const Candidate& picture, const ExistingOutputs& outputs) {
  const auto id = identityOf(picture.input);
  if (!id) return nullptr;
  const auto found = outputs.find(*id);
  if (found == outputs.end()) return nullptr;
  for (const Candidate* producer : found->second)
    if (identityOf(producer->input) != id) return producer;
  return nullptr;
}

}  // namespace

BatchPlan planBatch(const Options& options) {
  BatchPlan plan;
  NameList listed;
  if (!options.filesFrom.isEmpty()) {
    listed = readNameList(options.filesFrom, options.listSeparator);
    if (!listed.error.isEmpty()) {
      plan.error = QStringLiteral("cannot read the list of names \"%1\": %2")
                       .arg(options.filesFrom, listed.error);
      return plan;
    }
  }
  if (const QString reason = makeFolders(options.outDir); !reason.isEmpty()) {
    plan.error =
        QStringLiteral("cannot make the output folder \"%1\": %2").arg(options.outDir, reason);
    return plan;
  }
  const std::vector<Candidate> candidates = candidatesOf(options, listed.names);

  // A picture found where another input's JPEG goes is what an earlier run of
  // this command wrote there (an output folder inside an input folder, or
  // the same folder): converting it again would nest outputs without end. A
  // file named on the command line is always an input.
  const ExistingOutputs outputs = existingOutputs(candidates);
  for (const Candidate& c : candidates) {
    if (const Candidate* producer = c.foundInFolder ? producerOf(c, outputs) : nullptr) {
      plan.skipped.push_back(
          {c.input, QStringLiteral("the output of \"%1\" in this run, not taken as an input")
                        .arg(producer->input)});
      continue;
    }
    plan.items.push_back({c.input, c.output, c.problem.isEmpty() ? sizeOf(c.input) : 0, c.problem});
  }

  std::set<FileIdentity> inputs;
  for (const BatchItem& item : plan.items)
    if (item.problem.isEmpty())
      if (auto id = identityOf(item.input)) inputs.insert(*id);
  std::map<QString, const BatchItem*> claimed;
  for (BatchItem& item : plan.items) {
    if (!item.problem.isEmpty()) continue;
    const QString key = absolutePath(item.output);
    const auto id = identityOf(item.output);
    if (auto [first, fresh] = claimed.emplace(key, &item); !fresh)
      item.problem = QStringLiteral("\"%1\" is also the output of \"%2\"")
                         .arg(item.output, first->second->input);
    else if (id && inputs.contains(*id))
      item.problem = QStringLiteral("the output \"%1\" is an input; inputs are never overwritten")
                         .arg(item.output);
    else if (id && options.update)
      item.upToDate = modifiedLater(item.output, item.input);
    else if (id && !options.overwrite)
      item.problem = QStringLiteral("\"%1\" exists; --overwrite replaces it").arg(item.output);
  }
  return plan;
}

}  // namespace vorlux::cli
