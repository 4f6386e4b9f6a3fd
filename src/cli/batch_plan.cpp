#include "cli/batch_plan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <map>
#include <set>

#include "cli/file_identity.h"

namespace vorlux::cli {
namespace {

// Names a folder walk takes; files named on the command line are taken
// whatever their name, since the format is read from the content.
const QStringList kPictureNames = {"*.jpg", "*.jpeg", "*.jpe",  "*.jfif", "*.bmp", "*.dib",
                                   "*.pic", "*.tif",  "*.tiff", "*.pcx",  "*.tga", "*.png"};

QString outputName(const QFileInfo& input) { return input.completeBaseName() + ".jpg"; }

// Pictures in `folder`, sorted, with the folder to mirror them into.
void addFolder(const QString& folder, bool recursive, const QDir& outDir,
               std::vector<BatchItem>& items) {
  const QDir root(QFileInfo(folder).absoluteFilePath());
  const QString outCanonical = QFileInfo(outDir.path()).canonicalFilePath();
  QDirIterator it(folder, kPictureNames, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  QStringList files;
  while (it.hasNext()) files << it.next();
  files.sort();
  for (const QString& file : files) {
    const QFileInfo info(file);
    // A second run must not take the first run's outputs as its inputs.
    if (!outCanonical.isEmpty() && info.canonicalPath().startsWith(outCanonical) &&
        (info.canonicalPath().size() == outCanonical.size() ||
         info.canonicalPath().at(outCanonical.size()) == '/'))
      continue;
    const QString relativeFolder = root.relativeFilePath(info.absolutePath());
    const QString output =
        QDir::cleanPath(outDir.filePath(relativeFolder + '/' + outputName(info)));
    items.push_back({file, output, info.size(), {}});
  }
}

}  // namespace

BatchPlan planBatch(const Options& options) {
  BatchPlan plan;
  const QDir outDir(options.outDir);
  if (!QDir().mkpath(options.outDir)) {
    plan.error = QStringLiteral("cannot make the output folder \"%1\"").arg(options.outDir);
    return plan;
  }
  for (const QString& input : options.inputs) {
    const QFileInfo info(input);
    if (info.isDir()) {
      addFolder(input, options.recursive, outDir, plan.items);
    } else {
      plan.items.push_back(
          {input, QDir::cleanPath(outDir.filePath(outputName(info))), info.size(), {}});
    }
  }

  std::set<FileIdentity> inputs;
  for (const BatchItem& item : plan.items)
    if (auto id = identityOf(item.input)) inputs.insert(*id);
  std::map<QString, const BatchItem*> claimed;
  for (BatchItem& item : plan.items) {
    const QString key = QFileInfo(item.output).absoluteFilePath();
    const auto id = identityOf(item.output);
    if (auto [first, fresh] = claimed.emplace(key, &item); !fresh)
      item.problem = QStringLiteral("\"%1\" is also the output of \"%2\"")
                         .arg(item.output, first->second->input);
    else if (id && inputs.contains(*id))
      item.problem = QStringLiteral("the output \"%1\" is an input; inputs are never overwritten")
                         .arg(item.output);
    else if (id && !options.overwrite)
      item.problem = QStringLiteral("\"%1\" exists; --overwrite replaces it").arg(item.output);
  }
  return plan;
}

}  // namespace vorlux::cli
